/*
 * Learns how a locale writes dates and times by letting it write known ones and taking the results
 * apart, then lays what it learned over the formats known for the locale's name. A sample text is
 * split into runs, and a date's runs become a pattern. formatsOf keeps the value it already has
 * where a sample cannot be read. contextOf joins these formats with a "now" that reads the clock
 * when it is called.
 */
#include "database/engine/jet/PlatformContext.h"

#include <vector>

#include "automation/Ascii.h"
#include "database/engine/jet/Types.h"

namespace qor::database::engine::jet {

namespace {

struct Run {
    enum Kind { Digits, Letters, Other } kind;
    std::string text;
};

// Splits "22.11.2033" into "22", ".", "11", ".", "2033": neighbouring digits or letters join,
// while another character is a run of its own. Empty text gives no runs.
std::vector<Run> runs(const std::string& s) {
    std::vector<Run> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes from 0x80 up count as letters, so a month name with accented UTF-8 letters stays
        // one run; c | 0x20 folds ASCII capitals.
        const Run::Kind kind = (c >= '0' && c <= '9') ? Run::Digits
                               : ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80 ? Run::Letters
                                                                                        : Run::Other;
        if (!out.empty() && out.back().kind == kind && kind != Run::Other) {
            out.back().text += s[i];
        } else {
            out.push_back({kind, std::string(1, s[i])});
        }
    }
    return out;
}

std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != ' ') out += '\\';
        out += c;
    }
    return out;
}

// The pattern of a locale's short date, read from two dates it writes: one
// whose fields all differ (22 November 2033) and one whose month and day have
// a single digit (2 January 2033), which shows whether they are padded.
std::string shortDatePattern(const platform::Locale& locale, const LocaleFormats& names) {
    const auto a = runs(locale.formatShortDate(2033, 11, 22));
    const auto b = runs(locale.formatShortDate(2033, 1, 2));
    // b is read at a's indexes below, so both texts must split into the same number of runs.
    if (a.empty() || a.size() != b.size()) return {};
    std::string out;
    bool year = false, month = false, day = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string& t = a[i].text;
        switch (a[i].kind) {
        case Run::Digits:
            if (t == "2033" || t == "33") {
                out += t.size() == 4 ? "yyyy" : "yy";
                year = true;
            } else if (t == "11") {
                // The second date shows the padding: "01" gives "mm" and "1" gives "m".
                out += b[i].text.size() == 2 ? "mm" : "m";
                month = true;
            } else if (t == "22") {
                out += b[i].text.size() == 2 ? "dd" : "d";
                day = true;
            } else {
                // A number that is none of the fields asked for leaves no pattern, and formatsOf
                // keeps its own.
                return {};
            }
            break;
        case Run::Letters:
            if (automation::ascii::equalsNoCase(t, names.monthAbbreviations[10])) {
                out += "mmm";
                month = true;
            } else if (automation::ascii::equalsNoCase(t, names.monthNames[10])) {
                out += "mmmm";
                month = true;
            } else {
                out += escaped(t);
            }
            break;
        case Run::Other: out += escaped(t); break;
        }
    }
    return year && month && day ? out : std::string();
}

}  // namespace

LocaleFormats formatsOf(const platform::Locale& locale) {
    LocaleFormats f = LocaleFormats::fromLocaleData(locale.name());
    if (const std::string pattern = shortDatePattern(locale, f); !pattern.empty()) {
        f.shortDate = pattern;
        const auto d = pattern.find('d'), m = pattern.find('m');
        f.dayFirst = d != std::string::npos && m != std::string::npos && d < m;
    }
    // The separator between hours and minutes, as the locale writes a time.
    const auto time = runs(locale.formatTime24(13, 45));
    // "13:45" gives three runs with ":" in the middle; another shape leaves the separator as it
    // was.
    if (time.size() == 3 && time[1].kind == Run::Other) f.timeSeparator = time[1].text;
    return f;
}

std::shared_ptr<const Context> contextOf(const platform::Clock& clock, const platform::TimeZone& zone,
                                         const platform::Locale& locale) {
    auto c = std::make_shared<Context>();
    c->formats = formatsOf(locale);
    // The offset is looked up for the moment being read, so a long-lived context follows a change
    // to summer time.
    c->now = [&clock, &zone] {
        const automation::Date utc = clock.utcNow();
        return utc.addSeconds(zone.offsetAt(utc).offsetSeconds);
    };
    return c;
}

}  // namespace qor::database::engine::jet
