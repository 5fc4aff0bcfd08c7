// The calendar export, read back by an independent parser (Python's icalendar).
#include <gtest/gtest.h>

#include <sstream>

#include "InterchangeSupport.h"
#include "Sample.h"
#include "database/QORDatabase.h"
#include "interchange/ICalendarWriter.h"

namespace qor::test::interchange {
namespace {

// Checks the calendar export from outside: the tool writes a team's fixtures as iCalendar text, a
// Python script turns that text into tab-separated lines, and events() splits them into fields to
// compare with the rows the engine reads from the same file. The first test feeds in two
// friendlies, exports twice and compares instants, texts and UIDs; the second calls exportUid
// directly for the rule behind the UIDs. Sample, import, export and parse must run in that order,
// as each uses what the one before left in the temporary folder.
std::vector<std::vector<std::string>> events(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        // What follows the last tab is a field too, even when empty: "a", tab, tab, "b" gives
        // three fields, and a line ending in a tab still gets its last one. The check for six
        // fields below relies on this.
        fields.push_back(line.substr(start));
        out.push_back(fields);
    }
    return out;
}

TEST(ExportIcs, ATeamCalendarParsesWithTheSameInstantsAndKeepsItsUids) {
    TempDir dir;
    dbtool::sample::writeSampleFolder(dir.path(), QDate(2025, 12, 20));
    const QString file = QString::fromStdString(dir.file("fixtures.qor"));
    writeText(dir.file("feed.ics"),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
              "BEGIN:VEVENT\r\nUID:friendly-1@club.example\r\nDTSTART;TZID=Europe/London:20260801T150000\r\n"
              "SUMMARY:Arsenal FC v Celtic FC\r\nLOCATION:Emirates Stadium\\, London\r\nCATEGORIES:Friendly\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nUID:friendly-2@club.example\r\nDTSTART:20260808T180000Z\r\n"
              "SUMMARY:Arsenal FC v Ajax\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(runDbTool({"import", file, QString::fromStdString(dir.file("feed.ics"))}, dir).exitCode, 0);

    const auto exported = runDbTool({"export-ics", file, "FixtureList2", "p_teamid=1", "--output",
                                     QString::fromStdString(dir.file("team.ics")), "--postponed", "mark"},
                                    dir);
    ASSERT_EQ(exported.exitCode, 0) << exported.errors;
    const auto parsed = runPython("ics_events.py", {QString::fromStdString(dir.file("team.ics"))}, dir);
    ASSERT_EQ(parsed.exitCode, 0) << parsed.errors;
    const auto got = events(parsed.standardOutput);

    // What the stored rows say, read through the engine.
    auto db = database::engine::openDatabase(file.toStdString(), {false, true, database::connectString()});
    auto rs = db->openRecordset("SELECT * FROM fixtures WHERE (homeid = 1 OR awayid = 1) AND gmtdate IS NOT NULL ORDER BY gmtdate, id");
    std::vector<std::string> instants;
    for (; !rs->eof(); rs->moveNext()) {
        instants.push_back(utcText(rs->field("gmtdate")));
    }
    // Two empty lists would compare equal, so the sample must first supply enough dated fixtures.
    ASSERT_GT(instants.size(), 30u);
    std::vector<std::string> timed;
    std::set<std::string> uids;
    for (const auto& e : got) {
        ASSERT_EQ(e.size(), 6u);
        uids.insert(e[0]);
        // A date alone, such as 2026-08-01, has 10 characters; with a time it has 19. Cancelled
        // events stay out of this list, so the comparison holds only if no dated row read above
        // stands for one. Order counts as well: the export must list its events by instant, as the
        // query does.
        if (e[1].size() > 10 && e[5] != "CANCELLED") timed.push_back(e[1]);
    }
    EXPECT_EQ(timed, instants);
    EXPECT_EQ(uids.size(), got.size()) << "UIDs repeat";

    // The expectations in the loop run only for events that are found; these flags make a missing
    // friendly fail the test.
    bool friendly = false, cancelled = false, postponed = false;
    for (const auto& e : got) {
        if (e[0] == "friendly-1@club.example") {
            friendly = true;
            // The feed gave 15:00 in London, which on 1 August is summer time, one hour ahead of
            // UTC.
            EXPECT_EQ(e[1], "2026-08-01 14:00:00");
            EXPECT_EQ(e[2], "Arsenal FC v Celtic FC");
            EXPECT_EQ(e[3], "Emirates Stadium, London");
            EXPECT_EQ(e[4], "Friendly");
        }
        if (e[0] == "friendly-2@club.example") {
            cancelled = true;
            EXPECT_EQ(e[1], "2026-08-08 18:00:00");
            EXPECT_EQ(e[5], "CANCELLED");
        }
        // The sample's postponed fixture has no former day: it cannot be placed.
        postponed = postponed || e[2].find("(postponed)") != std::string::npos;
        if (e[2] == "Arsenal FC v Semi-final 2 winner") {
            EXPECT_EQ(e[4], "League Cup");
        }
    }
    EXPECT_TRUE(friendly);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(postponed);

    // A second export gives the same UIDs, to a subscriber the same events.
    const auto again = runDbTool({"export-ics", file, "FixtureList2", "p_teamid=1"}, dir);
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    writeText(dir.file("again.ics"), again.standardOutput);
    std::set<std::string> againUids;
    for (const auto& e : events(runPython("ics_events.py", {QString::fromStdString(dir.file("again.ics"))}, dir).standardOutput))
        againUids.insert(e[0]);
    EXPECT_EQ(againUids, uids);

    const auto wrong = runDbTool({"export-ics", file, "FixtureList2", "p_teamid=one"}, dir);
    // Wrong usage ends with 2, unlike a source that cannot be read, which ends with 1 in the
    // import tests.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.errors, "qor-db export-ics: p_teamid=one: the parameter is a whole number (see qor-db export-ics --help)\n");
}

TEST(ExportIcs, UidsFollowTheSourceIdElseTheFixturesIdentity) {
    // An id from the source is passed on as it is, and the names play no part.
    EXPECT_EQ(qor::interchange::exportUid("feed.ics", "abc@club", "", "", "A", "B"), "abc@club");
    const auto derived = qor::interchange::exportUid("", "", "League Cup", "Final", "Arsenal FC", "Chelsea FC");
    // Without a source id the UID is derived: 40 characters and the 13 of the suffix, 53 in all.
    EXPECT_EQ(derived.size(), 40u + std::string("@qor-fixtures").size());
    // Letter case and blanks do not make another fixture.
    EXPECT_EQ(qor::interchange::exportUid("", "", "league cup", "Final ", "Arsenal  FC", "Chelsea FC"), derived);
    // Home and away are not interchangeable, so the return match gets a UID of its own.
    EXPECT_NE(qor::interchange::exportUid("", "", "League Cup", "Final", "Chelsea FC", "Arsenal FC"), derived);
}

}  // namespace
}  // namespace qor::test::interchange
