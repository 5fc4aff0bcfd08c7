// The user's formats from ICU's locale data.
#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <vector>

#include "database/engine/jet/LocaleFormats.h"

namespace qor::database::engine::jet {

namespace {

// Converts UTF-16 to UTF-8 in one pass. One UTF-16 unit needs at most three bytes (a surrogate
// pair needs four for two units), so length * 3 is enough and no second call is needed to measure.
// A failed conversion gives an empty string.
std::string utf8(const UChar* s, int32_t length) {
    std::string out(static_cast<std::size_t>(length) * 3 + 4, '\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, s, length, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(written));
    return out;
}

// Opens a formatter just to read its pattern. ICU takes the time style before the date style, and
// UDAT_NONE leaves that half out. A pattern longer than the buffer counts as a failure, and each
// failure gives an empty string, which fromLocaleData takes as a sign to keep the default.
std::string pattern(UDateFormatStyle time, UDateFormatStyle date, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* f = udat_open(time, date, locale, nullptr, 0, nullptr, 0, &status);
    if (U_FAILURE(status)) return {};
    UChar buffer[256];
    const int32_t n = udat_toPattern(f, false, buffer, 256, &status);
    udat_close(f);
    return U_SUCCESS(status) ? utf8(buffer, n) : std::string();
}

// Reads one name from a formatter that the caller opened and still has to close.
std::string symbol(UDateFormat* f, UDateFormatSymbolType type, int32_t index) {
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[128];
    const int32_t n = udat_getSymbols(f, type, index, buffer, 128, &status);
    return U_SUCCESS(status) ? utf8(buffer, n) : std::string();
}

std::string numberSymbol(UNumberFormat* f, UNumberFormatSymbol which) {
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[32];
    const int32_t n = unum_getSymbol(f, which, buffer, 32, &status);
    return U_SUCCESS(status) ? utf8(buffer, n) : std::string();
}

// An abbreviation as the day and month columns show it: without its full stop.
std::string withoutStop(std::string s) {
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The first character between two fields of a pattern: the separator it uses.
std::string separatorOf(const std::string& icu, const std::string& fallback) {
    // Letters mark a field; the first other character after one is the answer, with spaces and
    // quote marks passed over. "dd.MM.yy" gives "." and "h:mm:ss a" gives ":". A pattern without
    // such a character gives the fallback.
    bool inField = false;
    for (std::size_t i = 0; i < icu.size(); ++i) {
        const char c = icu[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            inField = true;
        } else if (inField && c != ' ' && c != '\'') {
            return std::string(1, c);
        }
    }
    return fallback;
}

}  // namespace

// Patterns, names, number symbols and week rules come from separate ICU objects. When one of these
// cannot be opened, the fields it would fill keep the values of a default LocaleFormats and the
// other groups are still read.
LocaleFormats LocaleFormats::fromLocaleData(const std::string& localeName) {
    LocaleFormats f;
    f.name = localeName;
    const char* loc = localeName.c_str();
    const std::string shortIcu = pattern(UDAT_NONE, UDAT_SHORT, loc);
    const std::string longIcu = pattern(UDAT_NONE, UDAT_FULL, loc);
    const std::string timeIcu = pattern(UDAT_MEDIUM, UDAT_NONE, loc);
    if (!shortIcu.empty()) {
        f.shortDate = formatPatternOfIcu(shortIcu, true);
        f.dateSeparator = separatorOf(shortIcu, "/");
        // ICU writes the month as M, or as L in its standalone form, so both are searched.
        // "dd/MM/y" has d at 0 and M at 3, so the day comes first; "M/d/yy" has them at 2 and 0,
        // so it does not.
        const auto d = shortIcu.find('d'), m = shortIcu.find_first_of("ML");
        f.dayFirst = d != std::string::npos && m != std::string::npos && d < m;
    }
    if (!longIcu.empty()) f.longDate = formatPatternOfIcu(longIcu);
    if (!timeIcu.empty()) {
        f.longTime = formatPatternOfIcu(timeIcu);
        f.timeSeparator = separatorOf(timeIcu, ":");
    }

    UErrorCode status = U_ZERO_ERROR;
    // The styles do not matter here, since only the names are read from this formatter and nothing
    // is formatted.
    UDateFormat* df = udat_open(UDAT_SHORT, UDAT_SHORT, loc, nullptr, 0, nullptr, 0, &status);
    if (U_SUCCESS(status)) {
        for (int i = 0; i < 12; ++i) {
            f.monthNames[static_cast<std::size_t>(i)] = symbol(df, UDAT_MONTHS, i);
            f.monthAbbreviations[static_cast<std::size_t>(i)] = withoutStop(symbol(df, UDAT_SHORT_MONTHS, i));
        }
        for (int i = 0; i < 7; ++i) {
            // ICU counts weekdays from 1 (Sunday).
            f.dayNames[static_cast<std::size_t>(i)] = symbol(df, UDAT_WEEKDAYS, i + 1);
            f.dayAbbreviations[static_cast<std::size_t>(i)] = withoutStop(symbol(df, UDAT_SHORT_WEEKDAYS, i + 1));
        }
        f.am = symbol(df, UDAT_AM_PMS, 0);
        f.pm = symbol(df, UDAT_AM_PMS, 1);
        udat_close(df);
    }

    // ICU functions return at once when handed a status that already holds a failure, so it is
    // cleared before each new open. Otherwise a failed date formatter would also cost the number
    // symbols.
    status = U_ZERO_ERROR;
    // The currency style is needed because its pattern contains the currency sign, whose place is
    // examined below.
    UNumberFormat* nf = unum_open(UNUM_CURRENCY, nullptr, 0, loc, nullptr, &status);
    if (U_SUCCESS(status)) {
        f.decimal = numberSymbol(nf, UNUM_DECIMAL_SEPARATOR_SYMBOL);
        f.thousands = numberSymbol(nf, UNUM_GROUPING_SEPARATOR_SYMBOL);
        f.currencySymbol = numberSymbol(nf, UNUM_CURRENCY_SYMBOL);
        UChar buffer[64];
        const int32_t n = unum_toPattern(nf, false, buffer, 64, &status);
        if (U_SUCCESS(status) && n > 0) {
            // "¤#,##0.00" or "#,##0.00 ¤" (with a no-break space).
            std::vector<UChar> p(buffer, buffer + n);
            // The pattern holds the generic currency sign U+00A4, not the locale's own symbol, so
            // one search works for each locale.
            const UChar sign = 0x00A4;
            std::size_t at = 0;
            while (at < p.size() && p[at] != sign) ++at;
            // In "¤#,##0.00" the sign is at 0, so it comes first. In "#,##0.00 ¤" it is at 9 of 10
            // characters, past the middle, so it comes last. The middle test also accepts a sign
            // that follows a short prefix. If the sign is missing, at equals the size and the
            // result is false.
            f.currencyFirst = at < p.size() && (at == 0 || p[at - 1] == ';' || at < p.size() / 2);
            // The tests on at come first because they keep p[at - 1] and p[at + 1] inside the
            // pattern.
            const bool spaceBefore = at > 0 && at < p.size() && (p[at - 1] == ' ' || p[at - 1] == 0x00A0);
            const bool spaceAfter = at + 1 < p.size() && (p[at + 1] == ' ' || p[at + 1] == 0x00A0);
            f.currencySpaced = spaceBefore || spaceAfter;
        }
        unum_close(nf);
    }

    status = U_ZERO_ERROR;
    UCalendar* cal = ucal_open(nullptr, 0, loc, UCAL_GREGORIAN, &status);
    if (U_SUCCESS(status)) {
        // ICU counts 1 for Sunday to 7 for Saturday, so the value is stored without conversion.
        f.firstDayOfWeek = ucal_getAttribute(cal, UCAL_FIRST_DAY_OF_WEEK);
        const int minimal = ucal_getAttribute(cal, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK);
        // ICU tells how many days of the new year the first week must have: 7 means a whole week
        // and becomes 3, 4 to 6 become 2, and less becomes 1, the week that holds 1 January.
        f.firstWeekOfYear = minimal >= 7 ? 3 : (minimal >= 4 ? 2 : 1);
        ucal_close(cal);
    }
    return f;
}

}  // namespace qor::database::engine::jet
