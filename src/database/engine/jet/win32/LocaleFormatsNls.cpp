// The user's formats from the Windows national language support. The short
// date comes from the Locale seam in the end (PlatformContext.cpp); what is
// read here are the names, the separators and the week rules.
#include <windows.h>

#include "database/engine/jet/LocaleFormats.h"

namespace qor::database::engine::jet {

namespace {

std::string info(const std::wstring& locale, LCTYPE type) {
    wchar_t buffer[128] = {};
    const int n = GetLocaleInfoEx(locale.c_str(), type, buffer, 128);
    if (n <= 1) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, n - 1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer, n - 1, out.data(), bytes, nullptr, nullptr);
    return out;
}

int number(const std::wstring& locale, LCTYPE type, int fallback) {
    DWORD value = 0;
    if (GetLocaleInfoEx(locale.c_str(), type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value),
                        sizeof value / sizeof(wchar_t)) == 0) {
        return fallback;
    }
    return static_cast<int>(value);
}

void set(std::string& target, std::string value) {
    if (!value.empty()) target = std::move(value);
}

}  // namespace

LocaleFormats LocaleFormats::fromLocaleData(const std::string& localeName) {
    LocaleFormats f;
    f.name = localeName;
    std::wstring locale(localeName.begin(), localeName.end());
    for (auto& c : locale) {
        if (c == L'_') c = L'-';
    }
    if (locale.empty() || !IsValidLocaleName(locale.c_str())) return f;
    for (int i = 0; i < 12; ++i) {
        set(f.monthNames[static_cast<std::size_t>(i)], info(locale, static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + i)));
        std::string abbreviation = info(locale, static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + i));
        if (!abbreviation.empty() && abbreviation.back() == '.') abbreviation.pop_back();
        set(f.monthAbbreviations[static_cast<std::size_t>(i)], abbreviation);
    }
    for (int i = 0; i < 7; ++i) {
        // Windows counts the names from Monday; the formats from Sunday.
        const auto day = static_cast<std::size_t>((i + 1) % 7);
        set(f.dayNames[day], info(locale, static_cast<LCTYPE>(LOCALE_SDAYNAME1 + i)));
        std::string abbreviation = info(locale, static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + i));
        if (!abbreviation.empty() && abbreviation.back() == '.') abbreviation.pop_back();
        set(f.dayAbbreviations[day], abbreviation);
    }
    set(f.am, info(locale, LOCALE_S1159));
    set(f.pm, info(locale, LOCALE_S2359));
    set(f.decimal, info(locale, LOCALE_SDECIMAL));
    set(f.thousands, info(locale, LOCALE_STHOUSAND));
    set(f.currencySymbol, info(locale, LOCALE_SCURRENCY));
    set(f.dateSeparator, info(locale, LOCALE_SDATE));
    set(f.timeSeparator, info(locale, LOCALE_STIME));
    // 0 the symbol first, 1 after, 2 first with a space, 3 after with a space.
    const int currency = number(locale, LOCALE_ICURRENCY, 0);
    f.currencyFirst = currency == 0 || currency == 2;
    f.currencySpaced = currency >= 2;
    // 0 Monday ... 6 Sunday; the formats count 1 Sunday ... 7 Saturday.
    f.firstDayOfWeek = (number(locale, LOCALE_IFIRSTDAYOFWEEK, 6) + 1) % 7 + 1;
    // 0 the week of 1 January, 1 the first whole week, 2 the first of four days.
    const int week = number(locale, LOCALE_IFIRSTWEEKOFYEAR, 0);
    f.firstWeekOfYear = week == 1 ? 3 : (week == 2 ? 2 : 1);
    const std::string shortDate = info(locale, LOCALE_SSHORTDATE);
    if (!shortDate.empty()) {
        f.shortDate = formatPatternOfIcu(shortDate, true);
        const auto d = shortDate.find('d'), m = shortDate.find('M');
        f.dayFirst = d != std::string::npos && m != std::string::npos && d < m;
    }
    return f;
}

}  // namespace qor::database::engine::jet
