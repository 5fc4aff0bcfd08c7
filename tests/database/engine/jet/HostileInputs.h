#pragma once
// Find criteria from outside that once brought the process down or ran for
// minutes, with what each must give instead. Every path that evaluates a
// criterion runs this table: the translator on its own, and a recordset's
// find once it speaks the language.
//
//   nested()     criteria nested 5,000 deep (parentheses, Not, minus signs,
//                calls): error 3075, not a stack overflow
//   slowLike()   a LIKE of stars and single characters over 385 rows: it
//                backtracked for a minute; now it counts likeMatches() rows
#include <cstdint>
#include <string>
#include <vector>

namespace qor::test::jet {

struct HostileCriterion {
    const char* what;
    std::string criterion;
    std::int32_t error;  // 3075
};

inline std::vector<HostileCriterion> nestedCriteria() {
    auto repeated = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    return {
        {"5,000 parentheses", repeated("(", 5000) + "id = 1" + repeated(")", 5000), 3075},
        {"5,000 Nots", repeated("Not ", 5000) + "played", 3075},
        {"5,000 minus signs", "id = " + repeated("- ", 5000) + "1", 3075},
        {"5,000 calls", repeated("Abs(", 5000) + "id" + repeated(")", 5000), 3075},
    };
}

// The texts of info2a in the rows the slow criterion ran over: every fifth
// club's name ends in a letter, the others in a digit.
inline std::vector<std::string> hostileNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 385; ++i) names.push_back("Club " + std::to_string(i) + (i % 5 == 0 ? " FC" : ""));
    return names;
}

// Those rows: the fields id, info2a (text) and played (Yes/No), as SQL values
// for an INSERT of "(id, info2a, played)".
inline std::vector<std::string> hostileRows() {
    std::vector<std::string> rows;
    const auto names = hostileNames();
    for (int i = 1; i <= 385; ++i) {
        rows.push_back("(" + std::to_string(i) + ", '" + names[i - 1] + "', " + (i % 2 ? "-1" : "0") + ")");
    }
    return rows;
}

inline const char* slowLikePattern() { return "*?*?*?*?*?*?*#"; }
inline const char* slowLike() { return "info2a Like '*?*?*?*?*?*?*#'"; }
// Seven characters at least, the last a digit: every name but the 77 ending in
// FC and the eight of "Club 1" to "Club 9" (six characters) without them.
inline int likeMatches() { return 385 - 77 - 8; }

}  // namespace qor::test::jet
