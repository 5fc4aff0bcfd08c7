#include "Json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "Arguments.h"
#include "automation/Error.h"
#include "support/Errors.h"

namespace qor::host {
namespace {

using automation::Date;
using automation::Variant;

struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(JsonString, EscapesWhatJsonRequiresAndPassesUtf8Through) {
    const EscapeCase cases[] = {
        {"plain", "abc", "\"abc\""},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"other controls", std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {"NUL inside", std::string("a\0b", 3), R"("a\u0000b")"},
        {"slash stays", "a/b", "\"a/b\""},
        {"two-byte", "\xC2\xB6" "12\xC2\xB6", "\"\xC2\xB6" "12\xC2\xB6\""},
        {"three- and four-byte", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xE2\x82\xAC \xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.input), c.expected) << c.name;
}

TEST(JsonString, BrokenUtf8BecomesReplacementCharacters) {
    const char* const fffd = "\xEF\xBF\xBD";
    const EscapeCase cases[] = {
        {"lone continuation", "a\x80z", std::string("\"a") + fffd + "z\""},
        {"Windows-1252 byte", "caf\xE9", std::string("\"caf") + fffd + "\""},
        {"truncated at end", "\xE2\x82", std::string("\"") + fffd + fffd + "\""},
        {"overlong slash", "\xC0\xAF", std::string("\"") + fffd + fffd + "\""},
        {"surrogate", "\xED\xA0\x80", std::string("\"") + fffd + fffd + fffd + "\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", std::string("\"") + fffd + fffd + fffd + fffd + "\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonString(c.input), c.expected) << c.name;
        // Whatever came in, the line must parse.
        QJsonParseError err;
        QJsonDocument::fromJson(QByteArray::fromStdString('[' + jsonString(c.input) + ']'), &err);
        EXPECT_EQ(err.error, QJsonParseError::NoError) << c.name;
    }
}

TEST(JsonValue, EachVariantTypeHasItsJsonForm) {
    EXPECT_EQ(jsonValue(Variant()), "null");
    EXPECT_EQ(jsonValue(Variant::null()), "null");
    EXPECT_EQ(jsonValue(Variant(true)), "true");
    EXPECT_EQ(jsonValue(Variant(false)), "false");
    EXPECT_EQ(jsonValue(Variant(std::int16_t{-7})), "-7");
    EXPECT_EQ(jsonValue(Variant(std::int32_t{2147483647})), "2147483647");
    EXPECT_EQ(jsonValue(Variant(2.5)), "2.5");
    EXPECT_EQ(jsonValue(Variant(Date::fromParts(2026, 12, 20, 14, 30, 5))), "\"2026-12-20T14:30:05\"");
    EXPECT_EQ(jsonValue(Variant("x\"y")), R"("x\"y")");
    EXPECT_EQ(jsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(jsonNumber(std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonValue, IsoDateRoundsToTheSecondAndHandlesDatesBefore1900) {
    EXPECT_EQ(isoDate(Date::fromParts(9999, 12, 31)), "9999-12-31T00:00:00");
    EXPECT_EQ(isoDate(Date::fromParts(1000, 1, 1)), "1000-01-01T00:00:00");
    // -1.25 is 29 December 1899 06:00: the fraction counts forward.
    EXPECT_EQ(isoDate(Date(-1.25)), "1899-12-29T06:00:00");
    EXPECT_EQ(isoDate(Date::fromParts(2026, 12, 20, 23, 59, 59).addSeconds(0.6)), "2026-12-21T00:00:00");
}

TEST(JsonObject, KeepsKeysInOrderAndNests) {
    const std::string line =
        wrapped("error", JsonObject().str("command", "x").num("number", -2147220991).null("n").boolean("b", true));
    EXPECT_EQ(line, R"({"error":{"command":"x","number":-2147220991,"n":null,"b":true}})");
}

TEST(Arguments, DatesInBothFormsAndNothingElse) {
    EXPECT_EQ(parseDate("2026-12-20"), Date::fromParts(2026, 12, 20));
    EXPECT_EQ(parseDate("2026-12-20T14:30:01"), Date::fromParts(2026, 12, 20, 14, 30, 1));
    EXPECT_EQ(parseDate("2026-12-20T14:30:00Z", true), Date::fromParts(2026, 12, 20, 14, 30, 0));
    struct Bad {
        const char* text;
        std::int32_t number;
    };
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
