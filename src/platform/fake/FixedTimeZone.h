#pragma once
// A zone at a fixed distance from UTC that never keeps daylight time.
#include <cstdio>

#include "platform/TimeZone.h"

namespace qor::platform::fake {

class FixedTimeZone : public TimeZone {
public:
    explicit FixedTimeZone(int offsetSeconds = 0) : offset_(offsetSeconds) {}
    ZoneOffset offsetAt(automation::Date) const override { return ZoneOffset{offset_, false}; }
    bool hasDaylightTime() const override { return false; }
    std::string id() const override {
        const int m = (offset_ < 0 ? -offset_ : offset_) / 60;
        char buf[24];
        std::snprintf(buf, sizeof buf, "UTC%c%02d:%02d", offset_ < 0 ? '-' : '+', m / 60, m % 60);
        return buf;
    }

private:
    int offset_;
};

}  // namespace qor::platform::fake
