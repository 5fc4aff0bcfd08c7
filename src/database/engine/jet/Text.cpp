#include "database/engine/jet/Text.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

#include "automation/Ascii.h"
#include "database/engine/SqliteApi_p.h"

namespace qor::database::engine::jet {

TextCollator::TextCollator(const std::string& localeName) : locale_(localeName) {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(localeName.c_str(), &status);
    if (U_FAILURE(status)) {
        if (collator_) ucol_close(collator_);
        collator_ = nullptr;
        return;
    }
    // Secondary: accents count, letter case does not.
    ucol_setStrength(collator_, UCOL_SECONDARY);
}

std::shared_ptr<TextCollator> TextCollator::asciiOnly() {
    // The locale's name stays empty: no locale's rules apply.
    return std::shared_ptr<TextCollator>(new TextCollator());
}

TextCollator::~TextCollator() {
    if (collator_) ucol_close(collator_);
}

int TextCollator::compare(std::string_view a, std::string_view b) const {
    if (!collator_) return automation::ascii::compareNoCase(a, b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) return automation::ascii::compareNoCase(a, b);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int TextCollator::compare(char32_t a, char32_t b) const {
    std::string x, y;
    appendChar(x, a);
    appendChar(y, b);
    return compare(x, y);
}

namespace {

int collate(void* self, int la, const void* a, int lb, const void* b) {
    const auto* collator = static_cast<const std::shared_ptr<const TextCollator>*>(self);
    return (*collator)->compare(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                                std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

void release(void* self) { delete static_cast<std::shared_ptr<const TextCollator>*>(self); }

}  // namespace

void registerCollation(sqlite3* db, std::shared_ptr<const TextCollator> collator) {
    auto* holder = new std::shared_ptr<const TextCollator>(std::move(collator));
    // SQLite calls release on failure too.
    sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, holder, collate, release);
}

char32_t nextChar(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int32_t at = static_cast<int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), at, static_cast<int32_t>(s.size()), c);
    if (c < 0) {
        i += 1;
        return lead;
    }
    i = static_cast<std::size_t>(at);
    return static_cast<char32_t>(c);
}

void appendChar(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) nextChar(s, i);
    return n;
}

std::size_t byteOffset(std::string_view s, std::size_t charIndex) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < charIndex && i < s.size(); ++n) nextChar(s, i);
    return i;
}

char32_t foldCase(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(automation::ascii::toLower(static_cast<char>(c)));
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

namespace {

template <class F>
std::string mapChars(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) appendChar(out, f(nextChar(s, i)));
    return out;
}

}  // namespace

std::string upperText(std::string_view s) {
    return mapChars(s, [](char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); });
}

std::string lowerText(std::string_view s) {
    return mapChars(s, [](char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); });
}

std::string properText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool wordStart = true;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<UChar32>(nextChar(s, i));
        const bool letter = u_isalnum(c) || c == '\'';
        appendChar(out, static_cast<char32_t>(letter && wordStart ? u_totitle(c) : u_tolower(c)));
        wordStart = !letter;
    }
    return out;
}

}  // namespace qor::database::engine::jet
