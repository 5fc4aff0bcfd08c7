#pragma once
// Dates and times as the controls show and compare them: stored fixture times
// are UTC, everything the user sees is local time in the user's own formats.
// The clock, zone and formats come from the platform services.
#include <string>

#include "automation/Date.h"

namespace qor::system::qorDates {

// The current UTC date and time, whole seconds.
automation::Date nowUTC();
// The current local date and time, whole seconds: nowUTC converted by the zone.
automation::Date nowLocal();
// The local date and time of a UTC instant by the machine's zone database.
// 31 December 9999 (the "no fixture" date) is returned unchanged. inDaylight is
// written only when the zone keeps daylight time that year; otherwise it is left as it was.
automation::Date utcToLocal(const automation::Date& utcDate, bool& inDaylight);
// The user's short date format.
std::string formatDateLocal(const automation::Date& date);
// Hour and minute in the user's time format on the 24-hour clock, no seconds, no marker.
std::string formatTime24(const automation::Date& date);
// That day at 00:00, built by calendar steps from day 0: day + 1 days, month - 1
// months, year - 1900 years (so an impossible day is clamped to the month's end,
// 29 February of a leap year included).
// Parts outside 0..255 (day, month) or outside 16 bits (year) are error 6.
automation::Date dateFromParts(int day, int month, int year);
// That time of day on 30 December 1899; parts outside 0..255 are error 6.
automation::Date addTimeOfDay(int hours, int minutes, int seconds);

}  // namespace qor::system::qorDates
