// Imports into the fixtures file, checked through the library's own readers:
// the controls page, count down and select imported fixtures as they do the
// sample's, a second import changes nothing, and a changed kick-off reaches a
// running list through "UPDATED".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <map>
#include <sstream>

#include "InterchangeSupport.h"
#include "Sample.h"
#include "automation/Date.h"
#include "controls/clock/Countdown.h"
#include "controls/fixturelist/FixtureList.h"
#include "controls/fixturelist/FixtureListHarness.h"
#include "database/QORDatabase.h"
#include "interchange/FixtureStore.h"
#include "interchange/Source.h"
#include "support/World.h"

namespace qor::test::interchange {
namespace {

namespace ix = qor::interchange;
using automation::Date;
using automation::Variant;

// Imports seasons, small CSV files and damaged sources into a fixtures file and checks what is
// stored and what the controls then show. Most tests use the ImportedFolder fixture, which writes
// the sample folder, empties its fixtures table and calls the import library in this process under
// a fixed clock and zone; the tests of the command run the tool as a second process. Stored
// kick-offs are compared in UTC with Python's results, while the texts on the page are local time.
// The last test joins both ways: a list runs here while the tool changes its file and notifies it.
const std::string kMarker = "\xC2\xB6";

// 20 December 2025 noon UTC in London; the fixture list makes no trap window
// unless a test clears the switch.
WorldOptions importWorld() {
    return {.now = Date::fromParts(2025, 12, 20, 12, 0, 0), .zone = "Europe/London", .locale = "en_GB", .trap = Trap::Off};
}

std::shared_ptr<database::engine::Database> open(const std::string& path) {
    return database::engine::openDatabase(path, {false, false, database::connectString()});
}

// A sample folder whose fixtures are only the imported ones.
class ImportedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dbtool::sample::writeSampleFolder(dir.path(), QDate(2025, 12, 20));
        // Only the rows go; the table and the folder's other files stay, so the user's team can
        // still be found. The reference to the database is dropped at the end of the statement,
        // before a test imports.
        open(fixtures())->execute("DELETE FROM fixtures");
    }
    std::string fixtures() const { return dir.file("fixtures.qor"); }

    // Reads one source and stores it under the given source name, or under its path when none is
    // given. The name matters beyond the counts: a later import is matched against the rows of the
    // same source, so tests that import twice must use the same name both times.
    std::vector<ix::ImportCounts> import(const std::string& path, const std::string& zone, bool prune = false,
                                         const std::string& source = "") {
        auto read = ix::readSourceFile(path, std::nullopt, {"", zone, ""});
        ix::StoreOptions options;
        options.prune = prune;
        // The user's team comes from the folder's own data, so that imported rows can get its id
        // and the home or away flags.
        options.team = ix::teamOfFolder(fixtures());
        // The call needs somewhere to put its warnings; the tests here look only at the counts and
        // the stored rows.
        std::vector<ix::SourceWarning> warnings;
        return ix::importIntoFile(fixtures(), {{source.empty() ? path : source, read.fixtures}}, options, warnings);
    }

    // Members are built in this order and destroyed in reverse, so the folder outlives the world.
    TempDir dir;
    World world{importWorld()};
};

TEST_F(ImportedFolder, EveryKickOffOfBothRealSeasonsMatchesZoneinfo) {
    const struct {
        const char* file;
        const char* zone;
        std::size_t timed;
    } seasons[] = {{"en.1-2025-26.json", "Europe/London", 379}, {"au.1-2024-25.json", "Australia/Sydney", 171}};
    for (const auto& s : seasons) {
        SCOPED_TRACE(s.file);
        const std::string path = seasonPath(s.file);
        // Both seasons go into the same file, so each is stored under its file name and the query
        // below can pick out its rows.
        const auto counts = import(path, s.zone, false, s.file);
        ASSERT_EQ(counts.size(), 1u);
        const auto python = runPython("kickoffs.py", {QString::fromStdString(path), s.zone}, dir);
        ASSERT_EQ(python.exitCode, 0) << python.errors;
        std::map<std::string, std::string> expected;  // home|away|round -> UTC
        std::istringstream lines(python.standardOutput);
        for (std::string line; std::getline(lines, line);) {
            // The script's line is home, away, round and instant with tabs between. For "A", "B",
            // "R1" the tabs are at 1, 3 and 6, which gives the key "A|B|R1" and the instant from
            // position 7 on. The round keeps apart two fixtures with the same teams at home and
            // away.
            const auto a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
            expected[line.substr(0, a) + "|" + line.substr(a + 1, b - a - 1) + "|" + line.substr(b + 1, c - b - 1)] =
                line.substr(c + 1);
        }
        // A repeated key would overwrite an entry and leave the map too small, so this also shows
        // that the keys are unique.
        ASSERT_EQ(expected.size(), s.timed);
        auto rs = open(fixtures())->openRecordset("SELECT * FROM fixtures WHERE source = '" + std::string(s.file) + "'");
        std::size_t checked = 0;
        for (; !rs->eof(); rs->moveNext()) {
            const std::string key = rs->field("info2a").toText() + "|" + rs->field("info2b").toText() + "|" +
                                    rs->field("info3b").toText();
            const auto it = expected.find(key);
            // Python lists only fixtures with a kick-off time. A stored row it does not know must
            // have no instant, rather than an invented one.
            if (it == expected.end()) {
                EXPECT_TRUE(rs->field("gmtdate").isNull()) << key;
                continue;
            }
            EXPECT_EQ(utcText(rs->field("gmtdate")), it->second) << key;
            ++checked;
        }
        // The loop alone would pass if rows were absent; the count shows that as many kick-offs
        // were compared as Python gave.
        EXPECT_EQ(checked, s.timed);
    }
}

TEST_F(ImportedFolder, TheSecondImportChangesNothingAndPostponedRowsShowTheirTexts) {
    const std::string season = seasonPath("en.1-2025-26.json");
    auto first = import(season, "Europe/London");
    // Twenty teams each host the other 19, which makes 380 fixtures. One of them has no kick-off,
    // hence the 379 timed ones above and the single row with a null gmtdate below.
    EXPECT_EQ(first[0].added, 380u);
    auto second = import(season, "Europe/London");
    EXPECT_EQ(second[0].added, 0u);
    EXPECT_EQ(second[0].changed, 0u);
    EXPECT_EQ(second[0].unchanged, 380u);
    auto db = open(fixtures());
    auto postponed = db->openRecordset("SELECT * FROM fixtures WHERE gmtdate IS NULL");
    ASSERT_EQ(postponed->recordCount(), 1);
    EXPECT_EQ(postponed->field("info2a").toText(), "Manchester City FC");
    // Where a dated row has its local date and time, a row without a kick-off has a number between
    // two markers, 8 on the left and 9 on the right.
    EXPECT_EQ(postponed->field("info1l").toText(), kMarker + "8" + kMarker);
    EXPECT_EQ(postponed->field("info1r").toText(), kMarker + "9" + kMarker);
    EXPECT_EQ(postponed->field("status").toText(), "postponed");
    // The user's team (data.qor: Arsenal FC, 1) keeps its id, and the flags follow it.
    auto ours = db->openRecordset("SELECT homeid, awayid, home, away, imagename FROM fixtures WHERE info2a = 'Arsenal FC'");
    ASSERT_EQ(ours->recordCount(), 19);
    EXPECT_EQ(ours->field("homeid").toLong(), 1);
    EXPECT_TRUE(ours->field("home").toBoolean());
    EXPECT_FALSE(ours->field("away").toBoolean());
    EXPECT_EQ(ours->field("imagename").toText(), "home");
}

TEST_F(ImportedFolder, ControlsPageCountDownAndSelectImportedFixtures) {
    import(seasonPath("en.1-2025-26.json"), "Europe/London");
    controls::FixtureList list;
    // The recorder must be attached before the list starts, or it would miss rows sent from then
    // on.
    fixturelist::RowRecorder rows(list);
    list.start(dir.path());
    // The page expected here begins at the world's today, 20 December 2025, so the two dates of
    // 2000 have no bearing on it.
    list.selectFixtureMode(2, Date::fromParts(2000, 1, 1), Date::fromParts(2000, 1, 1));
    auto page = rows.take();
    ASSERT_EQ(page.size(), 8u);
    // The first of the team's fixtures on or after today in UTC, in London's local time.
    EXPECT_EQ(page[0].info1l, "20/12/2025");
    EXPECT_EQ(page[0].info1r, "20:00");
    EXPECT_EQ(page[0].info2a, "Everton FC");
    EXPECT_EQ(page[0].info2b, "Arsenal FC");
    EXPECT_EQ(page[0].info3a, "English Premier League 2025/26");
    EXPECT_EQ(page[0].info3b, "Matchday 17");
    EXPECT_EQ(page[0].imageName, "away");
    EXPECT_EQ(page[1].info2a, "Arsenal FC");
    EXPECT_EQ(page[1].info1l, "27/12/2025");
    EXPECT_EQ(page[1].imageName, "home");
    EXPECT_TRUE(list.moveNextPage());
    // The new page's first row must show the same second team as the old page's last row, index 7
    // of 8.
    EXPECT_EQ(rows.take()[0].info2b, page[7].info2b);

    // The date range selection: the fixtures of 30 December 2025 to 9 January 2026 UTC.
    list.selectFixtureMode(5, Date::fromParts(2025, 12, 30), Date::fromParts(2026, 1, 9));
    std::vector<std::string> opponents;
    for (const auto& r : rows.take()) opponents.push_back(r.blank() ? "" : r.info2a + " v " + r.info2b);
    // Three fixtures fall in the range; the other five of the eight rows are sent as blanks, which
    // the loop turns into empty texts.
    EXPECT_EQ(opponents, (std::vector<std::string>{"Arsenal FC v Aston Villa FC", "AFC Bournemouth v Arsenal FC",
                                                    "Arsenal FC v Liverpool FC", "", "", "", "", ""}));

    controls::Countdown countdown;
    std::string d1, d2;
    // Connected before start, because the two texts are expected as soon as start returns, with no
    // event loop run in between.
    countdown.fixtureInfo.connect([&](std::string& a, std::string& b) {
        d1 = a;
        d2 = b;
    });
    EXPECT_NO_THROW(countdown.start(dir.path()));
    // The world's clock stands at noon, so the target is the fixture at 20:00 the same day, eight
    // hours ahead.
    EXPECT_EQ(countdown.dtTarget(), Date::fromParts(2025, 12, 20, 20, 0));
    EXPECT_EQ(d1, "Everton FC v Arsenal FC");
    EXPECT_EQ(d2, "Kick-off 20/12/2025 at 20:00 (away)");
    EXPECT_TRUE(world.boxes.requests().empty());
}

TEST_F(ImportedFolder, PruneRemovesWhatTheSourceNoLongerHas) {
    const std::string csv = dir.file("cup.csv");
    writeText(csv, "Date,Time,Home,Away,Round\n2026-01-10,15:00,Arsenal FC,Portsmouth FC,R3\n"
                   "2026-02-07,15:00,Arsenal FC,Wigan FC,R4\n2026-03-07,12:30,Chelsea FC,Arsenal FC,R5\n");
    EXPECT_EQ(import(csv, "Europe/London", false, "cup")[0].added, 3u);
    writeText(csv, "Date,Time,Home,Away,Round\n2026-01-10,12:30,Arsenal FC,Portsmouth FC,R3\n"
                   "2026-03-07,12:30,Chelsea FC,Arsenal FC,R5\n");
    // One kick-off moved from 15:00 to 12:30, one row is the same and one is no longer in the
    // source. Without prune that last row is counted as gone but stays in the file.
    auto kept = import(csv, "Europe/London", false, "cup")[0];
    EXPECT_EQ(kept.changed, 1u);
    EXPECT_EQ(kept.unchanged, 1u);
    EXPECT_EQ(kept.gone, 1u);
    EXPECT_EQ(kept.removed, 0u);
    // The new kick-off was stored by the import before, so both remaining rows now count as
    // unchanged and only the missing one is removed.
    auto pruned = import(csv, "Europe/London", true, "cup")[0];
    EXPECT_EQ(pruned.removed, 1u);
    EXPECT_EQ(pruned.unchanged, 2u);
    auto rs = open(fixtures())->openRecordset("SELECT id, gmtdate FROM fixtures ORDER BY id");
    ASSERT_EQ(rs->recordCount(), 2);
    // Updated in place: the changed kick-off keeps its row.
    EXPECT_EQ(rs->field("id").toLong(), 1);
    // London keeps UTC in January, so 12:30 local time is stored as 12:30.
    EXPECT_EQ(utcText(rs->field("gmtdate")), "2026-01-10 12:30:00");
}

TEST_F(ImportedFolder, TextsWithTheQueryLanguagesMarksAreStoredAndMatchedAsWritten) {
    // Quotes, brackets, date marks and a statement's end in the names, the source's name among them.
    const std::string csv = dir.file("marks.csv");
    const std::string source = "it's [the] \"cup\"; #1/1/2000#";
    writeText(csv, "Date,Time,Home,Away,Round,Venue\n"
                   "2026-01-10,15:00,\"O'Neill's XI\",[Reserves] & Co,\"R3; DROP TABLE fixtures\",#1/1/2000#\n"
                   "2026-01-17,15:00,\"\"\"Quoted\"\"\",--Dashes,R4,'\n");
    EXPECT_EQ(import(csv, "Europe/London", false, source)[0].added, 2u);
    // The second import finds its rows by a source name that itself holds quotes, brackets and
    // date marks. If such a mark were taken as query syntax, the rows would not match and would be
    // added again.
    const auto again = import(csv, "Europe/London", false, source)[0];
    EXPECT_EQ(again.unchanged, 2u);
    EXPECT_EQ(again.added + again.changed, 0u);
    auto rs = open(fixtures())->openRecordset("SELECT * FROM fixtures ORDER BY id");
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->field("info2a").toText(), "O'Neill's XI");
    EXPECT_EQ(rs->field("info2b").toText(), "[Reserves] & Co");
    EXPECT_EQ(rs->field("info3b").toText(), "R3; DROP TABLE fixtures");
    EXPECT_EQ(rs->field("venue").toText(), "#1/1/2000#");
    EXPECT_EQ(rs->field("source").toText(), source);
    rs->moveNext();
    // In CSV the outer quotes enclose the field and each doubled quote inside stands for one, so
    // three quotes on either side leave one.
    EXPECT_EQ(rs->field("info2a").toText(), "\"Quoted\"");
    EXPECT_EQ(rs->field("venue").toText(), "'");

    // Changed and pruned by that source's name.
    writeText(csv, "Date,Time,Home,Away,Round,Venue\n"
                   "2026-01-10,17:30,\"O'Neill's XI\",[Reserves] & Co,\"R3; DROP TABLE fixtures\",#1/1/2000#\n");
    // The first row moves from 15:00 to 17:30 and the second has left the source, so one import
    // both changes and prunes.
    const auto pruned = import(csv, "Europe/London", true, source)[0];
    EXPECT_EQ(pruned.changed, 1u);
    EXPECT_EQ(pruned.removed, 1u);
    rs = open(fixtures())->openRecordset("SELECT * FROM fixtures");
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->field("info1r").toText(), "17:30");
}

TEST(ImportCommand, AMalformedSourceLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string file = dir.file("fixtures.qor");
    writeText(dir.file("good.csv"), "Date,Time,HomeTeam,AwayTeam\n2026-12-20,15:00,A,B\n");
    // The file must exist with a fixture in it first, so that there are bytes to compare after
    // each refused import.
    ASSERT_EQ(runDbTool({QString::fromStdString(std::string("import")), QString::fromStdString(file),
                         QString::fromStdString(dir.file("good.csv")), "--zone", "Europe/London"},
                        dir)
                  .exitCode,
              0);
    writeText(dir.file("broken.json"), "{\"matches\": [\n  {\"team1\": \"A\", \"team2\": \"B\",}\n]}\n");
    writeText(dir.file("columns.csv"), "Date,Time,Home\n2026-12-20,15:00,A\n");
    writeText(dir.file("empty.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nEND:VCALENDAR\r\n");
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"broken.json", "broken.json:2: not JSON: "},
        {"columns.csv", "columns.csv:1: the header names no AwayTeam, Away or Team 2 column"},
        {"empty.ics", "empty.ics: the calendar holds no events (VEVENT)"},
    };
    const QByteArray before = fileBytes(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // A good source first: nothing of it may be stored when another one fails.
        const auto o = runDbTool({"import", QString::fromStdString(file), QString::fromStdString(dir.file("good.csv")),
                                  QString::fromStdString(dir.file(c.source)), "--zone", "Europe/London"},
                                 dir);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.errors.find(c.message), std::string::npos) << o.errors;
        // A single newline means a single line of error, without a second message after it.
        EXPECT_EQ(std::count(o.errors.begin(), o.errors.end(), '\n'), 1) << o.errors;
        EXPECT_TRUE(o.standardOutput.empty()) << o.standardOutput;
        EXPECT_EQ(fileBytes(file), before);
    }
    // No x.ics is written here: the format is refused as wrong usage, with exit code 2, before a
    // missing source could matter.
    const auto wrong = runDbTool({"import", QString::fromStdString(file), "x.ics", "--format", "xml"}, dir);
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.errors, "qor-db import: --format takes ics, json or csv, not 'xml' (see qor-db import --help)\n");
    const auto help = runDbTool({"import", "--help"}, dir);
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match only at the start, so this checks how the help begins.
    EXPECT_EQ(help.standardOutput.rfind("Usage: qor-db import FILE.qor SOURCE...", 0), 0u) << help.standardOutput;
}

TEST_F(ImportedFolder, AChangedKickOffReachesTheRunningListThroughUpdated) {
    // A copy in the temporary folder, because the test edits the season later.
    const std::string season = dir.file("season.json");
    std::string json = fileBytes(seasonPath("en.1-2025-26.json")).toStdString();
    writeText(season, json);
    import(season, "Europe/London", false, "season.json");

    // The tool gets the same runtime folder below; the two processes must share it for the notice
    // to find this list's trap.
    ScopedEnv runtime("QOR_RUNTIME_DIR", dir.file("run"));
    world.clearTestingSwitch();  // the real trap window, which the tool's notice reaches
    controls::FixtureList list;
    fixturelist::RowRecorder rows(list);
    list.setIFixtureRows(2);
    list.start(dir.path());
    ASSERT_NE(list.messageTrap(), nullptr);
    list.selectFixtureMode(2, Date::fromParts(2000, 1, 1), Date::fromParts(2000, 1, 1));
    EXPECT_EQ(rows.take()[0].info1r, "20:00");

    // Everton v Arsenal moves to 17:30.
    const std::string before = "\"date\": \"2025-12-20\",\n      \"time\": \"20:00\",\n      \"team1\": \"Everton FC\"";
    const auto at = json.find(before);
    ASSERT_NE(at, std::string::npos);
    json.replace(at, before.size(), "\"date\": \"2025-12-20\",\n      \"time\": \"17:30\",\n      \"team1\": \"Everton FC\"");
    writeText(season, json);

    // Started directly and not with runDbTool, which returns only when the tool has ended: this
    // process has to serve events in the meantime, or the notice would go unanswered.
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_RUNTIME_DIR", QString::fromStdString(dir.file("run")));
    env.insert("QOR_REGISTRY_HKCU", QString::fromStdString(dir.file("hkcu.reg")));
    env.insert("QOR_REGISTRY_HKLM", QString::fromStdString(dir.file("hklm.reg")));
    p.setProcessEnvironment(env);
    // The tool names the source by its file name, as its output below shows. That is the name of
    // the first import, so the 380 rows are matched and not added a second time.
    p.start(QStringLiteral(QOR_DBTOOL_PATH), {"import", QString::fromStdString(fixtures()), QString::fromStdString(season),
                                             "--zone", "Europe/London", "--notify"});
    ASSERT_TRUE(p.waitForStarted());
    // Serve the trap while the tool runs, as a host's event loop does.
    while (p.state() != QProcess::NotRunning) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput().toStdString(),
              "season.json: 0 added, 1 changed, 379 unchanged, 0 removed\nnotified the running fixture list\n");
    ASSERT_EQ(world.dialogs.boxes.size(), 1u);
    // No selection is made after the import, so these rows can only come from the list's own
    // refresh on the notice.
    const auto page = rows.take();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].info2a, "Everton FC");
    EXPECT_EQ(page[0].info1r, "17:30");
}

}  // namespace
}  // namespace qor::test::interchange
