// The application lookups against a small data.qor, with every message through
// the recording fakes.
#include "LookupFixture.h"

#include "automation/Error.h"
#include "database/qorapp.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/qt/NamedLocale.h"
#include "support/Errors.h"

namespace qor::test {
namespace {

using automation::Error;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;
namespace qorapp = database::qorapp;

// The tests store this path as the registrypath entry and put the registry values under it; the
// lookups find those values because both use the same text.
constexpr const char* kKeyPath = "Software\\Velmora Rovezu\\Fixtures";


// The title is built from the number and the context, the text from the description alone.
TEST_F(LookupFixture, ReportUnexpectedErrorShowsNumberContextAndDescription) {
    struct Case {
        Error error;
        std::string context;
        std::string title;
    };
    // A negative number keeps its sign, and an empty context still leaves the comma and the space
    // at the end of the title.
    const Case cases[] = {
        {Error(13, "Type mismatch"), "GetData teamid", "Unexpected Error 13, GetData teamid"},
        {Error(-2147217900, "Syntax error"), "OpenRsFullUpdate", "Unexpected Error -2147217900, OpenRsFullUpdate"},
        {Error(3021, "No current record."), "", "Unexpected Error 3021, "},
    };
    for (const auto& c : cases) {
        // Without this the boxes of earlier rounds would add up and the count of one would fail
        // from the second round on.
        boxes.clear();
        qorapp::reportUnexpectedError(c.error, c.context);
        ASSERT_EQ(boxes.requests().size(), 1u);
        const auto& box = boxes.requests()[0];
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.text, c.error.description());
        EXPECT_EQ(box.icon, MessageBoxIcon::Critical);
        EXPECT_EQ(box.buttons, MessageBoxButtons::Ok);
    }
}

// The default decides what a missing row means: a normal text is returned as it is, OPTIONAL gives
// an empty text in silence, and an empty default makes the string required, so its absence is
// reported.
TEST_F(LookupFixture, GetStringFallsBackByItsDefault) {
    // The first list fills the data table, the second the strings table.
    writeData({}, {{"greeting", "Hello"}, {"nothing", nullptr}});
    EXPECT_EQ(qorapp::GetString(db, "greeting", ""), "Hello");
    // This row exists and holds null, so it reads as empty without a box, although the default is
    // empty too.
    EXPECT_EQ(qorapp::GetString(db, "nothing", ""), "");
    EXPECT_EQ(qorapp::GetString(db, "missing", "abc"), "abc");
    EXPECT_EQ(qorapp::GetString(db, "missing", "OPTIONAL"), "");
    EXPECT_TRUE(boxes.requests().empty());

    EXPECT_EQ(qorapp::GetString(db, "missing", ""), "");
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].title,
              "Unexpected Error " + std::to_string(database::engine::err::NoCurrentRecord) + ", GetString missing");
    // The report comes as an error box with the engine's number for no current record, and the
    // caller still gets an empty text.
    EXPECT_EQ(boxes.requests()[0].icon, MessageBoxIcon::Critical);
}

TEST_F(LookupFixture, LookupIdsAreMatchedLiterallyWhateverTheyHold) {
    // The ids hold quotes, whole conditions, date marks, brackets, an ampersand, a non-ASCII sign
    // and LIKE wildcards, all of which mean something in SQL or near it when not quoted.
    const std::vector<std::string> ids = {"it's",   "a' OR '1'='1", "x' OR id <> '", "#12/20/2026#",
                                          "[field]", "a & b",        "\xC2\xB6p\xC2\xB6", "50%_"};
    // The plain row gives a widened query something to find; without it the checks for "none" at
    // the end would prove less.
    std::vector<Row> strings = {{"plain", "the plain row"}};
    std::vector<Row> data = {{"plain", "the plain value"}};
    std::vector<std::string> values;
    // All values are in place before the first c_str() is taken, since a growing vector may move
    // its strings and leave earlier pointers invalid.
    for (std::size_t i = 0; i < ids.size(); ++i) values.push_back("value " + std::to_string(i));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        strings.push_back({ids[i], values[i].c_str()});
        data.push_back({ids[i], values[i].c_str()});
    }
    writeData(data, strings);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(qorapp::GetString(db, ids[i], "none"), values[i]);
        // Both tables hold the same ids and values, so one loop checks both lookups.
        EXPECT_EQ(qorapp::GetData(db, ids[i], qorapp::ShowMissing::Yes), values[i]);
    }
    // Texts that would widen the query match no row at all.
    EXPECT_EQ(qorapp::GetString(db, "' OR ''='", "none"), "none");
    // Pasted between quotes, this id would make a condition that is true for every row, and a
    // stored value would come back instead of the default.
    EXPECT_EQ(qorapp::GetString(db, "plain' OR 'x'='x", "none"), "none");
    // A LIKE that ignores case would find the plain row here; a comparison for equality does not.
    EXPECT_EQ(qorapp::GetString(db, "PLAIN%", "none"), "none");
    EXPECT_TRUE(boxes.requests().empty());
}

// The box depends on the row being absent, not on the value being empty: the null entry gives an
// empty text without a box even under ShowMissing::Yes.
TEST_F(LookupFixture, GetDataShowsTheMissingFieldBoxOnlyWhenAsked) {
    writeData({{"wwwupdate", "www.example.org/update"}, {"empty", nullptr}}, {});
    EXPECT_EQ(qorapp::GetData(db, "wwwupdate", qorapp::ShowMissing::Yes), "www.example.org/update");
    EXPECT_EQ(qorapp::GetData(db, "empty", qorapp::ShowMissing::Yes), "");
    EXPECT_EQ(qorapp::GetData(db, "absent", qorapp::ShowMissing::No), "");
    EXPECT_TRUE(boxes.requests().empty());

    // This is the same id as in the silent call above, so the flag alone brings up the box.
    EXPECT_EQ(qorapp::GetData(db, "absent", qorapp::ShowMissing::Yes), "");
    ASSERT_EQ(boxes.requests().size(), 1u);
    const auto& box = boxes.requests()[0];
    EXPECT_EQ(box.text, "Missing field absent in data table");
    // No title is passed at all, which the fake keeps apart from an empty one.
    EXPECT_EQ(box.title, std::nullopt);
    EXPECT_EQ(box.icon, MessageBoxIcon::None);
    EXPECT_EQ(box.buttons, MessageBoxButtons::Ok);
}

// The failed query is reported where it is opened, and then once more by the lookup if that has no
// default to fall back on.
TEST_F(LookupFixture, AFailedLookupQueryIsReportedTwice) {
    database::QORDatabase notStarted;
    EXPECT_EQ(qorapp::GetData(notStarted, "teamid", qorapp::ShowMissing::Yes), "");
    EXPECT_EQ(qorapp::GetString(notStarted, "x", "fallback"), "fallback");
    EXPECT_EQ(qorapp::GetString(notStarted, "y", ""), "");
    // The five titles come from three calls: GetData gives two, GetString with a fallback gives
    // one and returns the fallback, and GetString with an empty default gives two again.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Unexpected Error 91, OpenRsFullUpdate", "Unexpected Error 91, GetData teamid",
                                                  "Unexpected Error 91, OpenRsFullUpdate",
                                                  "Unexpected Error 91, OpenRsFullUpdate", "Unexpected Error 91, GetString y"}));
}

TEST_F(LookupFixture, TheTeamComesFromTheMachineRegistryBeforeTheDataTable) {
    writeData({{"registrypath", kKeyPath}, {"team_name", "Data Town"}, {"teamid", "17"}}, {});
    // The registry is still empty at this point, so the name and the id below come from the data
    // table.
    EXPECT_EQ(qorapp::getRegistryPath(db), kKeyPath);
    EXPECT_EQ(qorapp::getTeamName(db), "Data Town");
    EXPECT_EQ(qorapp::getTeamID(db), 17);

    registry.putString(platform::reg::HKEY_LOCAL_MACHINE, kKeyPath, "RealTeamName", "R\u00E9gion United");
    // The id is stored in the registry as text. The rows in the data table are unchanged, so 42
    // instead of 17 shows which source goes first.
    registry.putString(platform::reg::HKEY_LOCAL_MACHINE, kKeyPath, "RealTeamID", "42");
    EXPECT_EQ(qorapp::getTeamName(db), "R\u00E9gion United");
    EXPECT_EQ(qorapp::getTeamID(db), 42);
    EXPECT_TRUE(boxes.requests().empty());
}

// The text is read up to the first character that cannot continue a number, and the result is
// rounded to a whole number with halves going to the even neighbour.
TEST_F(LookupFixture, TheRegistryTeamIdIsTheNumberAtTheStartOfTheText) {
    // 999 would show up if a registry text without a number fell back to the data table; the
    // expected result for such a text is 0.
    writeData({{"registrypath", kKeyPath}, {"teamid", "999"}}, {});
    // Worked cases: "7.5" gives 8 but "6.5" gives 6; "1.5.5" stops at the second point and rounds
    // 1.5 to 2; blanks are skipped, so " 1 2 3" is 123; "2e1" is 20, while "3e" has no exponent
    // digits and stays 3; the comma in "1,5" ends the number at 1.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"42x", 42},   {"7.5", 8},    {"6.5", 6},     {"-6.5", -6},   {" 1 2 3", 123}, {"\t8\n", 8},
        {"abc", 0},    {".", 0},      {"-", 0},       {".5", 0},      {"1.5.5", 2},    {"2e1", 20},
        {"2E+1x", 20}, {"3e", 3},     {"1,5", 1},     {"+12", 12},    {"0042", 42},    {"x42", 0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        registry.putString(platform::reg::HKEY_LOCAL_MACHINE, kKeyPath, "RealTeamID", text);
        EXPECT_EQ(qorapp::getTeamID(db), expected);
    }
    // This is above 2147483647, the largest 32-bit value, so the error reaches the caller instead
    // of a cut-off number or the id from the data table.
    registry.putString(platform::reg::HKEY_LOCAL_MACHINE, kKeyPath, "RealTeamID", "99999999999");
    EXPECT_EQ(errorNumberOf([&] { qorapp::getTeamID(db); }), automation::errc::Overflow);
}

// Unlike the registry text, this one follows the user's locale and must be a number as a whole.
TEST_F(LookupFixture, TheDataTeamIdIsReadInTheUsersNumberFormatOrFailsAsATypeMismatch) {
    // The row has to exist from the start, because the UPDATE in the loop changes rows but adds
    // none.
    writeData({{"teamid", "0"}}, {});
    // The comma is the decimal sign for de_DE, the point for en_US. Halves go to the even
    // neighbour here too: 2,5 gives 2, 3,5 gives 4 and -2.5 gives -2. Blanks around the number are
    // allowed.
    const std::tuple<const char*, const char*, std::int32_t> cases[] = {
        {"de_DE", "2,5", 2}, {"de_DE", "3,5", 4}, {"en_US", "3.5", 4}, {"en_US", " 17 ", 17}, {"en_US", "-2.5", -2},
    };
    for (const auto& [localeName, text, expected] : cases) {
        SCOPED_TRACE(std::string(localeName) + " " + text);
        // Declared before scoped, which holds its address: locals are destroyed in reverse order,
        // so the locale outlives its use.
        platform::qt::NamedLocale userLocale(localeName);
        platform::ScopedServices scoped({.locale = &userLocale});
        db.getDB()->execute(std::string("UPDATE data SET field = ") + sqlText(text) + " WHERE id = 'teamid'");
        EXPECT_EQ(qorapp::getTeamID(db), expected);
    }
    // Without a registry path the registry is asked under an empty path and has nothing.
    boxes.clear();

    db.getDB()->execute("UPDATE data SET field = 'twelve' WHERE id = 'teamid'");
    EXPECT_EQ(errorNumberOf([&] { qorapp::getTeamID(db); }), automation::errc::TypeMismatch);
    // A missing row is read as an empty text, which is no number either, so the caller sees the
    // same error as for a word.
    db.getDB()->execute("DELETE FROM data WHERE id = 'teamid'");
    boxes.clear();
    EXPECT_EQ(errorNumberOf([&] { qorapp::getTeamID(db); }), automation::errc::TypeMismatch);
    // The missing entry is shown first, then the error goes to the caller.
    ASSERT_FALSE(boxes.requests().empty());
    // The last box is the one checked, since the lookups before it in the same call may have shown
    // their own.
    EXPECT_EQ(boxes.requests().back().text, "Missing field teamid in data table");
}

TEST(LookupTexts, ReplaceFirstAndFillPlaceholders) {
    // An empty search text matches at the very start, so the replacement goes in front: "abc"
    // becomes ">abc" and an empty text becomes "x". Case counts, and a second match stays, as in
    // "a+b-c".
    const std::tuple<const char*, const char*, const char*, const char*> replaces[] = {
        {"a-b-c", "-", "+", "a+b-c"}, {"abc", "x", "y", "abc"},  {"abc", "", ">", ">abc"},
        {"aAa", "A", "b", "aba"},     {"", "", "x", "x"},        {"%1%1", "%1", "", "%1"},
    };
    for (const auto& [text, find, repl, expected] : replaces) EXPECT_EQ(qorapp::replaceFirst(text, find, repl), expected);

    // The text is changed in place and also returned, so both are checked.
    std::string text = "%2 and %1";
    EXPECT_EQ(qorapp::fillPlaceholders(text, "a", "b", "c"), "b and a");
    EXPECT_EQ(text, "b and a");
    text = "%1";
    // The codes are filled in order, each on the result of the one before: "%1" turns into "%2",
    // which the second argument then turns into "x". A value that contains a later code is
    // therefore expanded again.
    EXPECT_EQ(qorapp::fillPlaceholders(text, "%2", "x", ""), "x");
    text = "%3 %3 %1";
    // Each code is replaced once, so the second "%3" stays.
    EXPECT_EQ(qorapp::fillPlaceholders(text, "1", "2", "3"), "3 %3 1");
    text = "none";
    EXPECT_EQ(qorapp::fillPlaceholders(text, "1", "2", "3"), "none");
}

// The code between two markers is looked up as the string ax_fixtures_p_ plus the code, with the
// code itself as the default. That default explains the results below for unknown, OPTIONAL and
// empty codes.
TEST_F(LookupFixture, ExpandStringMarkerReplacesTheFirstCodeOnly) {
    const std::string m = qorapp::kMarker;
    // No marker: nothing read (a lookup on this unstarted session would be reported).
    database::QORDatabase notStarted;
    EXPECT_EQ(qorapp::expandStringMarker(notStarted, "Plain text"), "Plain text");
    EXPECT_TRUE(boxes.requests().empty());

    writeData({}, {{"ax_fixtures_p_ha", "Home advantage"}, {"ax_fixtures_p_", "never shown"}});
    // With this row gone the bare prefix is a missing id, which the empty code below depends on.
    db.getDB()->execute("DELETE FROM strings WHERE id = 'ax_fixtures_p_'");
    // The second pair keeps its markers, so a text with several codes needs a call for each.
    EXPECT_EQ(qorapp::expandStringMarker(db, "v " + m + "ha" + m + " & " + m + "ha" + m),
              "v Home advantage & " + m + "ha" + m);
    // No row matches, so the default, the code itself, takes the place of the marked part.
    EXPECT_EQ(qorapp::expandStringMarker(db, m + "unknown" + m + "!"), "unknown!");
    // Used as the default, this code is the word that makes GetString return an empty text without
    // a box.
    EXPECT_EQ(qorapp::expandStringMarker(db, "a" + m + "OPTIONAL" + m + "b"), "ab");
    EXPECT_TRUE(boxes.requests().empty());

    // Two markers side by side give an empty code and so an empty default, which GetString treats
    // as a required string: it reports the missing row and returns nothing to insert.
    EXPECT_EQ(qorapp::expandStringMarker(db, "a" + m + m + "b"), "ab");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Unexpected Error " + std::to_string(database::engine::err::NoCurrentRecord) +
                                                  ", GetString ax_fixtures_p_"}));

    // An opening marker without a closing one is an error for the caller, not a box.
    EXPECT_EQ(errorNumberOf([&] { qorapp::expandStringMarker(db, "half " + m + "open"); }),
              automation::errc::InvalidArgument);
}

TEST_F(LookupFixture, OpenDocumentAsksTheShellAndShowsAFailure) {
    // A result above 32 means success, as with ShellExecute, so 42 must not bring up a box.
    shell.setResult(42);
    qorapp::openDocument("www.example.org/update", qorapp::AddPrefix::Yes);
    qorapp::openDocument("/opt/app/maps/index.htm", qorapp::AddPrefix::No);
    ASSERT_EQ(shell.requests().size(), 2u);
    EXPECT_EQ(shell.requests()[0].file, "http://www.example.org/update");
    EXPECT_EQ(shell.requests()[1].file, "/opt/app/maps/index.htm");
    for (const auto& r : shell.requests()) {
        EXPECT_EQ(r.operation, "");
        EXPECT_EQ(r.parameters, "");
        EXPECT_EQ(r.directory, "");
        EXPECT_EQ(r.showCommand, platform::kShowMaximized);
    }
    EXPECT_TRUE(boxes.requests().empty());

    // 33 is the lowest success and 32 the highest failure, so this pair fixes the border; 2 and 0
    // lie further down.
    for (std::int32_t code : {33, 32, 2, 0}) {
        boxes.clear();
        shell.setResult(code);
        qorapp::openDocument("x", qorapp::AddPrefix::No);
        if (code > 32) {
            EXPECT_TRUE(boxes.requests().empty());
            continue;
        }
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, "Execute failed");
        // The shell's result is the title of the box, so 32 shows as "32" above the fixed text.
        EXPECT_EQ(boxes.requests()[0].title, std::to_string(code));
        EXPECT_EQ(boxes.requests()[0].buttons, MessageBoxButtons::Ok);
    }
}

}  // namespace
}  // namespace qor::test
