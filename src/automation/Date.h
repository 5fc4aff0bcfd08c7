#pragma once
// The Automation date: a double counting days since 30 December 1899 00:00, the
// fraction being the time of day. For negative values the whole part counts days
// back and the fraction is a time of day counted *forward* from that day's
// midnight, so -1.25 is 29 December 1899 06:00, not 18:00. Plain subtraction of
// two serials is therefore only a time span when both are non-negative; the
// calendar operations below go through the linear day count instead.
#include <compare>
#include <cstdint>

namespace qor::automation {

struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 6;  // 0 = Sunday ... 6 = Saturday
};

class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double serial) : serial_(serial) {}

    constexpr double serial() const { return serial_; }

    // The Automation range, 1 January 100 00:00 to 31 December 9999 23:59:59:
    // the serials strictly between these two. A negative serial's fraction
    // counts forward, so -657434.5 is noon of 1 January 100; the last half
    // second of 9999 would read, rounded to the second, as the year 10000.
    static constexpr double kBeforeFirst = -657435.0;
    static constexpr double kAfterLast = 2958466.0 - 0.5 / 86400.0;
    static constexpr bool inRange(double serial) { return serial > kBeforeFirst && serial < kAfterLast; }
    constexpr bool inRange() const { return inRange(serial_); }

    // Exact construction from a calendar date and time of day; throws
    // Error(InvalidArgument) for a date that does not exist or lies outside the
    // Automation range (years 100 to 9999).
    static Date fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    // Seconds since 1970-01-01 00:00 (no zone implied) and back.
    static Date fromUnixSeconds(double seconds);
    double toUnixSeconds() const;

    // Days on a straight line (the serial with the negative rule undone), and back.
    double linearDays() const;
    static Date fromLinearDays(double days);

    // Calendar fields after rounding to the nearest second. A serial outside
    // the range (or not a number) has none: Error(Overflow), as for every
    // operation below that needs the calendar.
    DateParts parts() const;
    int year() const { return parts().year; }
    int month() const { return parts().month; }
    int day() const { return parts().day; }
    int hour() const { return parts().hour; }
    int minute() const { return parts().minute; }
    int second() const { return parts().second; }
    int dayOfWeek() const { return parts().dayOfWeek; }

    // The date part at 00:00 and the time part on day 0.
    Date datePart() const;
    Date timePart() const;

    // Calendar arithmetic: months and years keep the day of the month but clamp it
    // to the last day of the resulting month; the time of day is kept.
    Date addDays(double days) const;
    Date addMonths(int months) const;
    Date addYears(int years) const;
    Date addHours(double hours) const;
    Date addMinutes(double minutes) const;
    Date addSeconds(double seconds) const;

    // Whole seconds from this to other (other - this), both rounded to the second.
    std::int64_t secondsUntil(Date other) const;

    // Serials compare as the doubles they are, as Automation compares dates: for
    // two negative serials that is not the order in time (-1.75 is later than
    // -1.25); compare linearDays() where such values can occur.
    friend constexpr bool operator==(Date a, Date b) { return a.serial_ == b.serial_; }
    friend constexpr auto operator<=>(Date a, Date b) { return a.serial_ <=> b.serial_; }

private:
    double serial_ = 0.0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

}  // namespace qor::automation
