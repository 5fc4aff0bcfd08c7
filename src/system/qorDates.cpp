#include "system/qorDates.h"

#include <algorithm>
#include <cmath>

#include "automation/Error.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/TimeZone.h"

namespace qor::system::qorDates {
namespace {

using automation::Date;

void checkRange(int value, int low, int high) {
    if (value < low || value > high) throw automation::Error::standard(automation::errc::Overflow);
}

// The serial that date and time of day add up to, so that a whole-second time
// compares equal to the same time stored in a database.
Date wholeSeconds(std::int64_t unixSeconds) {
    const auto p = Date::fromUnixSeconds(static_cast<double>(unixSeconds)).parts();
    return Date::fromParts(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

}  // namespace

Date nowUTC() {
    // Through milliseconds, so that 12:00:05.000 held as 12:00:04.99999... still truncates to :05.
    const auto ms = std::llround(platform::clock().utcNow().toUnixSeconds() * 1000.0);
    const auto seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return wholeSeconds(seconds);
}

Date nowLocal() {
    bool inDaylight = false;
    const Date local = utcToLocal(nowUTC(), inDaylight);
    return wholeSeconds(std::llround(local.toUnixSeconds()));
}

Date utcToLocal(const Date& utcDate, bool& inDaylight) {
    if (utcDate.year() == 9999) return utcDate;
    // The zone database knows the hour of every change and the southern
    // hemisphere's summers; yearly rules taken to change at midnight would put
    // such fixtures an hour out.
    const platform::TimeZone& zone = platform::timeZone();
    const platform::ZoneOffset offset = zone.offsetAt(utcDate);
    const Date local = utcDate.addSeconds(offset.offsetSeconds);
    if (zone.observesDaylightTimeIn(local.year())) inDaylight = offset.daylight;
    return local;
}

std::string formatDateLocal(const Date& date) {
    const auto p = date.parts();
    return platform::locale().formatShortDate(p.year, p.month, p.day);
}

std::string formatTime24(const Date& date) {
    const auto p = date.parts();
    return platform::locale().formatTime24(p.hour, p.minute);
}

Date dateFromParts(int day, int month, int year) {
    checkRange(day, 0, 255);
    checkRange(month, 0, 255);
    checkRange(year, -32768, 32767);
    // The steps pass through 1900, which has no 29 February: taken literally
    // they would turn 29 February of every leap year into the 28th. A day of a
    // real month is clamped to that month's end in the year asked for instead,
    // which is what the steps give for every other month.
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 100 && year <= 9999) {
        return Date::fromParts(year, month, std::min(day, automation::daysInMonth(year, month)));
    }
    return Date(0).addDays(day + 1).addMonths(month - 1).addYears(year - 1900);
}

Date addTimeOfDay(int hours, int minutes, int seconds) {
    checkRange(hours, 0, 255);
    checkRange(minutes, 0, 255);
    checkRange(seconds, 0, 255);
    return Date(0).addHours(hours).addMinutes(minutes).addSeconds(seconds);
}

}  // namespace qor::system::qorDates
