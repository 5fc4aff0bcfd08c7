// The ASCII helpers: letters folded and blanks trimmed only within ASCII.
#include "automation/Ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::automation::ascii {
namespace {

TEST(Ascii, CaseAndBlanksTouchOnlyAscii) {
    EXPECT_EQ(trim(" \t\r\n\v\fa b\n"), "a b");
    EXPECT_EQ(trim("\xA0x\xA0"), "\xA0x\xA0") << "a byte outside ASCII is no blank";
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("   "), "");
    // In UTF-8 ü and ß are bytes of 0x80 and above, so folding byte by byte leaves them whole.
    EXPECT_EQ(upper("Grüße, abc"), "GRüßE, ABC");

    const struct {
        const char* a;
        const char* b;
        bool equal;
        int order;  // sign of compareNoCase(a, b)
    } cases[] = {
        {"Testing", "TESTING", true, 0},
        {"pwd=", "PWD=", true, 0},
        {"a", "b", false, -1},
        {"B", "a", false, 1},
        {"ab", "ABC", false, -1},
        {"\xC9t\xE9", "\xE9t\xC9", false, -1},  // accented letters compare exactly
        {"", "", true, 0},
        {"[", "{", false, -1},                  // no folding outside the letters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equalsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        const int got = compareNoCase(c.a, c.b);
        // Only the sign is compared, so compareNoCase may return any positive or negative number.
        EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " / " << c.b;
    }
}

TEST(Ascii, HexDigitsAndTwoDigitNumbers) {
    // Lower case stands at 10 to 15 and upper case at 16 to 21, hence the 6 taken off below: 'A'
    // at 16 is 10, 'F' at 21 is 15.
    const std::string digits = "0123456789abcdefABCDEF";
    for (std::size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(hexValue(digits[i]), i < 16 ? static_cast<int>(i) : static_cast<int>(i) - 6) << digits[i];
    // '\xB0' is '0' with the top bit set and is negative where char is signed; it must neither
    // pass for a digit nor index a table.
    for (char c : {'g', 'G', ' ', '-', 'x', '\0', '\xB0'}) EXPECT_EQ(hexValue(c), -1) << int(c);

    EXPECT_EQ(twoDigits(0), "00");
    EXPECT_EQ(twoDigits(7), "07");
    EXPECT_EQ(twoDigits(12), "12");
    // Two digits are a minimum: nothing is cut off.
    EXPECT_EQ(twoDigits(123), "123");
    EXPECT_EQ(twoDigits(-5), "-5");
}

}  // namespace
}  // namespace qor::automation::ascii
