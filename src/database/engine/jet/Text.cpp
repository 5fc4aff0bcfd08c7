/*
 * Compares and changes text by character rather than by byte. Reading goes through nextChar, which
 * counting, offsets and the case changes share, so they agree on what one character is. Comparison
 * goes to the platform's collator and falls back to ASCII rules without one, and registerCollation
 * offers the same comparison to SQLite. ASCII letters are mostly folded here, other characters by
 * the backend.
 */
#include "database/engine/jet/Text.h"

#include <algorithm>
#include <cstring>

#include "automation/Ascii.h"
#include "automation/Utf8.h"
#include "database/engine/SqliteApi_p.h"
#include "database/engine/jet/TextBackend_p.h"

namespace qor::database::engine::jet {

TextCollator::TextCollator(const std::string& localeName)
    : collator_(backend::openCollator(localeName)), locale_(localeName) {}

std::shared_ptr<TextCollator> TextCollator::asciiOnly() {
    // The locale's name stays empty: no locale's rules apply.
    return std::shared_ptr<TextCollator>(new TextCollator());
}

TextCollator::~TextCollator() {
    if (collator_) backend::closeCollator(collator_);
}

// Falls back to the ASCII order both when there is no collator and when the platform reports that
// it could not compare, so an answer comes back in either case.
int TextCollator::compare(std::string_view a, std::string_view b) const {
    if (!collator_) return automation::ascii::compareNoCase(a, b);
    bool ok = false;
    const int r = backend::compare(collator_, a, b, ok);
    return ok ? r : automation::ascii::compareNoCase(a, b);
}

int TextCollator::compare(char32_t a, char32_t b) const {
    std::string x, y;
    automation::appendUtf8(x, a);
    automation::appendUtf8(y, b);
    return compare(x, y);
}

namespace {

// self is the holder made by registerCollation. SQLite gives lengths and no terminating zero,
// hence the views.
int collate(void* self, int la, const void* a, int lb, const void* b) {
    const auto* collator = static_cast<const std::shared_ptr<const TextCollator>*>(self);
    return (*collator)->compare(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                                std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

void release(void* self) { delete static_cast<std::shared_ptr<const TextCollator>*>(self); }

}  // namespace

// The holder on the heap is the connection's own share of the collator; release deletes it and so
// drops that share.
void registerCollation(sqlite3* db, std::shared_ptr<const TextCollator> collator) {
    auto* holder = new std::shared_ptr<const TextCollator>(std::move(collator));
    // SQLite calls release on failure too.
    sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, holder, collate, release);
}

// i must be below s.size(). It moves by at least one byte, so loops over damaged text still end.
char32_t nextChar(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // A well-formed sequence only (no overlong form, surrogate or value past
    // U+10FFFF); anything else is the one byte's value.
    const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // A lead byte from 0x80 to 0xC1 has n 0: it is a continuation byte or could only begin an
    // overlong form.
    if (n == 0 || lead > 0xF4 || i + n > s.size()) {
        i += 1;
        return lead;
    }
    // Keeps the lead's payload bits. For "é", C3 A9, n is 2 and the mask 0x1F: 3, then 3 << 6 |
    // 0x29 gives 0xE9.
    char32_t c = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Only the lead is consumed, so the byte that broke the sequence is read afresh as a
        // possible start.
        if ((b & 0xC0) != 0x80) {
            i += 1;
            return lead;
        }
        c = (c << 6) | (b & 0x3F);
    }
    const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        i += 1;
        return lead;
    }
    i += n;
    return c;
}

std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) nextChar(s, i);
    return n;
}

// Walks from the start, so the cost grows with charIndex; an index past the end gives s.size().
std::size_t byteOffset(std::string_view s, std::size_t charIndex) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < charIndex && i < s.size(); ++n) nextChar(s, i);
    return i;
}

char32_t foldCase(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(automation::ascii::toLower(static_cast<char>(c)));
    return backend::foldCase(c);
}

namespace {

// Applies f to each character. A stray byte comes out encoded as the character of its value, so
// the result can be longer than s.
template <class F>
std::string mapChars(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) automation::appendUtf8(out, f(nextChar(s, i)));
    return out;
}

}  // namespace

std::string upperText(std::string_view s) {
    return mapChars(s, [](char32_t c) { return c < 0x80 ? static_cast<char32_t>(automation::ascii::toUpper(static_cast<char>(c))) : backend::upper(c); });
}

std::string lowerText(std::string_view s) {
    return mapChars(s, [](char32_t c) { return c < 0x80 ? static_cast<char32_t>(automation::ascii::toLower(static_cast<char>(c))) : backend::lower(c); });
}

// An apostrophe counts as part of the word, so "o'neil" becomes "O'neil" and not "O'Neil".
std::string properText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool wordStart = true;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = nextChar(s, i);
        const bool letter = backend::isAlphanumeric(c) || c == '\'';
        automation::appendUtf8(out, letter && wordStart ? backend::title(c) : backend::lower(c));
        wordStart = !letter;
    }
    return out;
}

}  // namespace qor::database::engine::jet
