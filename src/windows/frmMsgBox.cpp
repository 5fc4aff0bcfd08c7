#include "windows/frmMsgBox.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "companion/Sound.h"
#include "platform/Pictures.h"
#include "platform/qt/QtPicture.h"
#include "system/AppPaths.h"
#include "system/qorWindows.h"
#include "windows/ModalWindow_p.h"
#include "windows/WindowDrag.h"

namespace qor::windows {
namespace {
constexpr double kFontPoints = 9.75;  // at 96 dots per inch
}

frmMsgBox::frmMsgBox()
    : label_(new QLabel(this)),
      ok_(new PictureButton(images_, "ok", this)),
      cancel_(new PictureButton(images_, "cancel", this)),
      drag_(new WindowDrag(*this)),
      sound1_(companion::createSound()) {
    detail::makeBorderless(*this);
    // Plain text: a message holding '<' must show as written, not as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255));
    label_->setPalette(palette);
    label_->setAutoFillBackground(false);
    // The label is not surface: a press on it neither drags the box nor reaches anything.
    label_->setAttribute(Qt::WA_NoMousePropagation);
    connect(ok_, &PictureButton::clicked, this, &frmMsgBox::okClicked);
    connect(cancel_, &PictureButton::clicked, this, &frmMsgBox::cancelClicked);
}

frmMsgBox::~frmMsgBox() = default;

void frmMsgBox::load() {
    if (loaded_) return;
    loaded_ = true;
    setFixedSize(kWidth, kHeight);
    system::qorWindows::setRoundRegion(*this, 30, 0, 0);
    cancel_->move(270, 108);
    ok_->move(328, 81);
    // Fixed, so that a long message wraps and is cut inside the label instead of growing it.
    label_->setGeometry(32, 32, 305, 90);
    label_->setFixedSize(305, 90);
    QFont font("Arial");
    font.setBold(true);
    font.setPointSizeF(kFontPoints * system::qorWindows::dpiScaleFactor());
    label_->setFont(font);
}

platform::PicturePtr frmMsgBox::loadPicture(const std::string& relative) const {
    return platform::pictures().load(system::appFile(sAppPath_, relative));
}

bool frmMsgBox::start(const std::string& pApppath, const std::string& pMessage, std::int16_t pChoice) {
    sAppPath_ = pApppath;
    bCancelled_ = true;
    bChoice_ = pChoice;
    load();

    images_.add("ok_up", loadPicture("data3\\b\\c12_b2_up.qor"));
    images_.add("ok_down", loadPicture("data3\\b\\c12_b2_down.qor"));
    images_.add("cancel_up", loadPicture("data3\\b\\c12_b1_up.qor"));
    images_.add("cancel_down", loadPicture("data3\\b\\c12_b1_down.qor"));
    images_.add("blank", loadPicture("data3\\b\\c12_b4_closed.qor"));
    background_ = loadPicture("data3\\ax_console_12_noname.qor");

    ok_->showPicture("ok_up");
    cancel_->setInert(bChoice_ == 0);
    cancel_->showPicture(bChoice_ != 0 ? "cancel_up" : "blank");
    label_->setText(QString::fromStdString(pMessage));

    // No owner is named, so the box centres over the window active when it
    // opens (as a rule the host's, whose action asked the question), and on the
    // primary screen when none is.
    detail::centre(*this, QApplication::activeWindow());
    QEventLoop modal;
    modal_ = &modal;
    show();
    if (isVisible()) modal.exec(QEventLoop::DialogExec);
    modal_ = nullptr;
    return !bCancelled_;
}

void frmMsgBox::okClicked() {
    if (!sOKSound.empty())
        detail::playOrStaySilent([&] { sound1_->playSound(sAppPath_, 1, sOKSound, companion::PlayFlags::Third); });
    bCancelled_ = false;
    hide();
}

void frmMsgBox::cancelClicked() {
    if (bChoice_ == 0) return;
    if (!sCancelSound.empty())
        detail::playOrStaySilent([&] { sound1_->playSound(sAppPath_, 1, sCancelSound, companion::PlayFlags::Third); });
    hide();
}

void frmMsgBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (background_) painter.drawImage(0, 0, platform::qt::imageOf(*background_));
}

// The box is answered with the mouse only: Escape, Enter and the rest do nothing.
void frmMsgBox::keyPressEvent(QKeyEvent* event) { event->accept(); }
void frmMsgBox::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

// Hidden by OK or Cancel, or closed any other way: the modal display ends.
void frmMsgBox::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (modal_) modal_->quit();
}

}  // namespace qor::windows
