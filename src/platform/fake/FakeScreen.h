/*
 * Reports a horizontal resolution set by hand, 96 until told otherwise, without asking any
 * display.
 */
#pragma once
#include "platform/Screen.h"

namespace qor::platform::fake {

class FakeScreen : public Screen {
public:
    explicit FakeScreen(double dpi = 96.0) : dpi_(dpi) {}
    double logicalDpiX() const override { return dpi_; }
    void setDpi(double dpi) { dpi_ = dpi; }

private:
    double dpi_;
};

}  // namespace qor::platform::fake
