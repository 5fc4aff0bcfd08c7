/*
 * Checks the reader of date text by turning its result into one comparable string. Each table row
 * passes a text to readDateText, partsOf renders what comes back, and the rendering is compared
 * with the expected string, so a refusal, a full date and a date without a year all go through the
 * same comparison. The day order is left at its default in the first two tests and set to day
 * first in the third, and the lookup of month names is tested directly at the end.
 */
#include "database/engine/jet/DateLiteral.h"

#include <gtest/gtest.h>

#include <string>

#include "automation/Date.h"

namespace qor::database::engine::jet {
namespace {

// A date without a year keeps its own wording, so such a result cannot pass for a full date. Its
// month and day are taken from the result's fields and just the hour and minute from the serial,
// unpadded, which is why "12/20" ends in "0:0".
std::string partsOf(const std::optional<DateText>& d) {
    if (!d) return "invalid";
    if (!d->hasYear) {
        const auto t = automation::Date(d->serial).parts();
        return "this year " + std::to_string(d->month) + "/" + std::to_string(d->day) + " " + std::to_string(t.hour) + ":" +
               std::to_string(t.minute);
    }
    const auto p = automation::Date(d->serial).parts();
    char buf[64];
    // The year is padded to four digits, so year 100 prints as 0100 and stays distinct from 2000.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return buf;
}

struct Case {
    const char* text;
    const char* expected;
};

TEST(DateLiteral, ReadsEveryFormOfTheLanguage) {
    const Case cases[] = {
        {"12/20/2026", "2026-12-20 00:00:00"},
        {"12-20-2026", "2026-12-20 00:00:00"},
        {"12.20.2026", "2026-12-20 00:00:00"},
        {"2026-12-20", "2026-12-20 00:00:00"},
        {"2026/12/5", "2026-12-05 00:00:00"},
        {"20/12/2026", "2026-12-20 00:00:00"},      // the first number cannot be a month
        {"5/12/2026", "2026-05-12 00:00:00"},       // it can: month first
        {"20-Dec-2026", "2026-12-20 00:00:00"},
        {"20 December 2026", "2026-12-20 00:00:00"},
        {"Dec 20, 2026", "2026-12-20 00:00:00"},
        {"december 20 2026", "2026-12-20 00:00:00"},
        {"Sept 3, 2026", "2026-09-03 00:00:00"},
        {"2026 Dec 20", "2026-12-20 00:00:00"},
        {"Dec-20-26", "2026-12-20 00:00:00"},
        {"12/20/29", "2029-12-20 00:00:00"},        // two-digit years: 00-29 this century
        {"12/20/30", "1930-12-20 00:00:00"},        // 30-99 the last
        {"1/1/00", "2000-01-01 00:00:00"},
        {"Dec 2026", "2026-12-01 00:00:00"},
        {"12/2026", "2026-12-01 00:00:00"},
        {"12/20/2026 14:30", "2026-12-20 14:30:00"},
        {"12/20/2026 14:30:15", "2026-12-20 14:30:15"},
        {"12/20/2026 2:30 PM", "2026-12-20 14:30:00"},
        {"12/20/2026 2:30PM", "2026-12-20 14:30:00"},
        {"20-Dec-2026 12:00 am", "2026-12-20 00:00:00"},
        {"20-Dec-2026 12:05 PM", "2026-12-20 12:05:00"},
        {"14:30", "1899-12-30 14:30:00"},           // a time alone is on day 0
        {"2 PM", "1899-12-30 14:00:00"},
        {"2:30:15 am", "1899-12-30 02:30:15"},
        {"  12/20/2026  ", "2026-12-20 00:00:00"},
        {"2/29/2024", "2024-02-29 00:00:00"},
        {"1/1/100", "0100-01-01 00:00:00"},
        {"12/31/9999 23:59:59", "9999-12-31 23:59:59"},
        {"12/20", "this year 12/20 0:0"},
        {"20-Dec 14:30", "this year 12/20 14:30"},
    };
    for (const auto& c : cases) EXPECT_EQ(partsOf(readDateText(c.text)), c.expected) << c.text;
}

TEST(DateLiteral, RefusesWhatIsNoDate) {
    // The refusals cover values out of range (2/29/2025 is no leap day), a 24-hour number with PM,
    // two month names, an unknown month name, a lone number or month, and anything left over after
    // a complete date.
    const char* cases[] = {"",          "13/45/2026", "2/30/2026", "2/29/2025",  "12/20/2026 25:00", "12/20/2026 14:60",
                           "13:00 PM",  "0:30 PM x", "12/20/2026/1", "Foo 20, 2026", "20 Dec Jan 2026", "5",
                           "12/20/99999", "1/1/10000", "12/20/2026 14:30:00:00", "12:", "Dec", "12/20/2026 ; DROP"};
    for (const char* c : cases) EXPECT_EQ(partsOf(readDateText(c)), "invalid") << c;
}

TEST(DateLiteral, TypedDatesFollowTheUsersDayOrderWhenBothCouldBeTheMonth) {
    // Day first decides just the ambiguous case: 5/12 becomes 5 December. In 12/20 the second
    // number cannot be a month, so it stays 20 December, and a text that begins with the year
    // keeps month before day.
    EXPECT_EQ(partsOf(readDateText("5/12/2026", DayOrder::DayFirst)), "2026-12-05 00:00:00");
    EXPECT_EQ(partsOf(readDateText("20/12/2026", DayOrder::DayFirst)), "2026-12-20 00:00:00");
    EXPECT_EQ(partsOf(readDateText("12/20/2026", DayOrder::DayFirst)), "2026-12-20 00:00:00");
    EXPECT_EQ(partsOf(readDateText("2026-05-12", DayOrder::DayFirst)), "2026-05-12 00:00:00");
}

TEST(DateLiteral, MonthNames) {
    EXPECT_EQ(monthOfName("Jan"), 1);
    EXPECT_EQ(monthOfName("FEBRUARY"), 2);
    EXPECT_EQ(monthOfName("sept"), 9);
    // Four letters are enough for "sept", but other partial names give 0, the answer for no month.
    EXPECT_EQ(monthOfName("Decem"), 0);
    EXPECT_EQ(monthOfName("Ma"), 0);
}

}  // namespace
}  // namespace qor::database::engine::jet
