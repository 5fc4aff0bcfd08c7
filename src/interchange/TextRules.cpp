#include "interchange/TextRules.h"

#include <QString>
#include <cctype>

namespace qor::interchange {

namespace {

std::string lowerAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

std::string collapseSpaces(const std::string& text) {
    std::string out;
    bool blank = false;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += static_cast<char>(c);
    }
    return out;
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
    const std::string lower = lowerAscii(summary);
    std::size_t at = std::string::npos, width = 0;
    for (const char* sep : {" v ", " vs ", " vs. "}) {
        const auto found = lower.find(sep);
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
