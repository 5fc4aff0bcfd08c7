#pragma once
// Pictures loaded from files, recognised by their content whatever the
// extension. The control logic holds them by this handle only; the Qt views
// reach the image itself through platform/qt/QtPicture.h.
#include <memory>
#include <string>

namespace qor::platform {

class Picture {
public:
    virtual ~Picture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The path it was loaded from.
    virtual const std::string& source() const = 0;
};

using PicturePtr = std::shared_ptr<const Picture>;

class Pictures {
public:
    virtual ~Pictures() = default;
    // Throws automation::Error FileNotFound (53) for a missing file, InvalidPicture
    // (481) for one that holds no picture.
    virtual PicturePtr load(const std::string& path) = 0;
};

// The picture loader in force: a replacement put in place through platform/Services.h, else the real one.
Pictures& pictures();

}  // namespace qor::platform
