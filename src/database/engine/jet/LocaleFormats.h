#pragma once
// The user's regional formats as Format, the date functions and the reading of
// typed dates use them. Patterns are in Format's own pattern language (see
// Format.h), so that "Short Date" is simply Format with shortDate.
#include <array>
#include <string>

namespace qor::database::engine::jet {

struct LocaleFormats {
    std::string name = "en_US";
    std::string shortDate = "m/d/yyyy";
    std::string longDate = "dddd, mmmm d, yyyy";
    std::string longTime = "h:nn:ss AMPM";
    std::string am = "AM";
    std::string pm = "PM";
    std::array<std::string, 12> monthNames{"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 12> monthAbbreviations{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Sunday first.
    std::array<std::string, 7> dayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::array<std::string, 7> dayAbbreviations{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::string decimal = ".";
    std::string thousands = ",";
    std::string currencySymbol = "$";
    bool currencyFirst = true;   // "$1.00" rather than "1.00 €"
    bool currencySpaced = false; // a space between number and symbol
    int firstDayOfWeek = 1;      // 1 Sunday ... 7 Saturday
    int firstWeekOfYear = 1;     // 1 the week of 1 January, 2 four days, 3 a whole week
    bool dayFirst = false;       // the short date puts the day before the month

    // United States English, the formats a query's own literals are written in.
    static LocaleFormats usEnglish() { return {}; }
    // The formats the platform's locale data give for a locale name ("de_DE",
    // "en_GB"): ICU's, or on Windows the national language support's; the
    // short date always shows four digits of the year.
    static LocaleFormats fromLocaleData(const std::string& localeName);
};

// A date pattern in ICU's (CLDR) notation turned into Format's notation:
// "EEEE, d. MMMM y" -> "dddd\, d\. mmmm yyyy".
std::string formatPatternOfIcu(const std::string& icuPattern, bool fourDigitYear = false);

}  // namespace qor::database::engine::jet
