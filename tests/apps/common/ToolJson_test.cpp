// The tools' one JSON writer: what it escapes, what it replaces, and the form
// of each value.
#include "ToolJson.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <limits>

#include "automation/Error.h"

namespace qor::tools {
namespace {

using automation::Date;
using automation::Variant;

struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
};

std::string quoted(const std::string& text) { return jsonText(Json(text)); }

TEST(JsonText, EscapesWhatJsonRequiresAndPassesUtf8Through) {
    const EscapeCase cases[] = {
        {"plain", "abc", "\"abc\""},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        // DEL is no control character to JSON: it stands as itself.
        {"other controls", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {"NUL inside", std::string("a\0b", 3), R"("a\u0000b")"},
        {"slash stays", "a/b", "\"a/b\""},
        {"two-byte", "\xC2\xB6" "12\xC2\xB6", "\"\xC2\xB6" "12\xC2\xB6\""},
        {"three- and four-byte", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xE2\x82\xAC \xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted(c.input), c.expected) << c.name;
}

// Each broken sequence becomes one U+FFFD, as far as it could have been the
// start of a character; a byte that can start none is one of its own.
TEST(JsonText, BrokenUtf8BecomesReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    const EscapeCase cases[] = {
        {"lone continuation", "a\x80z", "\"a" + fffd + "z\""},
        {"Windows-1252 byte", "caf\xE9", "\"caf" + fffd + "\""},
        {"Windows-1252 byte before ASCII", "caf\xE9s", "\"caf" + fffd + "s\""},
        {"truncated at end", "\xE2\x82", "\"" + fffd + "\""},
        {"truncated before ASCII", "\xE2\x82x", "\"" + fffd + "x\""},
        {"overlong slash", "\xC0\xAF", "\"" + fffd + fffd + "\""},
        {"surrogate", "\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted(c.input), c.expected) << c.name;
        // Whatever came in, the line must parse, names included.
        for (const std::string& line : {"[" + quoted(c.input) + "]", jsonText(Json{{c.input, 1}})}) {
            QJsonParseError err;
            QJsonDocument::fromJson(QByteArray::fromStdString(line), &err);
            EXPECT_EQ(err.error, QJsonParseError::NoError) << c.name;
        }
    }
}

TEST(JsonValue, EachVariantTypeHasItsJsonForm) {
    const std::pair<Variant, std::string> cases[] = {
        {Variant(), "null"},
        {Variant::null(), "null"},
        {Variant(true), "true"},
        {Variant(false), "false"},
        {Variant(std::int16_t{-7}), "-7"},
        {Variant(std::int32_t{2147483647}), "2147483647"},
        {Variant(2.5), "2.5"},
        {Variant(0.1), "0.1"},
        {Variant(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Variant(std::numeric_limits<double>::infinity()), "null"},
        {Variant(-std::numeric_limits<double>::infinity()), "null"},
        {Variant(Date::fromParts(2026, 12, 20, 14, 30, 5)), "\"2026-12-20T14:30:05\""},
        // A day without a time keeps the one form.
        {Variant(Date::fromParts(2026, 12, 21)), "\"2026-12-21T00:00:00\""},
        {Variant("x\"y"), R"("x\"y")"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(jsonText(jsonValue(value)), expected) << expected;
    EXPECT_THROW(jsonValue(Variant(Date(1e300))), automation::Error);
}

TEST(JsonValue, IsoDateRoundsToTheSecondAndHandlesDatesBefore1900) {
    EXPECT_EQ(isoDate(Date::fromParts(9999, 12, 31)), "9999-12-31T00:00:00");
    EXPECT_EQ(isoDate(Date::fromParts(1000, 1, 1)), "1000-01-01T00:00:00");
    // -1.25 is 29 December 1899 06:00: the fraction counts forward.
    EXPECT_EQ(isoDate(Date(-1.25)), "1899-12-29T06:00:00");
    EXPECT_EQ(isoDate(Date::fromParts(2026, 12, 20, 23, 59, 59).addSeconds(0.6)), "2026-12-21T00:00:00");
}

TEST(JsonText, MembersKeepTheOrderTheyWereAddedIn) {
    Json row = Json::object();
    for (const char* name : {"zeta", "alpha", "mid"}) row[name] = name;
    EXPECT_EQ(jsonText(row), R"({"zeta":"zeta","alpha":"alpha","mid":"mid"})");
}

}  // namespace
}  // namespace qor::tools
