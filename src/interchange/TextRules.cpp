/*
 * Brings loosely written names and summaries into forms that can be split and compared. Most of it
 * rests on collapseSpaces: splitSummary runs it on the whole summary and again on the pieces, and
 * matchingForm runs it before case folding, so derivedKey ignores spacing and letter case. No
 * state is kept between calls.
 */
#include "interchange/TextRules.h"

#include <QString>

#include "automation/Ascii.h"

namespace qor::interchange {

namespace {

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

std::string collapseSpaces(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (automation::ascii::isSpace(c)) {
            // A run of white space is only noted here and written as one blank before the next
            // character, so leading and trailing runs leave nothing.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::size_t contentStart(const std::string& bytes) {
    std::size_t i = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (i < bytes.size() && automation::ascii::isSpace(bytes[i])) ++i;
    return i;
}

std::string matchingForm(const std::string& name) {
    return QString::fromStdString(collapseSpaces(name)).toCaseFolded().toStdString();
}

std::string derivedKey(const std::string& competition, const std::string& round, const std::string& home,
                       const std::string& away) {
    // A unit separator cannot occur in a collapsed name, so no two different
    // fixtures share a key.
    const std::string sep = "\x1f";
    return matchingForm(competition) + sep + matchingForm(round) + sep + matchingForm(home) + sep + matchingForm(away);
}

std::optional<SplitSummary> splitSummary(const std::string& summaryIn) {
    const std::string summary = collapseSpaces(summaryIn);
    std::string lower = summary;
    // Lowered byte by byte, so a position found in lower is also valid in summary, whose letter
    // case the result keeps.
    for (auto& c : lower) c = automation::ascii::toLower(c);
    std::size_t at = std::string::npos, width = 0;
    for (const char* sep : {" v ", " vs ", " vs. "}) {
        const auto found = lower.find(sep);
        // The earliest separator wins, whatever its place in the list. In "A vs. B" only " vs. "
        // matches, as " vs " needs a blank after the s.
        if (found != std::string::npos && found < at) {
            at = found;
            width = std::char_traits<char>::length(sep);
        }
    }
    if (at == std::string::npos) {
        if (countOf(summary, " - ") != 1) return std::nullopt;
        at = summary.find(" - ");
        width = 3;
    }
    SplitSummary s;
    s.home = collapseSpaces(summary.substr(0, at));
    s.away = collapseSpaces(summary.substr(at + width));
    if (const auto colon = s.home.find(": "); colon != std::string::npos) {
        s.competition = collapseSpaces(s.home.substr(0, colon));
        s.home = collapseSpaces(s.home.substr(colon + 2));
    }
    if (s.home.empty() || s.away.empty()) return std::nullopt;
    return s;
}

}  // namespace qor::interchange
