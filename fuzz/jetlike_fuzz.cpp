// The LIKE matcher: a pattern, then a '\0', then the text; an input without
// '\0' is a pattern matched against the texts of 385 fixture rows. Each
// pattern compiles or is error 93, and matches as a plain dynamic program
// over its elements says it should (each element checked alone by the
// matcher itself), with and without the user's collation. Matching a text
// takes time in proportion to its length times the pattern's; past a set
// limit the input is a finding.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "automation/Error.h"
#include "automation/ErrorTable.h"
#include "database/engine/jet/Like.h"
#include "database/engine/jet/Text.h"

namespace {

namespace jet = qor::database::engine::jet;
using Clock = std::chrono::steady_clock;

// Matching n characters against m pattern characters may take one second
// plus 100 ns for each pair: well above a linear or n x m matcher on any
// machine, far below one that backtracks.
constexpr std::chrono::nanoseconds kFixedLimit = std::chrono::seconds(1);
constexpr std::chrono::nanoseconds kPerPair{100};

const std::vector<std::string>& rows() {
    static const std::vector<std::string> kRows = [] {
        static const char* const kClubs[] = {"Arsenal FC", "Chelsea FC", "Liverpool FC", "Everton FC", "Brentford FC",
                                             "Leeds United FC", "AFC Bournemouth", "Atlético Madrid", "Nottingham Forest FC"};
        std::vector<std::string> out;
        for (int i = 0; i < 385; ++i) {
            out.push_back(std::string(kClubs[i % 9]) + " v " + kClubs[(i * 7 + 3) % 9] + " " + std::to_string(i % 38 + 1));
        }
        return out;
    }();
    return kRows;
}

const jet::TextCollator& collator() {
    static const jet::TextCollator kCollator("en_US");
    return kCollator;
}

// The pattern split into the texts of its elements ("*", "?", "[a-c]", one
// character), each of which the matcher reads alone as one element.
std::vector<std::string> elementsOf(std::string_view p) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < p.size();) {
        const std::size_t start = i;
        const char32_t c = jet::nextChar(p, i);
        if (c == '[') {
            const std::size_t close = p.find(']', i);
            i = close + 1;
            if (close == start + 1) continue;  // [] stands for nothing
        } else if (c == '*' && !out.empty() && out.back() == "*") {
            continue;
        }
        out.emplace_back(p.substr(start, i - start));
    }
    return out;
}

// The reference: whether the text matches, by a table of element-by-character
// prefixes, O(elements x characters).
bool reference(const std::vector<std::string>& elements, const std::vector<jet::LikePattern>& one, std::string_view text) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        jet::nextChar(text, i);
        chars.push_back(text.substr(start, i - start));
    }
    // row[j]: the elements so far match the first j characters.
    std::vector<char> row(chars.size() + 1, 0), next(chars.size() + 1, 0);
    row[0] = 1;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const bool star = elements[e] == "*";
        next.assign(chars.size() + 1, 0);
        for (std::size_t j = 0; j <= chars.size(); ++j) {
            if (star) {
                next[j] = row[j] || (j > 0 && next[j - 1]);
            } else if (j > 0) {
                next[j] = row[j - 1] && one[e].matches(chars[j - 1]);
            }
        }
        row.swap(next);
    }
    return row[chars.size()] != 0;
}

void check(std::string_view pattern, const std::vector<std::string_view>& texts, const jet::TextCollator* ranges) {
    std::optional<jet::LikePattern> compiled;
    try {
        compiled = jet::LikePattern::compile(pattern, ranges);
    } catch (const qor::automation::Error& e) {
        QOR_FUZZ_CHECK(e.number() == qor::automation::errc::InvalidPatternString);
        QOR_FUZZ_CHECK(pattern.find('[') != std::string_view::npos);
        return;
    }
    std::vector<char> results;
    std::size_t pairs = 0;
    const auto start = Clock::now();
    for (const auto text : texts) {
        results.push_back(compiled->matches(text));
        pairs += (text.size() + 1) * (pattern.size() + 1);
    }
    const auto took = Clock::now() - start;
    if (took > kFixedLimit + kPerPair * pairs) {
        std::fprintf(stderr, "matching %zu texts took %.3f s\n", texts.size(), std::chrono::duration<double>(took).count());
        QOR_FUZZ_CHECK(!"matching stays within its time limit");
    }
    const auto elements = elementsOf(pattern);
    std::vector<jet::LikePattern> one;
    for (const auto& e : elements) one.push_back(jet::LikePattern::compile(e == "*" ? "?" : e, ranges));
    // The reference is slower by a constant factor, and the rows differ only
    // in their clubs and numbers: every seventh row of many is enough, a few
    // texts of long inputs.
    const std::size_t step = texts.size() > 40 ? 7 : 1;
    for (std::size_t i = 0; i < texts.size(); i += step) {
        if (i > 8 * step && pairs > 1'000'000) break;
        if (reference(elements, one, texts[i]) != (results[i] != 0)) {
            std::fprintf(stderr, "'%.*s' Like '%.*s' gives %d\n", static_cast<int>(texts[i].size()), texts[i].data(),
                         static_cast<int>(pattern.size()), pattern.data(), results[i]);
            QOR_FUZZ_CHECK(!"the matcher agrees with the reference");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = in.find('\0');
    const std::string_view pattern = in.substr(0, zero);
    std::vector<std::string_view> texts;
    if (zero == std::string_view::npos) {
        for (const auto& r : rows()) texts.push_back(r);
    } else {
        texts.push_back(in.substr(zero + 1));
    }
    check(pattern, texts, nullptr);
    check(pattern, texts, &collator());
    return 0;
}
