/*
 * Checks the date helpers against clocks, time zones and locales that the tests choose themselves.
 * A test fills a Services with pointers to its own objects, installs it through ScopedServices and
 * then calls the helpers, which take no clock, zone or locale as an argument. The objects must
 * therefore outlive the scope. Results are compared as serials, as whole seconds or as text,
 * depending on how exact the helper has to be.
 */
#include "system/qorDates.h"

#include <gtest/gtest.h>

#include "automation/Error.h"
#include "platform/Services.h"
#include "platform/fake/Fakes.h"
#include "support/Errors.h"

using qor::automation::Date;
using qor::automation::Error;
namespace fake = qor::platform::fake;
namespace qt = qor::platform::qt;
using qor::platform::SettableClock;
namespace qorDates = qor::system::qorDates;
using qor::platform::ScopedServices;
using qor::platform::Services;

namespace {

Date at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return Date::fromParts(y, mo, d, h, mi, s); }

// Only the address of the zone is stored, so the zone has to live longer than the scope that
// installs the result.
Services withZone(qor::platform::TimeZone& zone) {
    Services s;
    s.timeZone = &zone;
    return s;
}

}  // namespace

TEST(qorDates, NowIsTruncatedToTheWholeSecond) {
    SettableClock clock;
    Services s;
    s.clock = &clock;
    // Nine hours ahead of UTC without any daylight rule, so 11:59:59 UTC must read 20:59:59 local
    // time.
    fake::FixedTimeZone tokyoLike(9 * 3600);
    s.timeZone = &tokyoLike;
    ScopedServices scope(s);
    struct Case {
        double unixSeconds;
        Date expected;
    } cases[] = {
        {1797767999.999, at(2026, 12, 20, 11, 59, 59)},  // never rounded up into the next second
        {1797768005.0, at(2026, 12, 20, 12, 0, 5)},
        {1797768005.0004, at(2026, 12, 20, 12, 0, 5)},
    };
    for (const auto& c : cases) {
        // The installed services point at this clock, so setting it is enough; the scope need not
        // be renewed for a new time.
        clock.set(Date::fromUnixSeconds(c.unixSeconds));
        // Exactly the serial of the same time built from its parts, so it compares equal to a stored one.
        EXPECT_EQ(qorDates::nowUTC().serial(), c.expected.serial()) << c.unixSeconds;
    }
    clock.set(Date::fromUnixSeconds(1797767999.999));
    // The local time is cut to the second as well: .999 must not turn 20:59:59 into 21:00:00.
    EXPECT_EQ(qorDates::nowLocal().serial(), at(2026, 12, 20, 20, 59, 59).serial());
}

TEST(qorDates, LocalTimeFollowsTheZoneDatabaseAtTheHourOfTheChange) {
    qt::NamedTimeZone london("Europe/London");
    qt::NamedTimeZone sydney("Australia/Sydney");
    // London changes at 01:00 UTC in both directions. In spring 00:59 UTC is still 00:59 local and
    // 01:00 UTC is already 02:00; in autumn 00:59 UTC is 01:59 and 01:00 UTC is 01:00 again.
    // Sydney is eleven hours ahead in its summer and ten in its winter, so 13:00 UTC on 31
    // December is midnight of the new year.
    struct Case {
        const char* what;
        qor::platform::TimeZone& zone;
        Date utc;
        Date local;
        bool daylight;
    } cases[] = {
        // Once went wrong: daylight time was taken to start at midnight of the change day.
        {"London, just before the spring change", london, at(2026, 3, 29, 0, 59), at(2026, 3, 29, 0, 59), false},
        {"London, at the spring change", london, at(2026, 3, 29, 1, 0), at(2026, 3, 29, 2, 0), true},
        {"London, on the spring change day before the hour", london, at(2026, 3, 29, 0, 30), at(2026, 3, 29, 0, 30), false},
        {"London, just before the autumn change", london, at(2026, 10, 25, 0, 59), at(2026, 10, 25, 1, 59), true},
        {"London, at the autumn change", london, at(2026, 10, 25, 1, 0), at(2026, 10, 25, 1, 0), false},
        {"London, summer", london, at(2026, 7, 4, 14, 0), at(2026, 7, 4, 15, 0), true},
        // Once went wrong: a summer that spans the new year got no daylight time at all.
        {"Sydney, January", sydney, at(2026, 1, 10, 9, 30), at(2026, 1, 10, 20, 30), true},
        {"Sydney, across midnight into the new year", sydney, at(2026, 12, 31, 13, 0), at(2027, 1, 1, 0, 0), true},
        {"Sydney, winter", sydney, at(2026, 7, 10, 9, 30), at(2026, 7, 10, 19, 30), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedServices scope(withZone(c.zone));
        // Both starting values are tried, which shows that the call sets the flag in either
        // direction and does not merely leave a value that happened to be right.
        for (bool before : {false, true}) {
            bool inDaylight = before;
            EXPECT_EQ(qorDates::utcToLocal(c.utc, inDaylight).secondsUntil(c.local), 0);
            EXPECT_EQ(inDaylight, c.daylight);
        }
    }
}

TEST(qorDates, ZonesWithoutDaylightTimeLeaveTheFlagAlone) {
    qt::NamedTimeZone tokyo("Asia/Tokyo");  // daylight time only in its history
    qt::NamedTimeZone gmtPlus3("Etc/GMT-3");
    // The offset is -19800 seconds: 03:00 on 1 March less five and a half hours is 21:30 on 28
    // February, so the date steps back over a month's end.
    fake::FixedTimeZone minus530(-(5 * 3600 + 1800));
    struct Case {
        qor::platform::TimeZone& zone;
        Date utc;
        Date local;
    } cases[] = {
        {tokyo, at(2026, 7, 1, 20, 0), at(2026, 7, 2, 5, 0)},
        {gmtPlus3, at(2026, 1, 1, 22, 0), at(2026, 1, 2, 1, 0)},
        {minus530, at(2026, 3, 1, 3, 0), at(2026, 2, 28, 21, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone.id());
        ScopedServices scope(withZone(c.zone));
        for (bool before : {false, true}) {
            bool inDaylight = before;
            EXPECT_EQ(qorDates::utcToLocal(c.utc, inDaylight).secondsUntil(c.local), 0);
            // Here the flag must come back as it went in, unlike in zones that do change their
            // clocks; a caller has to give it a value before the call.
            EXPECT_EQ(inDaylight, before);
        }
    }
}

TEST(qorDates, TheNoFixtureDateIsReturnedUnchanged) {
    qt::NamedTimeZone sydney("Australia/Sydney");
    ScopedServices scope(withZone(sydney));
    // This date marks the lack of a fixture. Sydney's offset would push it into the year 10000, so
    // a conversion that was not skipped would show at once.
    const Date noFixture = qorDates::dateFromParts(31, 12, 9999);
    for (bool before : {false, true}) {
        bool inDaylight = before;
        EXPECT_EQ(qorDates::utcToLocal(noFixture, inDaylight), noFixture);
        // The marker is known by its day: with 23.5 hours added it is still returned as it is.
        EXPECT_EQ(qorDates::utcToLocal(noFixture.addHours(23.5), inDaylight), noFixture.addHours(23.5));
        EXPECT_EQ(inDaylight, before);
    }
}

TEST(qorDates, TextsUseTheUsersFormats) {
    struct Case {
        const char* locale;
        const char* date;
        const char* time;
    } cases[] = {
        {"en_US", "3/9/26", "19:45"},
        {"de_DE", "09.03.26", "19:45"},
        {"en_GB", "09/03/2026", "19:45"},
    };
    // The 40 seconds are there to show that the time text drops them rather than rounding up to
    // 19:46.
    const Date d = at(2026, 3, 9, 19, 45, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        qt::NamedLocale locale(c.locale);
        Services s;
        s.locale = &locale;
        ScopedServices scope(s);
        EXPECT_EQ(qorDates::formatDateLocal(d), c.date);
        EXPECT_EQ(qorDates::formatTime24(d), c.time) << "no seconds";
    }
    qt::NamedLocale gb("en_GB");
    Services s;
    s.locale = &gb;
    ScopedServices scope(s);
    // Reading rounds to the nearest second first.
    const Date almostMidnight(at(2026, 3, 9).serial() + (86400.0 - 0.3) / 86400.0);
    // The value lies 0.3 seconds before the end of 9 March. Rounded to the second it is midnight
    // of the 10th, and both texts must agree on that, or the day and the time would contradict
    // each other.
    EXPECT_EQ(qorDates::formatDateLocal(almostMidnight), "10/03/2026");
    EXPECT_EQ(qorDates::formatTime24(almostMidnight), "00:00");
}

TEST(qorDates, PartsAreAssembledByCalendarSteps) {
    // Months and days out of the calendar are carried along: month 13 of 2026 is January 2027, and
    // day 0 of January is 31 December of the year before. A day past the month's end is instead
    // cut to its last day, as 31 April becomes 30 April.
    struct Case {
        int day, month, year;
        double serial;
    } cases[] = {
        {31, 12, 9999, 2958465.0},
        {1, 1, 2000, 36526.0},
        {1, 3, 2026, at(2026, 3, 1).serial()},
        {31, 4, 2026, at(2026, 4, 30).serial()},  // the month's end clamps an impossible day
        {29, 2, 2025, at(2025, 2, 28).serial()},
        // Once 28 February: the steps pass through 1900, which has no 29 February.
        {29, 2, 2024, at(2024, 2, 29).serial()},
        {30, 2, 2024, at(2024, 2, 29).serial()},
        {29, 2, 2000, at(2000, 2, 29).serial()},
        {1, 13, 2026, at(2027, 1, 1).serial()},
        {0, 1, 2026, at(2025, 12, 31).serial()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qorDates::dateFromParts(c.day, c.month, c.year).serial(), c.serial) << c.day << "/" << c.month << "/" << c.year;
    }
    // A time of day is a fraction of a day: 19:45:40 is 71140 seconds, and 71140 / 86400 is about
    // 0.8234.
    EXPECT_NEAR(qorDates::addTimeOfDay(19, 45, 40).serial(), (19 * 3600 + 45 * 60 + 40) / 86400.0, 1e-12);
    EXPECT_EQ(qorDates::addTimeOfDay(0, 0, 0).addMinutes(120).secondsUntil(Date(2.0 / 24)), 0);
    // 25 hours and 70 minutes make 26:10, one day and 2:10. Serial 0 is 30 December 1899, so the
    // result falls on the 31st.
    EXPECT_EQ(qorDates::addTimeOfDay(25, 70, 0).secondsUntil(Date::fromParts(1899, 12, 31, 2, 10)), 0);
}

TEST(qorDates, PartsOutOfTheirRangeOverflow) {
    auto number = [](auto f) { return qor::test::errorNumberOf(f); };
    // 256 is one more than a byte holds, and 40000 is more than the 32767 of a signed 16-bit
    // number. Such parts raise the overflow error, while parts that fit but leave the calendar,
    // like month 13, are carried over.
    EXPECT_EQ(number([] { qorDates::dateFromParts(256, 1, 2000); }), 6);
    EXPECT_EQ(number([] { qorDates::dateFromParts(1, -1, 2000); }), 6);
    EXPECT_EQ(number([] { qorDates::dateFromParts(1, 1, 40000); }), 6);
    EXPECT_EQ(number([] { qorDates::addTimeOfDay(0, 256, 0); }), 6);
    EXPECT_EQ(number([] { qorDates::addTimeOfDay(-1, 0, 0); }), 6);
}
