/*
 * Stands in for picture loading without decoding anything: the file need only exist, and the
 * result is a transparent image of the size held in the object.
 */
#include "platform/fake/FakePictures.h"

#include <QFileInfo>

#include "automation/Error.h"
#include "platform/qt/QtPicture.h"

namespace qor::platform::fake {

PicturePtr FakePictures::load(const std::string& path) {
    // Recorded before the checks, so loads that throw are listed too.
    loaded_.push_back(path);
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile()) {
        throw automation::Error::standard(automation::errc::FileNotFound);
    }
    if (invalid_.count(path)) throw automation::Error::standard(automation::errc::InvalidPicture);
    QImage image(width_, height_, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return std::make_shared<qt::QtPicture>(std::move(image), path);
}

}  // namespace qor::platform::fake
