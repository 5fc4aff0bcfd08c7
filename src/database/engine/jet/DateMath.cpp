/*
 * Does calendar arithmetic on Automation serials. A serial before day 0 keeps its time of day as a
 * positive fraction, so -1.25 is 06:00 on 29 December 1899, and plain sums would go wrong on it.
 * The code therefore works on linear days, whole day numbers or whole seconds, and turns a
 * resulting date back into a serial at the end. Serials are checked on the way in, and those it
 * computes on the way out as well.
 */
#include "database/engine/jet/DateMath.h"

#include <cmath>

#include "automation/Date.h"
#include "automation/Error.h"
#include "database/engine/jet/Types.h"

namespace qor::database::engine::jet::dates {

namespace {

using automation::Date;

automation::Error invalidArgument() { return automation::Error::standard(automation::errc::InvalidArgument); }

double linear(double serial) { return Date(serial).linearDays(); }

// The day number on a straight line, after rounding to the second as the
// calendar fields do.
std::int64_t dayNumber(double serial) {
    // Rounding comes before the floor: 0.9999999 is a hundredth of a second short of midnight and
    // counts as day 1, not day 0. The floor puts linear times before day 0 on their own day, so
    // -0.75 is day -1.
    return static_cast<std::int64_t>(std::floor(std::round(linear(serial) * 86400.0) / 86400.0));
}

std::int64_t secondNumber(double serial) { return static_cast<std::int64_t>(std::llround(linear(serial) * 86400.0)); }

// C++ division rounds towards zero, which would merge the hours on both sides of day 0. This
// rounds down, so -1 by 3600 is -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int checkedDayOfWeek(int firstDayOfWeek) {
    if (firstDayOfWeek < 1 || firstDayOfWeek > 7) throw invalidArgument();
    return firstDayOfWeek;
}

// 0 ... 6 from firstDayOfWeek; the day number 0 (30 December 1899) was a Saturday.
int weekdayIndex(std::int64_t day, int firstDayOfWeek) {
    // Adding 6 makes day 0 come out as 6, Saturday counted from Sunday. The second modulo keeps
    // earlier days within 0 to 6, because % can be negative.
    const std::int64_t sunday0 = ((day + 6) % 7 + 7) % 7;
    return static_cast<int>(((sunday0 - (firstDayOfWeek - 1)) % 7 + 7) % 7);
}

std::int64_t firstDayOfYear(int year) {
    return static_cast<std::int64_t>(std::floor(Date::fromParts(year, 1, 1).linearDays()));
}

// Finds the day number on which week one begins. start is the first day of the week holding 1
// January, and 7 - wd is how many of its days fall in the new year: wd 3 leaves 4, so the four-day
// rule keeps that week; wd 4 leaves 3, and week one begins seven days later.
std::int64_t weekOneStart(int year, int firstDayOfWeek, int firstWeekOfYear) {
    const std::int64_t jan1 = firstDayOfYear(year);
    const int wd = weekdayIndex(jan1, firstDayOfWeek);
    const std::int64_t start = jan1 - wd;
    switch (firstWeekOfYear) {
    case 2: return 7 - wd >= 4 ? start : start + 7;
    case 3: return wd == 0 ? start : start + 7;
    default: return start;
    }
}

}  // namespace

std::optional<Interval> intervalOf(std::string_view t) {
    // Called for every row: a switch on the lower-case letters, not a search.
    if (t.empty() || t.size() > 4) return std::nullopt;
    char l[4] = {};
    for (std::size_t i = 0; i < t.size(); ++i) l[i] = static_cast<char>(t[i] >= 'A' && t[i] <= 'Z' ? t[i] + 32 : t[i]);
    if (t.size() == 1) {
        switch (l[0]) {
        case 'q': return Interval::Quarter;
        case 'm': return Interval::Month;
        case 'y': return Interval::DayOfYear;
        case 'd': return Interval::Day;
        case 'w': return Interval::Weekday;
        case 'h': return Interval::Hour;
        case 'n': return Interval::Minute;
        case 's': return Interval::Second;
        default: return std::nullopt;
        }
    }
    if (t.size() == 2 && l[0] == 'w' && l[1] == 'w') return Interval::Week;
    if (t.size() == 4 && l[0] == 'y' && l[1] == 'y' && l[2] == 'y' && l[3] == 'y') return Interval::Year;
    return std::nullopt;
}

double checkedSerial(double serial) {
    if (!Date::inRange(serial)) throw invalidArgument();
    return serial;
}

double dateAdd(Interval interval, double number, double serial) {
    checkedSerial(serial);
    // A fraction of an interval is dropped, as the query language does.
    const double n = std::trunc(number);
    if (!std::isfinite(n) || std::fabs(n) > 1e9) throw invalidArgument();
    const Date d(serial);
    switch (interval) {
    case Interval::Year: return checkedSerial(d.addYears(static_cast<int>(n)).serial());
    case Interval::Quarter: return checkedSerial(d.addMonths(static_cast<int>(n) * 3).serial());
    case Interval::Month: return checkedSerial(d.addMonths(static_cast<int>(n)).serial());
    // All three add plain days; Weekday does not skip weekends.
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: return checkedSerial(d.addDays(n).serial());
    case Interval::Week: return checkedSerial(d.addDays(n * 7).serial());
    // Clock units are added to a whole count of seconds, so rounding errors do not build up over
    // repeated additions.
    case Interval::Hour: return checkedSerial(Date::fromLinearDays((secondNumber(serial) + n * 3600) / 86400.0).serial());
    case Interval::Minute: return checkedSerial(Date::fromLinearDays((secondNumber(serial) + n * 60) / 86400.0).serial());
    case Interval::Second: return checkedSerial(Date::fromLinearDays((secondNumber(serial) + n) / 86400.0).serial());
    }
    throw invalidArgument();
}

// Except for Weekday, counts the boundaries crossed between the dates, not the time that passed:
// from 31 December to 1 January is one year, one quarter, one month and one day. Going back in
// time counts negatively.
std::int64_t dateDiff(Interval interval, double from, double to, int firstDayOfWeek, int firstWeekOfYear) {
    (void)firstWeekOfYear;  // weeks are counted by their first day alone
    checkedSerial(from);
    checkedSerial(to);
    switch (interval) {
    case Interval::Year: return Date(to).year() - Date(from).year();
    case Interval::Quarter: {
        const auto a = Date(from).parts(), b = Date(to).parts();
        return (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3);
    }
    case Interval::Month: {
        const auto a = Date(from).parts(), b = Date(to).parts();
        return (b.year * 12 + b.month) - (a.year * 12 + a.month);
    }
    case Interval::DayOfYear:
    case Interval::Day: return dayNumber(to) - dayNumber(from);
    case Interval::Weekday: {
        const std::int64_t days = dayNumber(to) - dayNumber(from);
        // Whole sevens of days, with the rest dropped towards zero: 13 days give 1 and -13 give
        // -1.
        return days / 7;
    }
    case Interval::Week: {
        // The number of first days of the week from the one date to the other.
        const int fdow = checkedDayOfWeek(firstDayOfWeek);
        const auto start = [&](std::int64_t day) { return day - weekdayIndex(day, fdow); };
        // Both days are moved back to the start of their week, so the difference is a multiple of
        // 7. With Sunday first, Saturday day 0 to Sunday day 1 is 1 - (-6) = 7, one week.
        return floorDiv(start(dayNumber(to)) - start(dayNumber(from)), 7);
    }
    // From 01:59 to 02:00 is 2 - 1 = 1 hour, though one minute passed.
    case Interval::Hour: return floorDiv(secondNumber(to), 3600) - floorDiv(secondNumber(from), 3600);
    case Interval::Minute: return floorDiv(secondNumber(to), 60) - floorDiv(secondNumber(from), 60);
    case Interval::Second: return secondNumber(to) - secondNumber(from);
    }
    throw invalidArgument();
}

int weekday(double serial, int firstDayOfWeek) {
    checkedSerial(serial);
    return weekdayIndex(dayNumber(serial), checkedDayOfWeek(firstDayOfWeek)) + 1;
}

int dayOfYear(double serial) {
    checkedSerial(serial);
    const auto p = Date(serial).parts();
    return static_cast<int>(dayNumber(serial) - firstDayOfYear(p.year)) + 1;
}

int weekOfYear(double serial, int firstDayOfWeek, int firstWeekOfYear) {
    checkedSerial(serial);
    const int fdow = checkedDayOfWeek(firstDayOfWeek);
    if (firstWeekOfYear < 1 || firstWeekOfYear > 3) throw invalidArgument();
    const std::int64_t day = dayNumber(serial);
    int year = Date(serial).parts().year;
    std::int64_t start = weekOneStart(year, fdow, firstWeekOfYear);
    // Days before the year's first week belong to the last week of the year before.
    if (day < start && year > 100) start = weekOneStart(--year, fdow, firstWeekOfYear);
    return static_cast<int>(floorDiv(day - start, 7)) + 1;
}

int datePart(Interval interval, double serial, int firstDayOfWeek, int firstWeekOfYear) {
    checkedSerial(serial);
    const auto p = Date(serial).parts();
    switch (interval) {
    case Interval::Year: return p.year;
    case Interval::Quarter: return (p.month - 1) / 3 + 1;
    case Interval::Month: return p.month;
    case Interval::DayOfYear: return dayOfYear(serial);
    case Interval::Day: return p.day;
    case Interval::Weekday: return weekday(serial, firstDayOfWeek);
    case Interval::Week: return weekOfYear(serial, firstDayOfWeek, firstWeekOfYear);
    case Interval::Hour: return p.hour;
    case Interval::Minute: return p.minute;
    case Interval::Second: return p.second;
    }
    throw invalidArgument();
}

double dateSerial(int year, int month, int day) {
    if (year >= 0 && year <= 99) year += year < 30 ? 2000 : 1900;
    // Months are counted from year 0 so that one out of range carries: year 2026 with month 0
    // gives 24311, which is year 2025 and month 12.
    const int total = year * 12 + (month - 1);
    const int y = total >= 0 ? total / 12 : (total - 11) / 12;
    const int m = total - y * 12 + 1;
    if (y < 100 || y > 9999) throw invalidArgument();
    const double first = Date::fromParts(y, m, 1).linearDays();
    // The day is an offset from the first of the month on the linear scale, so day 0 is the day
    // before it.
    return checkedSerial(Date::fromLinearDays(first + (day - 1)).serial());
}

double timeSerial(int hour, int minute, int second) {
    // Computed in double, so large hours cannot overflow an int. 25 hours give 90000 seconds,
    // 01:00 on day 1.
    const double seconds = hour * 3600.0 + minute * 60.0 + second;
    return checkedSerial(Date::fromLinearDays(seconds / 86400.0).serial());
}

}  // namespace qor::database::engine::jet::dates
