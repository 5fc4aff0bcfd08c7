#include "automation/Variant.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "automation/CodePage.h"
#include "automation/Error.h"
#include "support/Errors.h"

using qor::automation::Error;
using qor::automation::Variant;

namespace {
int errorOf(auto&& f) { return qor::test::errorNumberOf(f); }
}  // namespace

TEST(Variant, IntegerConversionsRoundHalfToEven) {
    struct Case { double in; std::int32_t out; } cases[] = {{7.5, 8}, {6.5, 6}, {-2.5, -2}, {2.4999, 2}, {42.0, 42}};
    for (const auto& c : cases) EXPECT_EQ(Variant(c.in).toLong(), c.out) << c.in;
    EXPECT_EQ(Variant("  12.5 ").toInteger(), 12);
}

TEST(Variant, ConversionErrorsCarryTheirNumbers) {
    EXPECT_EQ(errorOf([] { Variant::null().toText(); }), 94);
    EXPECT_EQ(errorOf([] { Variant("abc").toLong(); }), 13);
    EXPECT_EQ(errorOf([] { Variant("").toLong(); }), 13);
    EXPECT_EQ(errorOf([] { Variant(40000).toInteger(); }), 6);
    EXPECT_EQ(errorOf([] { Variant(3e9).toLong(); }), 6);
    // Dates outside 1 January 100 to 31 December 9999 overflow, whatever form they come in.
    EXPECT_EQ(errorOf([] { Variant(3e9).toDate(); }), 6);
    EXPECT_EQ(errorOf([] { Variant("3e9").toDate(); }), 6);
    EXPECT_EQ(errorOf([] { Variant(std::nan("")).toDate(); }), 6);
    EXPECT_EQ(errorOf([] { Variant("soon").toDate(); }), 13);
    // A text beyond the largest double once converted to infinity.
    EXPECT_EQ(errorOf([] { Variant("1E+999").toDouble(); }), 6);
    EXPECT_EQ(errorOf([] { Variant(Variant(-1.7976931348623157e308).toText()).toDouble(); }), 6);
    EXPECT_EQ(Variant("2958465").toDate().serial(), 2958465.0);
    // A date value that came from a file unchecked: converting it, also to text, overflows.
    const Variant fromFile{qor::automation::Date(-1e300)};
    EXPECT_EQ(errorOf([&] { fromFile.toDate(); }), 6);
    EXPECT_EQ(errorOf([&] { fromFile.toText(); }), 6);
    EXPECT_EQ(fromFile.toDouble(), -1e300) << "as a number it is what it is";
}

// A widget application takes LC_NUMERIC from the environment; numbers in the
// invariant form must read and write the same under a locale whose decimal mark is ','.
TEST(Variant, NumbersIgnoreTheProcessLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    // The last two are the names the Windows C runtime knows.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8",
                             "German_Germany.1252", "de-DE"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    }
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string text = Variant(1234.5).toText();
    const std::int32_t rounded = errorOf([] { Variant("12.5").toLong(); }) ? -1 : Variant("12.5").toLong();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "1234.5") << comma;
    EXPECT_EQ(rounded, 12) << comma;
}

TEST(Variant, TextForms) {
    EXPECT_EQ(Variant(true).toText(), "True");
    EXPECT_EQ(Variant(std::int16_t{-3}).toText(), "-3");
    // Once "1E+01": the shortest round-trip precision must not force exponent form.
    struct Case { double in; const char* out; } numbers[] = {
        {0.1, "0.1"}, {10.0, "10"}, {100.0, "100"}, {-2.5, "-2.5"}, {1234567.25, "1234567.25"},
        {0.001, "0.001"}, {1e20, "1E+20"}, {1.5e-7, "1.5E-07"}, {0.0, "0"},
        // Fifteen significant digits, never trailing zeros: once "0.300000000000000".
        {0.1 + 0.2, "0.3"}, {1.0000000000000002, "1"}, {2.0 / 3, "0.666666666666667"},
        // Plain notation from 1E-04 to 15 digits before the point, as Automation writes them.
        {0.0001, "0.0001"}, {0.00001, "1E-05"}, {123456789012345.0, "123456789012345"}, {1e15, "1E+15"},
        {-1.25e-9, "-1.25E-09"}};
    for (const auto& c : numbers) EXPECT_EQ(Variant(c.in).toText(), c.out) << c.in;
    EXPECT_EQ(Variant(-0.0).toText(), "0") << "once written as -0";
    EXPECT_EQ(Variant(qor::automation::Date::fromParts(2026, 12, 20, 14, 30)).toText(), "2026-12-20 14:30:00");
    EXPECT_EQ(Variant().toText(), "");
    // A year before 1000 once lost its leading zero, and the text no longer read as a date.
    const Variant early(qor::automation::Date::fromParts(804, 11, 6));
    EXPECT_EQ(early.toText(), "0804-11-06");
    EXPECT_EQ(Variant(early.toText()).toDate(), early.toDate());
}

TEST(Variant, BooleansAreMinusOneAndZero) {
    EXPECT_EQ(Variant(true).toLong(), -1);
    EXPECT_TRUE(Variant(-1).toBoolean());
    EXPECT_FALSE(Variant(0).toBoolean());
    EXPECT_TRUE(Variant("True").toBoolean());
}

TEST(CodePage, Windows1252RoundTrip) {
    EXPECT_EQ(qor::automation::ansiToUtf8("\x80\xB6\xE9"), "\u20AC\u00B6\u00E9");
    EXPECT_EQ(qor::automation::utf8ToAnsi("\u20AC\u00B6\u00E9x\u4E2D"), "\x80\xB6\xE9x?");
}
