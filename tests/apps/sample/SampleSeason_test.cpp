// The sample folder built from a season the user gives: any format an import
// reads, moved as the built-in one is, stored as an import stores it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "CommandLine.h"
#include "Sample.h"
#include "automation/Date.h"
#include "controls/clock/Countdown.h"
#include "database/QORDatabase.h"
#include "database/qorapp.h"
#include "interchange/FixtureStore.h"
#include "interchange/Source.h"
#include "support/Files.h"
#include "support/Seasons.h"
#include "support/TempDir.h"
#include "support/World.h"

namespace qor::test {
namespace {

using automation::Date;
namespace sample = dbtool::sample;
namespace ix = qor::interchange;

// Every sample folder here is built for this fixed day, so the moved dates come out the same on
// each run.
const QDate kToday(2026, 12, 20);

WorldOptions sampleWorld() { return {.zone = "Europe/London", .locale = "en_GB", .trap = Trap::Off}; }

// A file that cannot be opened fails the test but does not stop it: the array then comes back
// empty.
QJsonArray matchesOf(const std::string& path) {
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return QJsonDocument::fromJson(f.readAll()).object().value("matches").toArray();
}

// The built-in season written out as a table and as a club's calendar feed,
// from the JSON read here, not by the library's readers.
std::string seasonAsCsv(const QJsonArray& matches) {
    // A key missing from the JSON reads as empty text, so a match without a time keeps its row
    // with an empty Time cell. Nothing is quoted: a comma inside a name would shift the columns.
    std::string csv = "Date,Time,Home,Away,Round,Status\n";
    for (const auto& v : matches) {
        const auto m = v.toObject();
        csv += m.value("date").toString().toStdString() + "," + m.value("time").toString().toStdString() + "," +
               m.value("team1").toString().toStdString() + "," + m.value("team2").toString().toStdString() + "," +
               m.value("round").toString().toStdString() + "," + m.value("status").toString().toStdString() + "\n";
    }
    return csv;
}

// Date and time lose their separators to fit the calendar form: 2025-08-15 and 20:00 become
// 20250815T200000, read on London's clocks through TZID.
std::string seasonAsICalendar(const QJsonArray& matches) {
    std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Season//EN\r\n";
    // Counts only the events written, so each UID differs and a skipped match uses up no number.
    int uid = 0;
    for (const auto& v : matches) {
        const auto m = v.toObject();
        if (!m.contains("time")) continue;  // a feed leaves out what has no time
        const std::string when = m.value("date").toString().remove('-').toStdString() + "T" +
                                 m.value("time").toString().remove(':').toStdString() + "00";
        ics += "BEGIN:VEVENT\r\nUID:match-" + std::to_string(++uid) + "@season.example\r\nDTSTART;TZID=Europe/London:" +
               when + "\r\nSUMMARY:" + m.value("team1").toString().toStdString() + " v " +
               m.value("team2").toString().toStdString() + "\r\nCATEGORIES:Premier League\r\nEND:VEVENT\r\n";
    }
    return ics + "END:VCALENDAR\r\n";
}

// Seventeen significant digits tell any two doubles apart, so comparing these texts compares the
// stored dates exactly, not to the nearest second.
std::string serialText(const automation::Variant& v) {
    if (v.isNull()) return "NULL";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v.toDate().serial());
    return buf;
}

// What the controls show of each league fixture, by its two sides (each pair
// meets once at each ground): start, fallback texts, competition, the user's flags.
std::map<std::string, std::string> leagueRows(const std::string& dir) {
    database::QORDatabase db;
    EXPECT_EQ(db.start(dir, "fixtures.qor"), "");
    std::map<std::string, std::string> rows;
    // The competition name in the filter must be the one seasonFile passes in, or a given season
    // would yield no rows.
    for (auto rs = db.getDB()->openRecordset("SELECT * FROM fixtures WHERE info3a = 'Premier League'"); !rs->eof();
         rs->moveNext()) {
        // A second fixture with the same two sides would replace the first here, so a repeated
        // pairing shows up as a map that is too small.
        const std::string key = rs->field("info2a").toText() + " v " + rs->field("info2b").toText();
        // Club ids count only as "is the user's team" or not. Opponents may therefore be numbered
        // differently in two folders without the rows differing.
        rows[key] = serialText(rs->field("gmtdate")) + "|" + rs->field("info1l").toText() + "|" +
                    rs->field("info1r").toText() + "|" + rs->field("description1").toText() + "|" +
                    std::to_string(rs->field("homeid").toLong() == sample::kTeamId) +
                    std::to_string(rs->field("awayid").toLong() == sample::kTeamId) + rs->field("imagename").toText() +
                    std::to_string(rs->field("home").toBoolean()) + std::to_string(rs->field("away").toBoolean());
    }
    return rows;
}

// The second member stays empty for JSON, CSV and calendar files alike, so the reader has to find
// out the format itself. An empty team leaves the choice of team to the sample writer.
sample::SeasonFile seasonFile(const std::string& path, const std::string& zone, const std::string& team = "") {
    return {path, std::nullopt, {"", zone, "Premier League"}, team};
}

// The folder written without a season is the yardstick. The same matches are then fed in as JSON,
// CSV and calendar, and each stored row must equal the yardstick's row for the same pairing, moved
// date included.
TEST(SampleSeason, TheBuiltInSeasonGivenInAnyFormatLandsWhereTheBuiltInOneDoes) {
    World world{sampleWorld()};
    TempDir dir;
    sample::writeSampleFolder(dir.file("builtin"), kToday);
    // The closing slash matters when reading, because the library appends file names directly;
    // writeSampleFolder takes a path with or without it.
    const auto expected = leagueRows(dir.file("builtin/"));
    // 20 clubs each host the 19 others, 20 × 19 = 380, which also proves that no two fixtures
    // shared a key.
    ASSERT_EQ(expected.size(), 380u);

    const QJsonArray matches = matchesOf(builtInSeasonPath());
    writeText(dir.file("season.csv"), seasonAsCsv(matches));
    writeText(dir.file("season.ics"), seasonAsICalendar(matches));
    const struct {
        std::string file;
        std::size_t rows;  // the calendar has no postponed fixture
    } cases[] = {{builtInSeasonPath(), 380}, {dir.file("season.csv"), 380}, {dir.file("season.ics"), 379}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string folder = dir.file("given" + std::to_string(++n) + "/");
        // The team is given in lower case on purpose: it must be found regardless of case, and the
        // name stored below must have the season's own spelling, "Arsenal FC".
        const auto warnings = sample::writeSampleFolder(folder, kToday, seasonFile(c.file, "Europe/London", "arsenal fc"));
        EXPECT_TRUE(warnings.empty());
        const auto got = leagueRows(folder);
        EXPECT_EQ(got.size(), c.rows);
        std::size_t same = 0;
        for (const auto& [key, row] : got) {
            const auto it = expected.find(key);
            // This has to stop the test, since the next line dereferences the iterator.
            ASSERT_NE(it, expected.end()) << key;
            EXPECT_EQ(row, it->second) << key;
            same += row == it->second;
        }
        EXPECT_EQ(same, c.rows);

        database::QORDatabase data;
        ASSERT_EQ(data.start(folder, "data.qor"), "");
        EXPECT_EQ(database::qorapp::GetData(data, "team_name", database::qorapp::ShowMissing::No), "Arsenal FC");
        EXPECT_EQ(database::qorapp::getTeamID(data), sample::kTeamId);
    }
    EXPECT_TRUE(world.boxes.requests().empty());
}

// Stored dates are UTC, so each is turned back into Sydney time and held against the published
// kick-off. The clock time must be unchanged and all fixtures must have moved by one common number
// of whole weeks. A 19:35 kick-off is stored as 08:35 while Sydney is 11 hours ahead and as 09:35
// while it is 10.
TEST(SampleSeason, TheMovedSeasonKeepsItsWeekdaysAndItsClocksInItsZone) {
    // The Australian season, kicking off on Sydney's clocks, moved across both of its clock changes.
    World world{{.now = Date::fromParts(2026, 12, 20, 12, 0), .zone = "Australia/Sydney", .locale = "en_AU",
                 .trap = Trap::Off}};
    TempDir dir;
    const std::string season = seasonPath("au.1-2024-25.json");
    sample::writeSampleFolder(dir.path(), kToday, sample::SeasonFile{season, std::nullopt, {"", "Australia/Sydney", ""}, ""});

    std::map<std::string, std::vector<QDateTime>> published;  // home|away|round -> local kick-offs
    for (const auto& v : matchesOf(season)) {
        const auto m = v.toObject();
        if (!m.contains("time")) continue;
        published[m.value("team1").toString().toStdString() + "|" + m.value("team2").toString().toStdString() + "|" +
                  m.value("round").toString().toStdString()]
            .push_back(QDateTime(QDate::fromString(m.value("date").toString(), Qt::ISODate),
                                 QTime::fromString(m.value("time").toString(), "HH:mm")));
    }
    const QTimeZone sydney("Australia/Sydney");
    database::QORDatabase db;
    ASSERT_EQ(db.start(dir.path(), "fixtures.qor"), "");
    std::set<qint64> moves;
    std::set<int> offsets;
    std::size_t checked = 0;
    // Rows without a date are left out here just as matches without a time were left out of the
    // published list, so each row read must have a counterpart there.
    for (auto rs = db.getDB()->openRecordset("SELECT * FROM fixtures WHERE gmtdate IS NOT NULL"); !rs->eof(); rs->moveNext()) {
        const auto it = published.find(rs->field("info2a").toText() + "|" + rs->field("info2b").toText() + "|" +
                                       rs->field("info3b").toText());
        ASSERT_NE(it, published.end());
        if (it->second.size() != 1) continue;  // a pairing twice in a round: which is which is the store's business
        const auto p = rs->field("gmtdate").toDate().parts();
        // The parts are marked as UTC explicitly; otherwise Qt would read them in the machine's
        // own zone.
        const QDateTime utc(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second), Qt::UTC);
        const QDateTime local = utc.toTimeZone(sydney);
        EXPECT_EQ(local.time(), it->second[0].time()) << it->first;
        // The move is counted between local dates. A 10:30 kick-off at 11 hours ahead is 23:30 UTC
        // on the day before, so UTC dates would give a second, wrong distance.
        moves.insert(it->second[0].date().daysTo(local.date()));
        offsets.insert(local.offsetFromUtc());
        ++checked;
    }
    // Keeps the loop from passing on few or no rows, since skipped pairings are not counted.
    EXPECT_GT(checked, 160u);
    // One single distance means the season moved as a block; a multiple of 7 then keeps every
    // weekday, and a nonzero one shows that it moved at all.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(*moves.begin() % 7, 0);
    EXPECT_NE(*moves.begin(), 0);
    // Both offsets must occur, or the season would not have crossed a clock change and the check
    // on local times would prove little.
    EXPECT_EQ(offsets, (std::set<int>{10 * 3600, 11 * 3600}));

    // The countdown counts down to the team's next fixture of the moved season, on the user's clocks.
    controls::Countdown countdown;
    countdown.start(dir.path());
    // The user's team has id 1, on either side of a fixture; ordering by date makes the first row
    // the next fixture.
    auto next = db.getDB()->openRecordset(
        "SELECT gmtdate FROM fixtures WHERE (homeid = 1 OR awayid = 1) AND gmtdate >= #12/20/2026 12:00# ORDER BY gmtdate");
    ASSERT_FALSE(next->eof());
    const auto p = next->field("gmtdate").toDate().parts();
    const QDateTime local = QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute), Qt::UTC).toTimeZone(sydney);
    EXPECT_EQ(countdown.dtTarget(), Date::fromParts(local.date().year(), local.date().month(), local.date().day(),
                                                    local.time().hour(), local.time().minute()));
    EXPECT_TRUE(world.boxes.requests().empty());
}

TEST(SampleSeason, TheTeamIsTheOneNamedElseTheSideThatPlaysMostOften) {
    World world{sampleWorld()};
    TempDir dir;
    // Wigan, Bolton and Bury twice each, Rochdale once.
    writeText(dir.file("cup.csv"), "Date,Time,Home,Away\n2026-01-10,15:00,Wigan,Bolton\n2026-01-17,15:00,Bolton,Bury\n"
                                   "2026-01-24,15:00,Bury,Wigan\n2026-01-31,15:00,Rochdale,Wigan Athletic\n");
    // Without a name, three sides tie at two fixtures each and Bolton, first by alphabet, is
    // expected, although Wigan comes first in the file. A given name is matched without regard to
    // case or outer blanks.
    const struct {
        std::string team, expected;
    } cases[] = {{"", "Bolton"}, {"  WIGAN ", "Wigan"}, {"bury", "Bury"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.team);
        const std::string folder = dir.file("app" + std::to_string(++n) + "/");
        sample::writeSampleFolder(folder, kToday, seasonFile(dir.file("cup.csv"), "Europe/London", c.team));
        database::QORDatabase data;
        ASSERT_EQ(data.start(folder, "data.qor"), "");
        EXPECT_EQ(database::qorapp::GetData(data, "team_name", database::qorapp::ShowMissing::No), c.expected);
        database::QORDatabase fixtures;
        ASSERT_EQ(fixtures.start(folder, "fixtures.qor"), "");
        auto ours = fixtures.getDB()->openRecordset("SELECT * FROM fixtures WHERE homeid = 1 OR awayid = 1");
        // Every row carrying the team's id must name the expected side in full. Had "Wigan
        // Athletic" been taken for Wigan, the Rochdale fixture would turn up here and fail.
        for (; !ours->eof(); ours->moveNext()) {
            EXPECT_TRUE(ours->field("info2a").toText() == c.expected || ours->field("info2b").toText() == c.expected);
        }
    }
}

TEST(SampleSeason, AnImportOfTheSameSeasonUpdatesTheSamplesRowsInPlace) {
    World world{sampleWorld()};
    TempDir dir;
    sample::writeSampleFolder(dir.path(), kToday, seasonFile(builtInSeasonPath(), "Europe/London"));
    // The real dates come back over the moved ones, in the same rows.
    auto read = ix::readSourceFile(builtInSeasonPath(), std::nullopt, {"", "Europe/London", "Premier League"});
    std::vector<ix::SourceWarning> warnings;
    // The same matches, zone and competition went into the sample, so each of the 380 fixtures
    // must find its existing row: nothing added, everything changed, because the dates differ.
    const auto counts = ix::importIntoFile(dir.file("fixtures.qor"), {{"en.1-2025-26.json", read.fixtures}},
                                           {.prune = false, .team = ix::teamOfFolder(dir.file("fixtures.qor")), .progress = {}},
                                           warnings);
    // One source goes in, so one set of counts comes out; the check must hold before counts[0] is
    // read.
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].added, 0u);
    EXPECT_EQ(counts[0].changed, 380u);
    EXPECT_EQ(counts[0].gone, 0u);
}

// Runs the real command line with seasons that fail at different points: unreadable JSON, a local
// time without a zone, a team that does not play, and a file that is not there. Each must end with
// exit code 1, a one-line message, no normal output and no folder.
TEST(SampleSeason, ASeasonThatDoesNotReadWritesNothing) {
    World world{sampleWorld()};
    TempDir dir;
    writeText(dir.file("broken.json"), "{\"matches\": [\n  {\"team1\": \"A\", \"team2\": \"B\",}\n]}\n");
    writeText(dir.file("local.csv"), "Date,Time,Home,Away\n2026-01-10,15:00,Wigan,Bolton\n");
    const struct {
        std::vector<std::string> options;
        std::string error;
    } cases[] = {
        {{"--season", dir.file("broken.json")}, dir.file("broken.json") + ":2: not JSON: "},
        {{"--season", dir.file("local.csv")}, "local.csv:2: the time \"15:00\" is local and the table names no zone"},
        {{"--season", dir.file("local.csv"), "--zone", "Europe/London", "--team", "Bury"}, "'Bury' plays no fixture of"},
        {{"--season", dir.file("missing.ics")}, "missing.ics: cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // All cases share this path, which nothing creates beforehand, so its absence at the end
        // shows that the failed run wrote nothing.
        const std::string target = dir.file("app");
        std::vector<std::string> args{"qor-db", "sample", target, "--today", "2026-12-20"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // argv points into the strings of args, so args must be complete by now: adding to it
        // later could move them and leave the pointers dangling.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        EXPECT_EQ(dbtool::runCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), 1);
        const std::string message = err.str();
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
        // Exactly one newline means the error is a single finished line.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target))) << "the folder was written";
    }
}

}  // namespace
}  // namespace qor::test
