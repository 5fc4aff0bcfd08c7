#pragma once

namespace qor::platform {

class Screen {
public:
    virtual ~Screen() = default;
    // The desktop's horizontal resolution in logical dots per inch.
    virtual double logicalDpiX() const = 0;
};

// The screen in force: a replacement put in place through platform/Services.h, else the real one.
Screen& screen();

}  // namespace qor::platform
