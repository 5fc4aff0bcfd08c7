#pragma once
// The Qt side of a Picture: the views draw the image itself.
#include <QImage>

#include "platform/Pictures.h"

namespace qor::platform::qt {

class QtPicture : public Picture {
public:
    QtPicture(QImage image, std::string source) : image_(std::move(image)), source_(std::move(source)) {}
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    const std::string& source() const override { return source_; }
    const QImage& image() const { return image_; }

private:
    QImage image_;
    std::string source_;
};

// The image of a picture from any Pictures service of the library; a null
// image for a Picture of some other kind.
const QImage& imageOf(const Picture& picture);

}  // namespace qor::platform::qt

namespace qor::platform {
using qt::imageOf;
}
