#pragma once
// The LIKE operator's patterns, one matcher for SQL text, stored queries and
// find criteria:
//   *        any run of characters, also none
//   ?        any one character
//   #        one digit 0-9
//   [abc]    one of the characters; [a-z] a range; [!a-z] any character not in it
//   [*] [?] [#] [[]   the character itself
//   []       nothing (matches the empty string)
// Every other character, '%' and '_' included, stands for itself, without
// regard to letter case. Matching takes time proportional to the text's length
// times the pattern's, whatever the pattern.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::database::engine::jet {

class TextCollator;

class LikePattern {
public:
    // A '[' without its ']' is error 93, "Invalid pattern string" (errc::InvalidPatternString). Ranges
    // follow the collator's order when one is given (so [a-z] takes "é"), the
    // characters' code points without regard to case otherwise.
    static LikePattern compile(std::string_view pattern, const TextCollator* ranges = nullptr);

    bool matches(std::string_view text) const;
    // The same, adding to steps the matcher's steps (one per character tried
    // against an element), which stay below (characters + 1) x (elements + 1).
    bool matches(std::string_view text, std::size_t& steps) const;

private:
    struct Range {
        char32_t low, high;
    };
    struct Set {
        bool negated = false;
        std::vector<Range> ranges;  // single characters are ranges of one
    };
    struct Element {
        enum class Kind : std::uint8_t { Literal, Any, Digit, Set, Star } kind;
        char32_t ch = 0;       // Literal, case-folded
        std::uint32_t set = 0; // index into sets_
    };

    bool matchesOne(const Element& e, char32_t c) const;
    bool inSet(const Set& s, char32_t c) const;

    std::vector<Element> elements_;
    std::vector<Set> sets_;
    const TextCollator* collator_ = nullptr;
};

}  // namespace qor::database::engine::jet
