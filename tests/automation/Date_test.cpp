/*
 * Pins the calendar arithmetic of a date held as a double: the whole part counts days from 30
 * December 1899, and the fraction is the time of day, counted forward even below zero. The tests
 * go from calendar parts to serials and back, step by hours, days, months and years, and end with
 * serials that have no calendar. Refusals are checked by error number: 6 for a serial outside the
 * range, 5 for a month or year step that would leave it.
 */
#include "automation/Date.h"

#include <gtest/gtest.h>

#include <cmath>

#include "automation/Error.h"
#include "support/Errors.h"

using qor::automation::Date;

TEST(Date, SerialOfKnownDates) {
    EXPECT_EQ(Date::fromParts(1899, 12, 30).serial(), 0.0);
    EXPECT_EQ(Date::fromParts(1900, 1, 1).serial(), 2.0);
    EXPECT_EQ(Date::fromParts(2000, 1, 1).serial(), 36526.0);
    EXPECT_EQ(Date::fromParts(9999, 12, 31).serial(), 2958465.0);
    // 29 December is day -1 and six hours are 0.25; the time is added to the size of the number,
    // giving -1.25 and not -0.75.
    EXPECT_EQ(Date::fromParts(1899, 12, 29, 6).serial(), -1.25);
}

TEST(Date, NegativeSerialsCountTheTimeForward) {
    const auto p = Date(-1.25).parts();
    EXPECT_EQ(p.year, 1899);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);
    // 06:00 plus twelve hours is 18:00 on the same day -1, so the serial moves away from zero.
    EXPECT_EQ(Date(-1.25).addHours(12).serial(), -1.75);
    EXPECT_EQ(Date(-0.5).addDays(1).serial(), 1.5) << "-0.5 is noon on day 0";
    // Calendar steps from a negative serial keep the time of day, counted forward.
    struct Case { Date got; double serial; } steps[] = {
        {Date(-1.25).addDays(2), 1.25},
        {Date(-1.25).addMonths(1), 30.25},     // 29 January 1900 06:00
        {Date(-1.25).addYears(-1), -366.25},   // 29 December 1898 06:00
        {Date(30.25).addMonths(-1), -1.25},
        {Date(1.75).addDays(-2), -1.75},       // 29 December 1899 18:00
    };
    for (const auto& c : steps) EXPECT_EQ(c.got.serial(), c.serial) << c.serial;
    EXPECT_EQ(Date(-1.25).datePart().serial(), -1.0);
    // The time part is positive, so the two parts do not add up to the serial: -1 + 0.25 is -0.75,
    // another moment.
    EXPECT_EQ(Date(-1.25).timePart().serial(), 0.25);
}

TEST(Date, MonthArithmeticClampsToTheMonthsEnd) {
    EXPECT_EQ(Date::fromParts(2025, 1, 31).addMonths(1), Date::fromParts(2025, 2, 28));
    EXPECT_EQ(Date::fromParts(2024, 1, 31).addMonths(1), Date::fromParts(2024, 2, 29));
    EXPECT_EQ(Date::fromParts(2024, 2, 29).addYears(1), Date::fromParts(2025, 2, 28));
    EXPECT_EQ(Date::fromParts(2025, 3, 31, 10, 30).addMonths(-1), Date::fromParts(2025, 2, 28, 10, 30));
}

TEST(Date, ReadingRoundsToTheNearestSecond) {
    // This is 23:59:59.6, which rounds up to midnight; the carry has to reach the day.
    const Date almostMidnight(Date::fromParts(2026, 12, 20).serial() + (86400.0 - 0.4) / 86400.0);
    const auto p = almostMidnight.parts();
    EXPECT_EQ(p.day, 21);
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(Date::fromParts(2026, 12, 20).dayOfWeek(), 0) << "a Sunday";
}

TEST(Date, InvalidPartsAreRejected) {
    EXPECT_THROW(Date::fromParts(2025, 2, 29), qor::automation::Error);
    EXPECT_THROW(Date::fromParts(2025, 13, 1), qor::automation::Error);
}

// A serial read from a file may be any double; once, -1e300 reached the
// calendar arithmetic unchecked (undefined behaviour, a year 2030437201).
TEST(Date, SerialsOutsideTheRangeHaveNoCalendarAndOverflow) {
    // 2958465.9999956 is 23:59:59.6 on 31 December 9999, which reads as the year 10000.
    const double outside[] = {-1e300, 1e300, -657435.0, 2958466.0, 2958465.9999956, std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (double serial : outside) {
        SCOPED_TRACE(serial);
        const Date d(serial);
        EXPECT_FALSE(d.inRange());
        EXPECT_EQ(qor::test::errorNumberOf([&] { d.parts(); }), 6);
        EXPECT_EQ(qor::test::errorNumberOf([&] { d.addMonths(1); }), 6);
        // Date(0) is in range, so the error comes from the argument, which must be checked as
        // well.
        EXPECT_EQ(qor::test::errorNumberOf([&] { Date(0).secondsUntil(d); }), 6);
    }
    // The ends of the range themselves have their calendar.
    EXPECT_EQ(Date(-657434.5).parts().year, 100) << "noon of 1 January 100";
    EXPECT_EQ(Date(-657434.5).parts().hour, 12);
    EXPECT_EQ(Date(2958465.99998).parts().year, 9999);
    EXPECT_EQ(Date(2958465.999993).parts().second, 59) << "23:59:59.4 stays in 9999";
    // Month steps whose result leaves the range are refused without overflowing an int.
    EXPECT_EQ(qor::test::errorNumberOf([] { Date::fromParts(2026, 1, 1).addMonths(2147483647); }), 5);
    // Twelve times this many years does not fit a 32-bit int.
    EXPECT_EQ(qor::test::errorNumberOf([] { Date::fromParts(2026, 1, 1).addYears(-2147483647); }), 5);
    EXPECT_EQ(qor::test::errorNumberOf([] { Date::fromParts(9999, 12, 1).addMonths(1); }), 5);
}
