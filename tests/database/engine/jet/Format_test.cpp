/*
 * Checks how numbers, dates and texts are rendered through a format. The helpers number and text
 * wrap a value in a FormatInput and pass it to formatValue with the United States formats unless a
 * test gives others, so a table row needs just a value, a format and the expected text. Most date
 * checks share one fixed moment, sunday(). The last tests cover locale data, the reading of
 * numbers in a user's notation, and the translation of ICU patterns into the format language that
 * the other tests exercise.
 */
#include "database/engine/jet/Format.h"

#include <gtest/gtest.h>

#include "automation/Date.h"

namespace qor::database::engine::jet {
namespace {

struct Case {
    const char* format;
    const char* expected;
};

// A missing result is shown as "<Null>", which keeps it apart from an empty text, the proper
// result of formatting 0 with "#".
std::string number(double v, const char* format, const LocaleFormats& f = LocaleFormats::usEnglish()) {
    FormatInput in{FormatInput::Kind::Number, v, {}};
    return formatValue(in, format, f, 1, 1).value_or("<Null>");
}

// The input is of the text kind even when it looks like a number or a date; whether it is read as
// one is left to formatValue and the format.
std::string text(const char* v, const char* format, const LocaleFormats& f = LocaleFormats::usEnglish()) {
    FormatInput in{FormatInput::Kind::Text, 0, v};
    return formatValue(in, format, f, 1, 1).value_or("<Null>");
}

// Sunday 20 December 2026, 15:04:05 (a function: the date's own constants are
// not ready while other files' globals are built).
double sunday() { return automation::Date::fromParts(2026, 12, 20, 15, 4, 5).serial(); }

TEST(Format, NamedDateFormats) {
    const Case cases[] = {
        {"General Date", "12/20/2026 3:04:05 PM"}, {"Long Date", "Sunday, December 20, 2026"},
        {"Medium Date", "20-Dec-26"},              {"Short Date", "12/20/2026"},
        {"Long Time", "3:04:05 PM"},               {"Medium Time", "03:04 PM"},
        {"Short Time", "15:04"},                   {"short date", "12/20/2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(number(sunday(), c.format), c.expected) << c.format;
    // General Date leaves out the part that carries nothing: at midnight there is no time, and on
    // day 0, 30 December 1899, there is no date.
    EXPECT_EQ(number(automation::Date::fromParts(2026, 12, 20).serial(), "General Date"), "12/20/2026");
    EXPECT_EQ(number(automation::Date::fromParts(1899, 12, 30, 9, 5).serial(), "General Date"), "9:05:00 AM");
}

TEST(Format, DatePatterns) {
    // The numeric parts follow from the date. 20 December is day 334 + 20 = 354 of 2026. As a
    // Sunday it is day 1 of its week. 1 January 2026 is a Thursday, so week 2 starts on Sunday 4
    // January, and 350 days later 20 December starts week 52.
    const Case cases[] = {
        {"yyyy", "2026"},
        {"yy", "26"},
        {"yyyy-mm-dd", "2026-12-20"},
        {"d/m/yyyy", "20/12/2026"},
        {"dd.mm.yy", "20.12.26"},
        {"ddd d mmm yyyy", "Sun 20 Dec 2026"},
        {"dddd, mmmm d", "Sunday, December 20"},
        {"hh:nn:ss", "15:04:05"},
        {"h:nn AM/PM", "3:04 PM"},
        {"h:nn am/pm", "3:04 pm"},
        {"h:nn a/p", "3:04 p"},
        {"hh:mm", "15:04"},             // m right after an hour is the minute
        {"mm/dd", "12/20"},
        {"q", "4"},
        {"y", "354"},
        {"w", "1"},
        {"ww", "52"},
        {"ddddd", "12/20/2026"},
        {"dddddd", "Sunday, December 20, 2026"},
        {"ttttt", "3:04:05 PM"},
        {"c", "12/20/2026 3:04:05 PM"},
        {"\"Day\" d", "Day 20"},
        {"\\d d", "d 20"},
    };
    for (const auto& c : cases) EXPECT_EQ(number(sunday(), c.format), c.expected) << c.format;
    // Characters that are no part of a pattern stand for themselves, in a
    // pattern of any length: each run of them is read once, not once for
    // each of its characters.
    const std::string run(200000, '\xff'), dashes(200000, '-');
    // The mm after the long run must still be the month, 12, since no hour stands before it.
    EXPECT_EQ(number(sunday(), ("yyyy" + run + "mm").c_str()), "2026" + run + "12");
    EXPECT_EQ(number(sunday(), (dashes + "cc").c_str()), dashes + number(sunday(), "c"));
    // A text that reads as a date is formatted as one.
    EXPECT_EQ(text("2026-12-20", "dddd"), "Sunday");
    // A text that cannot be read as a date comes back unchanged instead of raising an error.
    EXPECT_EQ(text("not a date", "yyyy"), "not a date");
}

TEST(Format, NumberFormats) {
    struct N {
        double value;
        const char* format;
        const char* expected;
    };
    // Sections split by semicolons serve positive, negative and zero values, so -5 with "0;(0)"
    // loses its sign to the brackets. Rounding can carry into the exponent: 9.99 with one decimal
    // becomes 10.0 and is written 1.0E+01. A negative value that rounds to zero drops its sign, as
    // -0.001 does with "0.00". "#" omits a zero digit but the decimal point stays, so 5 with
    // "#.##" gives "5.".
    const N cases[] = {
        {1234.5, "General Number", "1234.5"},
        {1234.5, "Currency", "$1,234.50"},
        {-1234.5, "Currency", "-$1,234.50"},
        {1234.5, "Fixed", "1234.50"},
        {0.5, "Fixed", "0.50"},
        {1234.5, "Standard", "1,234.50"},
        {0.256, "Percent", "25.60%"},
        {1234.5, "Scientific", "1.23E+03"},
        {0.00012, "Scientific", "1.20E-04"},
        {5, "Yes/No", "Yes"},
        {0, "Yes/No", "No"},
        {-1, "True/False", "True"},
        {0, "On/Off", "Off"},
        {5, "0.00", "5.00"},
        {2.5, "0", "3"},               // half away from zero, as the format rounds
        {0.125, "0.00", "0.13"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {5, "#.##", "5."},
        {0, "#", ""},
        {0, "0", "0"},
        {-5, "0;(0)", "(5)"},
        {0, "0;(0);\"zero\"", "zero"},
        {42, "000", "042"},
        {5551234, "000-0000", "555-1234"},
        {1234567, "#,##0,", "1,235"},  // a comma at the end divides by a thousand
        {0.5, "0%", "50%"},
        {12345, "0.0E+00", "1.2E+04"},
        {9.99, "0.0E+00", "1.0E+01"},
        {0.05, "0.0E-0", "5.0E-2"},
        {-0.001, "0.00", "0.00"},
        {7, "\"No. \"0", "No. 7"},
    };
    for (const auto& c : cases) EXPECT_EQ(number(c.value, c.format), c.expected) << c.value << " " << c.format;
    FormatInput null{FormatInput::Kind::Null, 0, {}};
    // Null yields no value at all unless the format has a fourth section, whose text then stands
    // for it.
    EXPECT_FALSE(formatValue(null, "0.00", LocaleFormats::usEnglish(), 1, 1).has_value());
    EXPECT_EQ(formatValue(null, "0;-0;0;\"none\"", LocaleFormats::usEnglish(), 1, 1).value_or("<Null>"), "none");
    // A text that reads as a number is formatted like one.
    EXPECT_EQ(text("12.5", "0.00"), "12.50");
}

TEST(Format, TextFormats) {
    EXPECT_EQ(text("Arsenal", ">"), "ARSENAL");
    EXPECT_EQ(text("Arsenal", "<"), "arsenal");
    // Each @ is a place filled from the right, with a blank where no character is left; a leading
    // ! fills from the left instead, and & leaves out the blank. Text longer than its places is
    // kept whole.
    EXPECT_EQ(text("abc", "@@@@@"), "  abc");
    EXPECT_EQ(text("abc", "!@@@@@"), "abc  ");
    EXPECT_EQ(text("abc", "&&&&&"), "abc");
    EXPECT_EQ(text("5551234", "@@@-@@@@"), "555-1234");
    EXPECT_EQ(text("abcdef", "@@@"), "abcdef");
}

TEST(Format, TheUsersFormats) {
    // The locale supplies names, order, separators and the 24-hour clock, while the format names
    // stay in English.
    const LocaleFormats de = LocaleFormats::fromLocaleData("de_DE");
    EXPECT_EQ(number(sunday(), "Short Date", de), "20.12.2026");
    EXPECT_EQ(number(sunday(), "Long Date", de), "Sonntag, 20. Dezember 2026");
    EXPECT_EQ(number(sunday(), "Long Time", de), "15:04:05");
    EXPECT_EQ(number(sunday(), "General Date", de), "20.12.2026 15:04:05");
    EXPECT_EQ(number(sunday(), "ddd d mmm", de), "So 20 Dez");
    EXPECT_EQ(number(sunday(), "d/m/yy", de), "20.12.26");  // '/' is the user's date separator
    EXPECT_EQ(number(1234.5, "Standard", de), "1.234,50");
    // The two escaped bytes are the UTF-8 form of a no-break space, which stands between the
    // amount and the currency sign.
    EXPECT_EQ(number(1234.5, "Currency", de), "1.234,50\xC2\xA0€");
    EXPECT_EQ(number(1.5, "General Number", de), "1,5");
    // Day 2 is Monday, counting from Sunday as 1. First week 2 means the first week with at least
    // four days in the new year.
    EXPECT_EQ(de.firstDayOfWeek, 2);
    EXPECT_EQ(de.firstWeekOfYear, 2);
    EXPECT_TRUE(de.dayFirst);

    const LocaleFormats gb = LocaleFormats::fromLocaleData("en_GB");
    EXPECT_EQ(number(sunday(), "Short Date", gb), "20/12/2026");
    EXPECT_EQ(number(1234.5, "Currency", gb), "£1,234.50");

    // In German notation the point groups thousands and the comma marks decimals, so "1.234,5" is
    // 1234.5. The fallback of -1 shows up as a mismatch if nothing could be read.
    EXPECT_EQ(readNumber("1.234,5", de).value_or(-1), 1234.5);
    EXPECT_EQ(readNumber("1,5", de).value_or(-1), 1.5);
    EXPECT_EQ(readNumber("1.5", LocaleFormats::usEnglish()).value_or(-1), 1.5);
    EXPECT_FALSE(readNumber("abc", de).has_value());
    EXPECT_EQ(readNumber("&HFF", de).value_or(-1), 255);
    // Four hexadecimal digits are read as a signed 16-bit number, so FFFF is -1. The fallback is 0
    // here because -1 is the expected value.
    EXPECT_EQ(readNumber("&HFFFF", de).value_or(0), -1);
}

TEST(Format, IcuPatternsBecomeFormatPatterns) {
    // Literal characters are escaped with a backslash, so that a point, slash or colon already
    // chosen by the locale is not taken for a separator placeholder and replaced again. A single y
    // becomes the four-digit year.
    EXPECT_EQ(formatPatternOfIcu("EEEE, d. MMMM y"), "dddd\\, d\\. mmmm yyyy");
    // With the second argument true, a two-digit year is widened to four digits.
    EXPECT_EQ(formatPatternOfIcu("M/d/yy", true), "m\\/d\\/yyyy");
    // ICU tells minutes from months by letter case; the format language uses n for minutes, so mm
    // turns into nn here and MMMM above into mmmm.
    EXPECT_EQ(formatPatternOfIcu("h:mm:ss a"), "h\\:nn\\:ss AMPM");
    // Quoted text loses its quotes and each letter is escaped instead, or the h in Uhr would be
    // read as an hour. The era letter G, tested below, is dropped together with the blank before
    // it.
    EXPECT_EQ(formatPatternOfIcu("HH 'Uhr' mm"), "hh \\U\\h\\r nn");
    EXPECT_EQ(formatPatternOfIcu("d MMM y G"), "d mmm yyyy");
}

}  // namespace
}  // namespace qor::database::engine::jet
