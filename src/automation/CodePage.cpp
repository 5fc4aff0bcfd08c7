/*
 * Converts between Windows-1252 bytes and UTF-8 through one table, kHigh, which covers only
 * 0x80..0x9F; ASCII and 0xA0..0xFF have the same number as byte and as code point and bypass it.
 * ansiToUtf8 indexes the table by byte, while utf8ToAnsi decodes a character with nextUtf8 and
 * searches the table for it.
 */
#include "automation/CodePage.h"

#include <cstdint>

#include "automation/Utf8.h"

namespace qor::automation {
namespace {

// 0x80..0x9F of Windows-1252; the five bytes it leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};


// Decodes one character; malformed input yields U+FFFD and consumes one byte.
char32_t nextUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Checks the bound before reading, so a sequence cut off by the end of the text counts as
    // malformed.
    auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b0 < 0x80) { ++i; return b0; }
    if ((b0 & 0xE0) == 0xC0 && cont(1)) { char32_t c = ((b0 & 0x1F) << 6) | at(1); i += 2; return c; }
    if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) { char32_t c = ((b0 & 0x0F) << 12) | (at(1) << 6) | at(2); i += 3; return c; }
    if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        char32_t c = ((b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        i += 4;
        return c;
    }
    ++i;
    return 0xFFFD;
}

}  // namespace

std::string ansiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0) appendUtf8(out, kHigh[b - 0x80]);
        else appendUtf8(out, b);
    }
    return out;
}

std::string utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextUtf8(utf8, i);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char byte = '?';
        // The index found gives the byte: U+20AC is entry 0, so 0x80. U+FFFD has no entry and
        // stays '?'.
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == c) byte = static_cast<char>(0x80 + k);
        out += byte;
    }
    return out;
}

}  // namespace qor::automation
