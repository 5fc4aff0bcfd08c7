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
    // Whether the zone keeps daylight time in that calendar year. A zone that
    // gave it up long ago (Asia/Tokyo) still "has" it in its history, which is
    // not what a caller asking about today's rules means.
    virtual bool observesDaylightTimeIn(int year) const {
        (void)year;
        return hasDaylightTime();
    }
};

// The time zone in force: a replacement put in place through platform/Services.h, else the real one.
TimeZone& timeZone();

}  // namespace qor::platform
