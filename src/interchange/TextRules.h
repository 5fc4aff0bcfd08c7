#pragma once
// The small text rules every reader shares: splitting "Home v Away", the form
// of a name that matching compares, and the key of a fixture whose source
// gives it no id.
#include <cstddef>
#include <optional>
#include <string>

namespace qor::interchange {

struct SplitSummary {
    std::string competition;  // "Premier League" of "Premier League: Arsenal v Chelsea"; may be empty
    std::string home, away;
};

// Splits a calendar event's summary into home and away. " v ", " vs " and
// " vs. " (any letter case) are tried first, as they never occur inside a club's
// name; " - " only when none of them occurs, and then only when it occurs once
// (a dash also separates a prefix, "Cup - Arsenal - Chelsea", which stays
// unsplit). A text before the first ": " of the home side is a competition
// prefix. None when the summary names no two sides: such an event is not a
// fixture.
std::optional<SplitSummary> splitSummary(const std::string& summary);

// Blanks trimmed and runs of white space made one blank.
std::string collapseSpaces(const std::string& text);

// Where a source's content starts: past a UTF-8 byte order mark and blanks.
std::size_t contentStart(const std::string& bytes);

// The form two names are compared in: collapsed and case-folded (Unicode).
std::string matchingForm(const std::string& name);

// The key of a fixture without its source's own id: competition, round and
// both sides in their matching forms.
std::string derivedKey(const std::string& competition, const std::string& round, const std::string& home,
                       const std::string& away);

}  // namespace qor::interchange
