#pragma once
#include <string>

#include "automation/Date.h"

namespace qor::platform {

struct ZoneOffset {
    int offsetSeconds = 0;   // local = UTC + offset
    bool daylight = false;   // daylight time is in force at that instant
};

// The machine's time zone, as its zone database gives it (offsets at any
// instant, with the hour of every change and the southern hemisphere's rules).
class TimeZone {
public:
    virtual ~TimeZone() = default;
    virtual ZoneOffset offsetAt(automation::Date utc) const = 0;
    virtual bool hasDaylightTime() const = 0;
    virtual std::string id() const = 0;
};

}  // namespace qor::platform
