#include "windows/PictureButton.h"

#include <QMouseEvent>
#include <QPixmap>

#include "platform/qt/QtPicture.h"
#include "system/ErrorReport.h"

namespace qor::windows {

void ImageList::add(const std::string& key, platform::PicturePtr picture) {
    if (!contains(key)) keys_.push_back(key);
    pictures_[key] = std::move(picture);
}

platform::PicturePtr ImageList::picture(const std::string& key) const {
    const auto it = pictures_.find(key);
    return it == pictures_.end() ? nullptr : it->second;
}

PictureButton::PictureButton(const ImageList& images, std::string name, QWidget* parent)
    : QLabel(parent), images_(images), name_(std::move(name)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setScaledContents(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PictureButton::showPicture(const std::string& key) {
    shown_ = key;
    const platform::PicturePtr picture = images_.picture(key);
    if (!picture) {
        clear();
        return;
    }
    setPixmap(QPixmap::fromImage(platform::qt::imageOf(*picture)));
    resize(picture->width(), picture->height());
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (inert_) return;
    if (event->button() == Qt::LeftButton) leftDown_ = true;
    showPicture(name_ + "_down");
}

// A second press in quick succession arrives as a double click; it is still a press.
void PictureButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (inert_) return;
    showPicture(name_ + "_up");
    if (event->button() != Qt::LeftButton) return;
    const bool click = leftDown_ && rect().contains(event->position().toPoint());
    leftDown_ = false;
    if (click) emitClicked();
}

// The click arrives from Qt's event loop, which no exception may cross: an
// error of the button's action stops here and is shown in the unexpected-error
// report, named after the button ("Image_ok click").
void PictureButton::emitClicked() noexcept {
    system::reportingErrors("Image_" + name_ + " click", [this] { emit clicked(); });
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

}  // namespace qor::windows
