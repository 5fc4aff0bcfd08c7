/*
 * Shows the directions page in a borderless window with picture buttons for index, print and
 * close. start loads the pictures and the page, then blocks in a local event loop; hiding the
 * window, which closing it does, quits that loop and lets start return. The image store feeds all
 * three buttons, while printer_ both keeps the current print job's printer alive and marks that a
 * job is running.
 */
#include "windows/frmDirections.h"

#include <unistd.h>

#include <QEventLoop>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <QWebEngineView>

#include "companion/Sound.h"
#include "platform/Pictures.h"
#include "platform/qt/QtPicture.h"
#include "system/AppPaths.h"
#include "system/qorFile.h"
#include "system/qorWindows.h"
#include "windows/ModalWindow_p.h"
#include "windows/WindowDrag.h"

namespace qor::windows {
namespace {

// The browser engine refuses to start as root unless its sandbox is off; it
// reads the switch when the first view is made. Other users keep the sandbox.
QWebEngineView* makeWebView(QWidget* parent) {
    // A value already present in the environment is left as it is, whatever it says.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return new QWebEngineView(parent);
}

}  // namespace

frmDirections::frmDirections()
    : wb_(makeWebView(this)),
      index_(new PictureButton(images_, "index", this)),
      print_(new PictureButton(images_, "print", this)),
      close_(new PictureButton(images_, "close", this)),
      drag_(new WindowDrag(*this)),
      sound1_(companion::createSound()) {
    detail::makeBorderless(*this);
    connect(index_, &PictureButton::clicked, this, &frmDirections::indexClicked);
    connect(print_, &PictureButton::clicked, this, &frmDirections::printClicked);
    connect(close_, &PictureButton::clicked, this, &frmDirections::closeClicked);
}

frmDirections::~frmDirections() {
    // The view goes first: a print still running must not outlive its printer.
    delete wb_;
}

void frmDirections::load() {
    // The fixed layout is applied once, however often start is called.
    if (loaded_) return;
    loaded_ = true;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setFixedSize(kWidth, kHeight);
    wb_->setGeometry(46, 41, kWidth - 46 - 50, kHeight - 41 - 95);
    system::qorWindows::setRoundRegion(*this, 48, 0, 0);
    close_->move(485, 422);
    index_->move(130, 422);
    print_->move(195, 422);
}

platform::PicturePtr frmDirections::loadPicture(const std::string& relative) const {
    return platform::pictures().load(system::appFile(sAppPath_, relative));
}

bool frmDirections::loadOptionalButton(PictureButton& button, const std::string& key, const std::string& upFile,
                                       const std::string& downFile) {
    // Only the up picture decides; a missing down picture beside it is an error.
    if (!system::qorFile::fileExists(system::appFile(sAppPath_, upFile))) {
        button.hide();
        return false;
    }
    // The keys must use the stem the button was constructed with, since the button itself builds
    // "index_up" and "index_down" from its name on release and press. Both pictures go into the
    // store before showPicture looks one up.
    images_.add(key + "_up", loadPicture(upFile));
    images_.add(key + "_down", loadPicture(downFile));
    button.showPicture(key + "_up");
    return true;
}

// Only the address of pdb is kept, so the database must outlive this window's use of it. The path
// is stored first because every picture and the page are resolved against it.
void frmDirections::start(database::QORDatabase& pdb, const std::string& pApppath) {
    sAppPath_ = pApppath;
    db_ = &pdb;
    load();
    background_ = loadPicture("data3\\ax_console_18_maps.qor");

    images_.add("close_up", loadPicture("data3\\b\\c18_b4_up.qor"));
    images_.add("close_down", loadPicture("data3\\b\\c18_b4_down.qor"));
    close_->showPicture("close_up");
    loadOptionalButton(*index_, "index", "data3\\b\\c18_b1_up.qor", "data3\\b\\c18_b1_down.qor");
    loadOptionalButton(*print_, "print", "data3\\b\\c18_b2_up.qor", "data3\\b\\c18_b2_down.qor");

    showIndexPage();

    detail::centre(*this, nullptr);
    QEventLoop modal;
    modal_ = &modal;
    show();
    // If the window was hidden again while being shown, hideEvent has already called quit, which
    // has no effect on a loop not yet running; entering exec then would wait with nothing left to
    // end it.
    if (isVisible()) modal.exec(QEventLoop::DialogExec);
    // The loop is a local object, so the pointer is cleared before a later hideEvent could use it.
    modal_ = nullptr;
}

// A page that cannot be found is the browser's to show.
void frmDirections::showIndexPage() {
    wb_->setUrl(QUrl::fromLocalFile(QString::fromStdString(system::appFile(sAppPath_, "maps\\index.htm"))));
}

void frmDirections::indexClicked() {
    detail::playOrStaySilent([&] { sound1_->playSound(sAppPath_, 1, "g1_s02"); });
    showIndexPage();
}

void frmDirections::printClicked() {
    try {
        sound1_->playSound(sAppPath_, 1, "sc1_s02");
        if (printer_) return;  // the page before is still being printed
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), this);
        // The print dialog runs its own event loop, so this window may have been hidden meanwhile;
        // the local printer is then simply dropped.
        if (dialog.exec() != QDialog::Accepted || !isVisible()) return;
        // Printing continues after print returns, so the printer has to live in the member until
        // printFinished resets it. Until then a further click on print stops at the check above.
        printer_ = std::move(printer);
        // A connection is made for each job, and single-shot delivery removes it after use, so
        // handlers do not pile up over several prints.
        connect(wb_, &QWebEngineView::printFinished, this, [this] { printer_.reset(); },
                Qt::SingleShotConnection);
        wb_->print(printer_.get());
    } catch (...) {
        // Printing is a courtesy: nothing of it may end the window.
    }
}

void frmDirections::closeClicked() {
    detail::playOrStaySilent([&] { sound1_->playSound(sAppPath_, 1, "g1_s11", companion::PlayFlags::Third); });
    // Closing hides the window, and hideEvent then ends the loop in which start is waiting.
    close();
}

void frmDirections::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (background_) painter.drawImage(0, 0, platform::qt::imageOf(*background_));
}

void frmDirections::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Outside start's loop modal_ is null, and hiding the window has nothing to end.
    if (modal_) modal_->quit();
}

}  // namespace qor::windows
