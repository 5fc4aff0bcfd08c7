#pragma once

namespace qor::platform {

class Screen {
public:
    virtual ~Screen() = default;
    // The desktop's horizontal resolution in logical dots per inch.
    virtual double logicalDpiX() const = 0;
};

}  // namespace qor::platform
