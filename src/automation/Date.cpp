/*
 * Converts between calendar fields, Unix seconds and the Automation serial, a double counting days
 * from 1899-12-30. Below zero a serial does not grow evenly with time, so linearDays turns it into
 * a day count that does, date arithmetic is done on that count, and fromLinearDays turns the
 * result back. Calendar work passes whole days through the two civil functions, shifted by
 * kSerialZeroUnixDays.
 */
#include "automation/Date.h"

#include <cmath>

#include "automation/Error.h"

namespace qor::automation {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// 1970-01-01 as an Automation serial.
constexpr double kUnixEpochSerial = 25569.0;

// Howard Hinnant's days_from_civil / civil_from_days, counted from 1970-01-01.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. For 1899-12-30, era is 4, yoe 299, doy 275 + 29 = 304 and doe 109511, so
    // the result is 584388 + 109511 - 719468 = -25569.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Integer division truncates towards zero; moving a negative z down first makes it a floor and
    // keeps doe within 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the leap days passed before dividing by 365. The last term keeps the era's final day
    // in year 399: (146096 - 100 + 4 - 1) / 365.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// Days since 1970-01-01 of 1899-12-30. Computed by the compiler: a host's own
// global that builds a date is initialised before or after this file's, in no
// order the language fixes, and must still see the right value.
constexpr std::int64_t kSerialZeroUnixDays = daysFromCivil(1899, 12, 30);
static_assert(kSerialZeroUnixDays == -25569);

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) return 29;
    return kDays[(month - 1) % 12];
}

// In a negative serial the whole part counts days back but the fraction still runs forward from
// midnight: -1.25 is 06:00 on 1899-12-29, which is -0.75 here.
double Date::linearDays() const {
    if (serial_ >= 0) return serial_;
    const double whole = std::trunc(serial_);
    return whole + (whole - serial_);
}

// The inverse of linearDays: -0.75 has floor -1 and fraction 0.25, giving the serial -1.25.
Date Date::fromLinearDays(double days) {
    if (days >= 0) return Date(days);
    const double whole = std::floor(days);
    const double fraction = days - whole;
    return Date(whole - fraction);
}

Date Date::fromParts(int year, int month, int day, int hour, int minute, int second) {
    // The month is tested before daysInMonth uses it as an array index; the order of these
    // conditions matters.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        throw Error::standard(errc::InvalidArgument);
    }
    const double days = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                            kSerialZeroUnixDays);
    const double time = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    return fromLinearDays(days + time);
}

Date Date::fromUnixSeconds(double seconds) { return fromLinearDays(seconds / kSecondsPerDay + kUnixEpochSerial); }

double Date::toUnixSeconds() const { return (linearDays() - kUnixEpochSerial) * kSecondsPerDay; }

DateParts Date::parts() const {
    if (!inRange()) throw Error::standard(errc::Overflow);
    // Rounding to the nearest second first is what makes 23:59:59.6 read as the next day.
    const double totalSeconds = std::round(linearDays() * kSecondsPerDay);
    const double dayNumber = std::floor(totalSeconds / kSecondsPerDay);
    // The floor above keeps this within 0..86399 for days before 1899-12-30 too.
    auto secondsOfDay = static_cast<std::int64_t>(totalSeconds - dayNumber * kSecondsPerDay);
    DateParts p;
    const auto days = static_cast<std::int64_t>(dayNumber);
    civilFromDays(days + kSerialZeroUnixDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(secondsOfDay / 3600);
    p.minute = static_cast<int>(secondsOfDay / 60 % 60);
    p.second = static_cast<int>(secondsOfDay % 60);
    // 1899-12-30 was a Saturday.
    p.dayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7);
    return p;
}

// Rounds to the second as parts does, so both agree on the day when a time is within half a second
// of midnight.
Date Date::datePart() const {
    return fromLinearDays(std::floor(std::round(linearDays() * kSecondsPerDay) / kSecondsPerDay));
}

Date Date::timePart() const {
    const double lin = linearDays();
    return Date(lin - std::floor(lin));
}

// Adding to the serial itself would go wrong below zero: half a day after -1.25 is -0.25 here,
// stored as -1.75, 18:00 the same day.
Date Date::addDays(double days) const { return fromLinearDays(linearDays() + days); }
Date Date::addHours(double hours) const { return addDays(hours / 24.0); }
Date Date::addMinutes(double minutes) const { return addDays(minutes / 1440.0); }
Date Date::addSeconds(double seconds) const { return addDays(seconds / kSecondsPerDay); }

Date Date::addMonths(int months) const {
    if (!inRange()) throw Error::standard(errc::Overflow);
    const double lin = linearDays();
    const double time = lin - std::floor(lin);
    int y = 0, m = 0, d = 0;
    civilFromDays(static_cast<std::int64_t>(std::floor(lin)) + kSerialZeroUnixDays, y, m, d);
    // Months counted from year 0, in 64 bits so that a large argument cannot overflow. One month
    // after 2023-01-31 is 24277, which splits into year 2023 and month 2.
    const std::int64_t total = std::int64_t{y} * 12 + (m - 1) + months;
    if (total < 100 * 12 || total >= 10000 * 12) throw Error::standard(errc::InvalidArgument);
    const int ny = static_cast<int>(total / 12);
    const int nm = static_cast<int>(total - std::int64_t{ny} * 12 + 1);
    // A day the new month lacks becomes its last day, so 31 January gives 28 February, and a
    // further month gives 28 March.
    const int nd = d > daysInMonth(ny, nm) ? daysInMonth(ny, nm) : d;
    const double days = static_cast<double>(daysFromCivil(ny, static_cast<unsigned>(nm), static_cast<unsigned>(nd)) -
                                            kSerialZeroUnixDays);
    return fromLinearDays(days + time);
}

Date Date::addYears(int years) const {
    // Past this many years every result lies outside the range anyway.
    if (years > 10000 || years < -10000) throw Error::standard(errc::InvalidArgument);
    // The limit above also keeps this product within an int.
    return addMonths(years * 12);
}

// Positive when other is later. Each end is rounded to its own second before subtracting, so the
// result matches the times parts reports.
std::int64_t Date::secondsUntil(Date other) const {
    if (!inRange() || !other.inRange()) throw Error::standard(errc::Overflow);
    const auto a = static_cast<std::int64_t>(std::llround(linearDays() * kSecondsPerDay));
    const auto b = static_cast<std::int64_t>(std::llround(other.linearDays() * kSecondsPerDay));
    return b - a;
}

}  // namespace qor::automation
