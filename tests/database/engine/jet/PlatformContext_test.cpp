/*
 * Feeds formatsOf() and contextOf() a locale, a clock and a time zone with fixed answers, then
 * checks the derived date pictures and the text that formatting and queries produce from them. The
 * locale only writes dates and times, so the pictures expected here have to agree with its written
 * output.
 */
#include "database/engine/jet/PlatformContext.h"

#include <gtest/gtest.h>

#include <string>

#include "JetConnection.h"
#include "database/engine/jet/Format.h"
#include "platform/SettableClock.h"
#include "platform/fake/FixedTimeZone.h"

namespace qor::test::jet {
namespace {

// A locale as the platform's backend answers, without Qt: dates in a chosen
// order, separator, padding and year length.
class TableLocale : public platform::Locale {
public:
    TableLocale(std::string name, std::string separator, bool dayFirst, bool pad, bool fullYear)
        : name_(std::move(name)), separator_(std::move(separator)), dayFirst_(dayFirst), pad_(pad), fullYear_(fullYear) {}
    // For 5 December 2026 the en_US settings below give "12/5/26" and the de_DE ones "05.12.2026".
    std::string formatShortDate(int year, int month, int day) const override {
        auto two = [&](int v) { return pad_ && v < 10 ? "0" + std::to_string(v) : std::to_string(v); };
        const std::string y = fullYear_ ? std::to_string(year) : std::to_string(year % 100);
        return dayFirst_ ? two(day) + separator_ + two(month) + separator_ + y : two(month) + separator_ + two(day) + separator_ + y;
    }
    std::string formatTime24(int hour, int minute) const override {
        // The hour is never padded but the minute is: 9:05 gives "9:05", or "9.05" under fi_FI.
        return std::to_string(hour) + (name_ == "fi_FI" ? "." : ":") + (minute < 10 ? "0" : "") + std::to_string(minute);
    }
    bool parseNumber(const std::string&, double&) const override { return false; }
    std::string name() const override { return name_; }

private:
    std::string name_, separator_;
    bool dayFirst_, pad_, fullYear_;
};

TEST(PlatformContext, TheShortDateIsTheLocalesOwn) {
    const auto us = jet::formatsOf(TableLocale("en_US", "/", false, false, false));
    // The backslashes make each separator a literal character of the picture.
    EXPECT_EQ(us.shortDate, "m\\/d\\/yy");
    EXPECT_FALSE(us.dayFirst);
    const auto de = jet::formatsOf(TableLocale("de_DE", ".", true, true, true));
    EXPECT_EQ(de.shortDate, "dd\\.mm\\.yyyy");
    EXPECT_TRUE(de.dayFirst);
    EXPECT_EQ(de.monthNames[2], "M\xC3\xA4rz");
    EXPECT_EQ(de.decimal, ",");
    // Day 5 and month 12 differ and the day is below ten, so a wrong order or wrong padding would
    // show.
    const double day = automation::Date::fromParts(2026, 12, 5, 15, 4, 0).serial();
    EXPECT_EQ(jet::formatDate(day, "ddddd", de), "05.12.2026");
    EXPECT_EQ(jet::generalDate(day, us), "12/5/26 3:04:00 PM");
    EXPECT_EQ(jet::formatsOf(TableLocale("fi_FI", ".", true, false, true)).timeSeparator, ".");
}

TEST(PlatformContext, NowIsTheClockInTheUsersZone) {
    const platform::SettableClock clock(automation::Date::fromParts(2025, 8, 20, 22, 30, 0));
    const platform::fake::FixedTimeZone zone(2 * 3600);
    TableLocale locale("de_DE", ".", true, true, true);
    // Clock, zone and locale are declared before the connection and so outlive it, which matters
    // if the context refers to them.
    JetConnection c(jet::contextOf(clock, zone, locale));
    // 22:30 UTC is half past midnight of the next day in the zone.
    EXPECT_EQ(c.value("Format(Now(), 'yyyy-mm-dd hh:nn')"), "2025-08-21 00:30");
    // The date has to roll over with the zone as well: 20 August in UTC is already the 21st here.
    EXPECT_EQ(c.value("Format(Date(), 'Short Date')"), "21.08.2025");
}

}  // namespace
}  // namespace qor::test::jet
