#pragma once
// Small helpers on ASCII text, the same whatever locale the process runs in (a
// widget host takes its locale from the user): letter case, blanks, hex digits
// and two-digit numbers. Bytes outside ASCII are left as they are and compare
// exactly.
#include <string>
#include <string_view>

namespace qor::automation::ascii {

// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// s without the spaces at either end.
std::string_view trim(std::string_view s);
std::string upper(std::string_view s);

bool equalsNoCase(std::string_view a, std::string_view b);
// Negative, zero or positive as a sorts before, with or after b, letters folded to lower case.
int compareNoCase(std::string_view a, std::string_view b);

// The value of a hexadecimal digit, -1 for any other character.
constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "07" for 7; a negative value or one above 99 in full, as printf's %02d writes it.
std::string twoDigits(int value);

}  // namespace qor::automation::ascii
