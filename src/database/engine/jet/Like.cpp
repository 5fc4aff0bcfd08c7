/*
 * Compiles a LIKE pattern into a flat list of elements and matches texts against it in one loop
 * without recursion. Compiling fills the elements and, for bracketed sets, a side list they index
 * into; matching only reads both. The matcher tests one decoded character at a time and remembers
 * the last star as its single place to go back to. The collator is held by pointer and not owned,
 * so it must outlive a pattern that uses it.
 */
#include "database/engine/jet/Like.h"

#include "automation/Error.h"
#include "database/engine/jet/Text.h"

namespace qor::database::engine::jet {

LikePattern LikePattern::compile(std::string_view p, const TextCollator* ranges) {
    LikePattern out;
    // Null here sends inSet to plain code-point ranges, also for a collator that has no locale
    // order.
    out.collator_ = ranges && ranges->usesLocale() ? ranges : nullptr;
    using Kind = Element::Kind;
    for (std::size_t i = 0; i < p.size();) {
        const char32_t c = nextChar(p, i);
        if (c == '*') {
            // Runs of stars collapse: a**b gives three elements, not four.
            if (out.elements_.empty() || out.elements_.back().kind != Kind::Star) out.elements_.push_back({Kind::Star});
        } else if (c == '?') {
            out.elements_.push_back({Kind::Any});
        } else if (c == '#') {
            out.elements_.push_back({Kind::Digit});
        } else if (c == '[') {
            // The first ']' closes the set, so a set cannot hold that character itself.
            const std::size_t close = p.find(']', i);
            if (close == std::string_view::npos) {
                throw automation::Error::standard(automation::errc::InvalidPatternString);
            }
            std::string_view body = p.substr(i, close - i);
            i = close + 1;
            if (body.empty()) continue;  // [] stands for nothing
            Set set;
            // A lone '!' is a member, so [!] matches an exclamation mark.
            if (body.front() == '!' && body.size() > 1) {
                set.negated = true;
                body.remove_prefix(1);
            }
            std::vector<char32_t> chars;
            for (std::size_t k = 0; k < body.size();) chars.push_back(nextChar(body, k));
            // [a-c-e] reads as the range a to c, then '-' and 'e' singly.
            for (std::size_t k = 0; k < chars.size(); ++k) {
                // A '-' first or last in the set is itself.
                if (k + 2 < chars.size() && chars[k + 1] == '-') {
                    set.ranges.push_back({chars[k], chars[k + 2]});
                    k += 2;
                } else {
                    set.ranges.push_back({chars[k], chars[k]});
                }
            }
            // The index is taken before the push, so it names the set about to be added.
            out.elements_.push_back({Kind::Set, 0, static_cast<std::uint32_t>(out.sets_.size())});
            out.sets_.push_back(std::move(set));
        } else {
            out.elements_.push_back({Kind::Literal, foldCase(c)});
        }
    }
    return out;
}

bool LikePattern::inSet(const Set& s, char32_t c) const {
    const char32_t folded = foldCase(c);
    for (const Range& r : s.ranges) {
        if (r.low == r.high) {
            if (foldCase(r.low) == folded) return true;
        } else if (collator_) {
            if (collator_->compare(r.low, c) <= 0 && collator_->compare(c, r.high) <= 0) return true;
        } else if ((c >= r.low && c <= r.high) || (folded >= foldCase(r.low) && folded <= foldCase(r.high))) {
            return true;
        }
    }
    return false;
}

bool LikePattern::matchesOne(const Element& e, char32_t c) const {
    switch (e.kind) {
    case Element::Kind::Literal: return foldCase(c) == e.ch;
    case Element::Kind::Any: return true;
    case Element::Kind::Digit: return c >= '0' && c <= '9';
    case Element::Kind::Set: {
        const Set& s = sets_[e.set];
        // Unequal flags flip the answer for a negated set.
        return inSet(s, c) != s.negated;
    }
    case Element::Kind::Star: break;
    }
    return false;
}

bool LikePattern::matches(std::string_view text) const {
    std::size_t steps = 0;
    return matches(text, steps);
}

bool LikePattern::matches(std::string_view text, std::size_t& steps) const {
    // Every element but '*' takes exactly one character, so on a mismatch it is
    // enough to let the last '*' take one character more: each character of
    // the text is retried against at most the elements after that star, which
    // bounds the work by text length x pattern length.
    std::size_t t = 0, e = 0;
    std::size_t starElement = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        ++steps;
        if (e < elements_.size() && elements_[e].kind == Element::Kind::Star) {
            starElement = e++;
            starText = t;
            continue;
        }
        std::size_t next = t;
        const char32_t c = nextChar(text, next);
        if (e < elements_.size() && matchesOne(elements_[e], c)) {
            t = next;
            ++e;
            continue;
        }
        if (starElement == std::string_view::npos) return false;
        e = starElement + 1;
        // The star takes one more character and the rest is tried again: for *ab on aab the b
        // fails at first, the star takes the leading a, and ab matches.
        nextChar(text, starText);
        t = starText;
    }
    while (e < elements_.size() && elements_[e].kind == Element::Kind::Star) ++e;
    // Leftover elements each need a character, so a? fails on a.
    return e == elements_.size();
}

}  // namespace qor::database::engine::jet
