/*
 * Checks how the host turns text into values and values into text: JSON objects built by chained
 * calls, dates and integers read from strings, and the options of its command line. Refused input
 * is expected as an automation error whose number tells the reason: 13 for text of the wrong form,
 * 5 for a date or time that does not exist, 6 for an integer out of range.
 */
#include "Json.h"

#include <gtest/gtest.h>

#include "Arguments.h"
#include "automation/Error.h"
#include "support/Errors.h"

namespace qor::host {
namespace {

using automation::Date;

TEST(JsonObject, KeepsKeysInOrderAndNests) {
    const std::string line =
        wrapped("error", JsonObject().str("command", "x").num("number", -2147220991).null("n").boolean("b", true));
    EXPECT_EQ(line, R"({"error":{"command":"x","number":-2147220991,"n":null,"b":true}})");
}

TEST(Arguments, DatesInBothFormsAndNothingElse) {
    EXPECT_EQ(parseDate("2026-12-20"), Date::fromParts(2026, 12, 20));
    EXPECT_EQ(parseDate("2026-12-20T14:30:01"), Date::fromParts(2026, 12, 20, 14, 30, 1));
    // Passing true allows the closing Z; the clock reading is taken as written, with no shift to a
    // local zone.
    EXPECT_EQ(parseDate("2026-12-20T14:30:00Z", true), Date::fromParts(2026, 12, 20, 14, 30, 0));
    struct Bad {
        const char* text;
        std::int32_t number;
    };
    // The form decides before the calendar does: "2026-12-2" lacks a digit and gives 13, while
    // "2026-02-30" has the right form and gives 5.
    const Bad bad[] = {
        {"2026-12-20T14:30:00Z", 13},  // the zone mark only where UTC is meant
        {"20/12/2026", 13},          {"2026-12-2", 13},           {"2026-12-20 14:30:00", 13},
        {"2026-12-20T14:30", 13},    {"", 13},                    {"2026-02-30", 5},
        {"2026-12-20T24:00:00", 5},  {"2026-13-01", 5},
    };
    for (const auto& b : bad) {
        const auto e = qor::test::errorOf([&] { parseDate(b.text); });
        ASSERT_TRUE(e) << b.text << " was accepted";
        EXPECT_EQ(e->number(), b.number) << b.text;
    }
}

TEST(Arguments, IntegersAreCheckedForFormAndRange) {
    EXPECT_EQ(parseInteger("-32768", -32768, 32767), -32768);
    EXPECT_EQ(parseInteger("+12", -32768, 32767), 12);
    // A number too long for 64 bits must still count as out of range (6), not as malformed (13).
    const std::pair<const char*, std::int32_t> bad[] = {
        {"32768", 6}, {"99999999999999999999999", 6}, {"1.5", 13}, {"x", 13}, {"-", 13}, {"", 13}, {"1e3", 13}};
    for (const auto& [text, number] : bad) {
        const auto e = qor::test::errorOf([&] { parseInteger(text, -32768, 32767); });
        ASSERT_TRUE(e) << text << " was accepted";
        EXPECT_EQ(e->number(), number) << text;
    }
}

TEST(Arguments, CommandLineOptions) {
    const auto o = parseOptions({"--now", "2026-12-20T14:30:00Z", "--app", "/x/app", "--answer", "cancel"});
    EXPECT_EQ(o.appPath, "/x/app/");  // the library appends relative paths directly
    ASSERT_TRUE(o.now);
    EXPECT_EQ(*o.now, Date::fromParts(2026, 12, 20, 14, 30, 0));
    EXPECT_EQ(o.answer, Answer::Cancel);
    EXPECT_EQ(parseOptions({"--app", "/x/"}).answer, Answer::Ok);
    EXPECT_FALSE(parseOptions({"--app", "/x/"}).now);

    // --app is required, so both the empty list and a lone --now are refused.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--app"},
        {"--app", "/x", "--answer", "yes"},
        {"--app", "/x", "--now", "tomorrow"},
        {"--app", "/x", "--verbose"},
        {"--now", "2026-12-20T14:30:00Z"},
    };
    for (const auto& args : bad) EXPECT_THROW(parseOptions(args), automation::Error) << ::testing::PrintToString(args);
}

}  // namespace
}  // namespace qor::host
