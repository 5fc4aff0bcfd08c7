#include "database/engine/jet/Like.h"

#include <gtest/gtest.h>

#include <string>

#include "HostileInputs.h"
#include "automation/Error.h"
#include "database/engine/jet/Text.h"

namespace qor::database::engine::jet {
namespace {

struct Case {
    const char* text;
    const char* pattern;
    bool matches;
};

bool like(const std::string& text, const std::string& pattern, const TextCollator* collator = nullptr) {
    return LikePattern::compile(pattern, collator).matches(text);
}

TEST(Like, PatternsOfTheLanguage) {
    const Case cases[] = {
        {"Arsenal FC", "Arsenal*", true},
        {"arsenal fc", "ARSENAL*", true},         // without regard to case
        {"Arsenal FC", "*FC", true},
        {"Arsenal FC", "*senal*", true},
        {"Arsenal FC", "Ars", false},
        {"Arsenal FC", "Ars%", false},            // % is an ordinary character
        {"Ars%", "Ars%", true},
        {"Ars_", "Ars_", true},
        {"Arsx", "Ars_", false},
        {"Arsenal", "Ars?nal", true},
        {"Arsnal", "Ars?nal", false},
        {"Room 7", "Room #", true},
        {"Room A", "Room #", false},
        {"B", "[A-C]", true},
        {"b", "[A-C]", true},
        {"D", "[A-C]", false},
        {"D", "[!A-C]", true},
        {"B", "[!A-C]", false},
        {"x", "[axz]", true},
        {"y", "[axz]", false},
        {"-", "[-a]", true},                      // a hyphen first is itself
        {"*", "[*]", true},
        {"a", "[*]", false},
        {"?", "[?]", true},
        {"#", "[#]", true},
        {"[", "[[]", true},
        {"ab", "a[]b", true},                     // [] stands for nothing
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"", "?", false},
        {"abc", "a*c", true},
        {"abcbc", "a*bc", true},
        {"abcb", "a*bc", false},
        {"mississippi", "*iss*ppi", true},
        {"mississippi", "m*iss*iss*", true},
        {"mississippi", "m*iss*iss*x", false},
        {"12/20/2026", "##/##/####", true},
        {"Atlético", "atl?tico", true},           // one character, not one byte
        {"ATLÉTICO", "atlético", true},
        {"Atletico", "atlético", false},          // accents count
    };
    for (const auto& c : cases) EXPECT_EQ(like(c.text, c.pattern), c.matches) << c.text << " Like " << c.pattern;
}

TEST(Like, RangesFollowTheUsersOrderWithACollator) {
    TextCollator collator("en_US");
    EXPECT_TRUE(like("é", "[a-f]", &collator));
    EXPECT_FALSE(like("é", "[a-d]", &collator));
    EXPECT_TRUE(like("É", "[a-f]", &collator));
    EXPECT_FALSE(like("é", "[a-f]"));  // without one: code points
}

TEST(Like, AnUnclosedSetIsAnInvalidPattern) {
    try {
        LikePattern::compile("abc[de");
        FAIL() << "no error";
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), automation::errc::InvalidPatternString);
    }
}

// Once a run of stars and single characters on a text a few hundred rows long
// took the better part of a minute: matching must stay linear in the text.
TEST(Like, StarsAndSingleCharactersDoNotBacktrackWithoutEnd) {
    const std::string longText(200000, 'a');
    EXPECT_FALSE(like(longText, "*?*?*?*?*?*?*#"));
    EXPECT_TRUE(like(longText + "7", "*?*?*?*?*?*?*#"));
    EXPECT_FALSE(like(longText, "*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(like(longText + "b", "*a*a*a*a*a*a*a*a*a*a*b"));
}

// The same criterion over the 385 rows it once took a minute on, counted in
// the matcher's steps rather than timed: each row costs at most its length
// times the pattern's, where backtracking cost millions of steps a row.
TEST(Like, StarsAndSingleCharactersOver385RowsTakeSteps385RowsLong) {
    const std::string eightPairs = "*?*?*?*?*?*?*?*?#";
    const struct {
        std::string pattern;
        std::string suffix;  // appended to every name
        int matches;
    } cases[] = {
        {test::jet::slowLikePattern(), "", test::jet::likeMatches()},
        {eightPairs, " 7", 385 - 8},  // nine characters at least: all but "Club 1 7" to "Club 9 7" without FC
        {eightPairs, std::string(300, 'x'), 0},
        {"*a*a*a*a*a*a*a*a*b", std::string(300, 'a'), 0},
    };
    for (const auto& c : cases) {
        const LikePattern pattern = LikePattern::compile(c.pattern);
        std::size_t steps = 0, bound = 0;
        int matched = 0;
        for (const auto& name : test::jet::hostileNames()) {
            const std::string text = name + c.suffix;
            matched += pattern.matches(text, steps);
            bound += (text.size() + 1) * (c.pattern.size() + 1);
        }
        EXPECT_EQ(matched, c.matches) << c.pattern;
        EXPECT_LE(steps, bound) << c.pattern;
    }
}

TEST(Like, ReadsAnyBytes) {
    const std::string broken = "ab\xff\xfe" "cd";
    EXPECT_TRUE(like(broken, "ab??cd"));
    EXPECT_TRUE(like(broken, "*cd"));
}

}  // namespace
}  // namespace qor::database::engine::jet
