/*
 * Checks how UTF-8 text is compared, sorted, recased and counted. A TextCollator made for a locale
 * orders accented letters as that language does, while asciiOnly works without a locale and still
 * ignores the case of ASCII letters. The free functions are tried on accented letters, where bytes
 * and characters part ways.
 */
#include "database/engine/jet/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qor::database::engine::jet {
namespace {

// The list comes in by value, so the caller's names stay unsorted and two languages can start from
// the same input. The sort is stable: names that compare equal keep their input order.
std::vector<std::string> sorted(std::vector<std::string> v, const TextCollator& c) {
    std::stable_sort(v.begin(), v.end(), [&](const std::string& a, const std::string& b) { return c.compare(a, b) < 0; });
    return v;
}

TEST(Text, ComparesWithoutRegardToLetterCase) {
    TextCollator c("en_US");
    ASSERT_TRUE(c.usesLocale());
    EXPECT_EQ(c.compare("arsenal fc", "Arsenal FC"), 0);
    EXPECT_EQ(c.compare("ÉQUIPE", "équipe"), 0);
    EXPECT_NE(c.compare("equipe", "équipe"), 0);  // accents count
    EXPECT_LT(c.compare("a", "Z"), 0);
    EXPECT_GT(c.compare("b", "A"), 0);
    EXPECT_LT(c.compare("Arsenal", "Arsenal FC"), 0);
    EXPECT_NE(c.compare("a ", "a"), 0);
}

TEST(Text, AccentedLettersSortForTheUsersLanguage) {
    const std::vector<std::string> names = {"Zürich", "Zug", "Ärzte", "Apfel", "Äpfel", "zebra", "Österreich", "Ost"};
    EXPECT_EQ(sorted(names, TextCollator("de_DE")),
              (std::vector<std::string>{"Apfel", "Äpfel", "Ärzte", "Ost", "Österreich", "zebra", "Zug", "Zürich"}));
    // In Swedish Ä and Ö are letters of their own after Z.
    EXPECT_EQ(sorted(names, TextCollator("sv_SE")),
              (std::vector<std::string>{"Apfel", "Ost", "zebra", "Zug", "Zürich", "Äpfel", "Ärzte", "Österreich"}));
}

TEST(Text, TheFloorComparesAsciiWithoutCase) {
    const auto c = TextCollator::asciiOnly();
    EXPECT_FALSE(c->usesLocale());
    EXPECT_EQ(c->compare("ARSENAL", "arsenal"), 0);
    EXPECT_LT(c->compare("a", "Z"), 0);
}

TEST(Text, ChangesLetterCasePerCharacter) {
    EXPECT_EQ(upperText("über"), "ÜBER");
    EXPECT_EQ(upperText("équipe à"), "ÉQUIPE À");
    EXPECT_EQ(lowerText("ÉQUIPE À"), "équipe à");
    EXPECT_EQ(properText("the QUICK brown fox"), "The Quick Brown Fox");
    EXPECT_EQ(properText("o'neil and d'arcy"), "O'neil And D'arcy");
    EXPECT_EQ(properText("élan vital"), "Élan Vital");
}

TEST(Text, CountsCharactersNotBytes) {
    EXPECT_EQ(charCount("Atlético"), 8u);
    EXPECT_EQ(byteOffset("Atlético", 3), 3u);
    // The count is in characters, the result in bytes: A, t and l take one byte each and é takes
    // two, so four characters end at byte 5.
    EXPECT_EQ(byteOffset("Atlético", 4), 5u);
    EXPECT_EQ(byteOffset("abc", 10), 3u);
    EXPECT_EQ(charCount("\xff\xfe"), 2u);  // bytes that are no UTF-8 count one each
}

}  // namespace
}  // namespace qor::database::engine::jet
