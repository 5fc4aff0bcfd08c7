// The text backend on the Windows national language support: CompareStringEx
// with the locale's name, ignoring letter case but not accents (the strength
// the ICU backend sets), and LCMapStringEx for the case of a character.
#include <windows.h>

#include <string>

#include "database/engine/jet/TextBackend_p.h"

namespace qor::database::engine::jet::backend {

namespace {

struct Collator {
    std::wstring locale;  // "en-US"; empty for the invariant order
};

std::wstring wide(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// One character as UTF-16 (one unit, or a surrogate pair).
std::wstring unitsOf(char32_t c) {
    if (c < 0x10000) return std::wstring(1, static_cast<wchar_t>(c));
    const char32_t v = c - 0x10000;
    return {static_cast<wchar_t>(0xD800 + (v >> 10)), static_cast<wchar_t>(0xDC00 + (v & 0x3FF))};
}

char32_t mapped(char32_t c, DWORD flags) {
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    const std::wstring in = unitsOf(c);
    wchar_t out[4] = {};
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, in.data(), static_cast<int>(in.size()), out, 4, nullptr,
                                nullptr, 0);
    if (n == 1) return out[0];
    if (n == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF) {
        return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
    }
    // A character that changes into several (the German sharp s) keeps its form.
    return c;
}

}  // namespace

void* openCollator(const std::string& localeName) {
    auto* c = new Collator;
    std::wstring name = wide(localeName);
    for (auto& ch : name) {
        if (ch == L'_') ch = L'-';
    }
    if (!name.empty() && IsValidLocaleName(name.c_str())) c->locale = name;
    return c;
}

void closeCollator(void* collator) { delete static_cast<Collator*>(collator); }

int compare(void* collator, std::string_view a, std::string_view b, bool& ok) {
    const auto* c = static_cast<const Collator*>(collator);
    const std::wstring x = wide(a), y = wide(b);
    const int r = CompareStringEx(c->locale.empty() ? LOCALE_NAME_INVARIANT : c->locale.c_str(), NORM_IGNORECASE, x.data(),
                                  static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), nullptr, nullptr, 0);
    ok = r != 0;
    return r == CSTR_LESS_THAN ? -1 : (r == CSTR_GREATER_THAN ? 1 : 0);
}

char32_t foldCase(char32_t c) { return mapped(c, LCMAP_LOWERCASE); }
char32_t upper(char32_t c) { return mapped(c, LCMAP_UPPERCASE); }
char32_t lower(char32_t c) { return mapped(c, LCMAP_LOWERCASE); }
char32_t title(char32_t c) { return mapped(c, LCMAP_UPPERCASE); }

bool isAlphanumeric(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    const std::wstring in = unitsOf(c);
    WORD type[2] = {};
    if (!GetStringTypeW(CT_CTYPE1, in.data(), static_cast<int>(in.size()), type)) return false;
    return (type[0] & (C1_ALPHA | C1_DIGIT)) != 0;
}

}  // namespace qor::database::engine::jet::backend
