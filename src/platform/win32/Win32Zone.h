#pragma once
// The machine's time zone as Windows keeps it: the zone's rules for each year
// (GetTimeZoneInformationForYear), applied with the hour of each change. Wine
// maps TZ to a Windows zone, so tests under Wine can pin it.
#include "platform/TimeZone.h"

namespace qor::platform::win32 {

class Win32Zone : public TimeZone {
public:
    ZoneOffset offsetAt(automation::Date utc) const override;
    bool hasDaylightTime() const override;
    bool observesDaylightTimeIn(int year) const override;
    std::string id() const override;
};

}  // namespace qor::platform::win32
