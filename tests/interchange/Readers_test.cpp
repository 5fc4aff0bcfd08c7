// The readers of calendars, seasons and tables, on small sources written for
// each rule.
#include <gtest/gtest.h>

#include <QDateTime>

#include "interchange/CsvReader.h"
#include "interchange/ICalendarReader.h"
#include "interchange/SeasonJsonReader.h"
#include "interchange/Source.h"
#include "interchange/TimeText.h"

namespace qor::interchange {
namespace {

// Like the readers' kickOffUtc, this counts seconds since the epoch, so the two compare directly.
std::int64_t utc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toSecsSinceEpoch();
}

std::string calendar(const std::string& body, const std::string& extra = "") {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Club feed//EN\r\n" + extra + body + "END:VCALENDAR\r\n";
}

// Adds one line before and one after the given lines, each of which must bring its own line end.
// An event with three lines inside thus takes up five.
std::string event(const std::string& lines) { return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n"; }

// A zone the system's database does not know by this name, described in the file.
const std::string kOwnZone =
    "BEGIN:VTIMEZONE\r\nTZID:Club Local Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701025T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T010000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// Six events give their start in six ways: in UTC, with an IANA zone, with a zone described in the
// file, with a Windows zone name, without a zone, and as a bare date. The first five must end as
// an instant. The bare date must not get an invented time.
TEST(ICalendarReader, EveryFormOfStartBecomesOneUtcInstant) {
    const std::string ics = calendar(
        event("UID:utc@club\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:20251220T150000Z\r\nSUMMARY:Arsenal v Chelsea\r\n") +
            event("UID:tzid@club\r\nDTSTART;TZID=Europe/London:20250816T150000\r\nSUMMARY:Arsenal vs Leeds United\r\n") +
            event("UID:own@club\r\nDTSTART;TZID=Club Local Time:20250816T150000\r\nSUMMARY:Arsenal v Fulham\r\n") +
            event("UID:windows@club\r\nDTSTART;TZID=AUS Eastern Standard Time:20241220T193500\r\nSUMMARY:Sydney FC v Perth Glory\r\n") +
            event("UID:floating@club\r\nDTSTART:20251226T123000\r\nSUMMARY:Brentford - Arsenal\r\n") +
            event("UID:allday@club\r\nDTSTART;VALUE=DATE:20260103\r\nSUMMARY:Arsenal v Everton\r\n"),
        kOwnZone);
    // The zone given here serves the floating event, which names none itself. Events with a TZID
    // keep their own: the Sydney match at 19:35 in December is +11 and becomes 08:35 UTC, whatever
    // this argument says.
    const auto r = readICalendar(ics, {"feed.ics", "Europe/London", ""});
    // The loop below indexes fixtures by position, so a wrong count has to stop the test here.
    ASSERT_EQ(r.fixtures.size(), 6u);
    // None of these forms is doubtful, so neither the zone taken from the file nor the missing
    // time of day may raise a warning.
    EXPECT_TRUE(r.warnings.empty());
    const struct {
        const char* uid;
        // Empty for the event that has a date and no time.
        std::optional<std::int64_t> utc;
        FixtureStatus status;
        QDate day;
    } expected[] = {
        {"utc@club", utc(2025, 12, 20, 15, 0), FixtureStatus::Scheduled, {2025, 12, 20}},
        {"tzid@club", utc(2025, 8, 16, 14, 0), FixtureStatus::Scheduled, {2025, 8, 16}},
        {"own@club", utc(2025, 8, 16, 14, 0), FixtureStatus::Scheduled, {2025, 8, 16}},
        {"windows@club", utc(2024, 12, 20, 8, 35), FixtureStatus::Scheduled, {2024, 12, 20}},
        {"floating@club", utc(2025, 12, 26, 12, 30), FixtureStatus::Scheduled, {2025, 12, 26}},
        {"allday@club", std::nullopt, FixtureStatus::TimeToBeConfirmed, {2026, 1, 3}},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].uid);
        // Comparing by index also checks that the fixtures keep the order of the events in the
        // source.
        EXPECT_EQ(r.fixtures[i].uid, expected[i].uid);
        // Both sides are optional, so the all-day event passes if its kick-off is empty, not if it
        // is midnight.
        EXPECT_EQ(r.fixtures[i].kickOffUtc, expected[i].utc);
        EXPECT_EQ(r.fixtures[i].status, expected[i].status);
        // The day is kept apart from the instant, so a match without a time still has its date.
        EXPECT_EQ(r.fixtures[i].localDay, expected[i].day);
    }
    EXPECT_EQ(r.fixtures[4].home, "Brentford");
    EXPECT_EQ(r.fixtures[4].away, "Arsenal");
}

// Unfolding has to come before the values are read, since a fold can fall in the middle of a word.
// Escapes are then resolved in the text values.
TEST(ICalendarReader, FoldedLinesEscapesStatusAndCategoriesAreKept) {
    // A line break followed by one blank is a fold, and exactly that one blank goes with it. After
    // "folded" there is one blank, so the uid closes up; before "United" there are two, so one
    // survives as the space between the words.
    const std::string ics = calendar(event(
        "UID:a-very-long-uid-that-is-folded\r\n @club.example\r\nDTSTART:20251220T150000Z\r\n"
        "SUMMARY:Premier League: Brighton & Hove Albion v Manchester\r\n  United\r\n"
        "LOCATION:The Amex\\, Falmer\\; Brighton\r\nDESCRIPTION:Gates open at 13:30.\\nBring your card.\r\n"
        "CATEGORIES:Premier League,Matchday 17\r\nSTATUS:CANCELLED\r\n"));
    // No zone is needed here because the start ends in Z.
    const auto r = readICalendar(ics, {"feed.ics", "", ""});
    ASSERT_EQ(r.fixtures.size(), 1u);
    const Fixture& f = r.fixtures[0];
    EXPECT_EQ(f.uid, "a-very-long-uid-that-is-folded@club.example");
    EXPECT_EQ(f.home, "Brighton & Hove Albion");
    EXPECT_EQ(f.away, "Manchester United");
    EXPECT_EQ(f.venue, "The Amex, Falmer; Brighton");
    EXPECT_EQ(f.notes, "Gates open at 13:30.\nBring your card.");
    // The summary's prefix and the first category say the same, so this does not tell which of
    // them was used. It does show that the second category is not joined on.
    EXPECT_EQ(f.competition, "Premier League");
    // A cancelled match stays in the result and keeps its kick-off, as the next check shows.
    EXPECT_EQ(f.status, FixtureStatus::Cancelled);
    EXPECT_EQ(f.kickOffUtc, utc(2025, 12, 20, 15, 0));
}

// Doubtful times still give a fixture together with a warning, while an event that is no match
// gives a warning and no fixture. Three events therefore end as two fixtures and three warnings.
TEST(ICalendarReader, GapAndRepeatedHourAreWarnedByLineAndOtherEventsSkipped) {
    const std::string ics = calendar(
        event("UID:gap\r\nDTSTART;TZID=Europe/London:20260329T013000\r\nSUMMARY:A v B\r\n") +
        event("UID:twice\r\nDTSTART;TZID=Europe/London:20251026T013000\r\nSUMMARY:C v D\r\n") +
        event("UID:training\r\nDTSTART:20251220T100000Z\r\nSUMMARY:Open training\r\n"));
    const auto r = readICalendar(ics, {"feed.ics", "", ""});
    ASSERT_EQ(r.fixtures.size(), 2u);
    // The gap is read at +0 and gives 01:30 UTC. The repeated hour in the next check takes its
    // first pass at +1 and gives 00:30 UTC.
    EXPECT_EQ(r.fixtures[0].kickOffUtc, utc(2026, 3, 29, 1, 30));
    EXPECT_EQ(r.fixtures[1].kickOffUtc, utc(2025, 10, 26, 0, 30));
    ASSERT_EQ(r.warnings.size(), 3u);
    EXPECT_EQ(r.warnings[0].line, 4u);
    EXPECT_NE(r.warnings[0].text.find("does not exist"), std::string::npos);
    EXPECT_EQ(r.warnings[1].line, 9u);
    EXPECT_NE(r.warnings[1].text.find("occurs twice"), std::string::npos);
    EXPECT_EQ(r.warnings[2].line, 14u);
    // The skipped event is named by its summary, so that a user can tell whether a real match was
    // lost.
    EXPECT_NE(r.warnings[2].text.find("Open training"), std::string::npos);
}

TEST(Readers, MalformedSourcesGiveOneErrorNamingFileAndLine) {
    const struct {
        const char* name;
        // Without a value, readSource has to work out the format itself. With one, the named
        // reader is used.
        std::optional<SourceFormat> format;
        std::string bytes;
        std::string zone;
        // The start of the expected message. For broken.json it stops where the JSON parser's own
        // words begin.
        std::string message;
    } cases[] = {
        {"no-events.ics", std::nullopt, calendar(""), "", "no-events.ics: the calendar holds no events (VEVENT)"},
        {"floating.ics", std::nullopt, calendar(event("DTSTART:20251226T123000\r\nSUMMARY:A v B\r\n")), "",
         "floating.ics:4: the event's time is floating (no zone, not UTC): say where with --zone"},
        {"zone.ics", std::nullopt, calendar(event("DTSTART;TZID=Nowhere:20251226T123000\r\nSUMMARY:A v B\r\n")), "",
         "zone.ics:4: the time zone \"Nowhere\" is neither in the system's zone database nor described in the file"},
        {"offset.ics", std::nullopt,
         calendar(event("DTSTART;TZID=Far Out:20250816T150000\r\nSUMMARY:A v B\r\n"),
                  "BEGIN:VTIMEZONE\r\nTZID:Far Out\r\nBEGIN:STANDARD\r\nDTSTART:19701025T020000\r\n"
                  "TZOFFSETFROM:+0100\r\nTZOFFSETTO:30000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"),
         "", "offset.ics:12: the time zone \"Far Out\" described in the file sets its clocks a day or more from UTC"},
        {"nostart.ics", std::nullopt, calendar(event("UID:x\r\nSUMMARY:A v B\r\n")), "",
         "nostart.ics:4: the event has no DTSTART"},
        {"broken.json", std::nullopt, "{\n  \"matches\": [\n    {\"team1\": \"A\",\n  ]\n}\n", "",
         "broken.json:4: not JSON: "},
        {"notime.json", std::nullopt,
         "{\"matches\": [\n{\"date\": \"2025-08-16\", \"time\": \"15:00\", \"team1\": \"A\", \"team2\": \"B\"},\n"
         "{\"date\": \"2025-08-16\", \"time\": \"quarter past\", \"team1\": \"C\", \"team2\": \"D\"}\n]}",
         "Europe/London", "notime.json:3: match 2: \"quarter past\" is not a time of the form 15:00 or 13:00 UTC-6"},
        {"nozone.json", std::nullopt, "{\"matches\": [{\"date\": \"2025-08-16\", \"time\": \"15:00\", \"team1\": \"A\", \"team2\": \"B\"}]}",
         "", "nozone.json:1: match 1: the time \"15:00\" is local and the season names no zone: say where with --zone"},
        {"columns.csv", SourceFormat::Csv, "Date,Time,HomeTeam\n2025-08-16,15:00,Arsenal\n", "Europe/London",
         "columns.csv:1: the header names no AwayTeam, Away or Team 2 column"},
        {"date.csv", std::nullopt, "Date,Time,HomeTeam,AwayTeam\n16/08/2025,15:00,A,B\n\n31/02/2025,15:00,C,D\n",
         "Europe/London", "date.csv:4: \"31/02/2025\" is not a date (2026-12-20, 20/12/2026, Sat Aug 12 2023)"},
        {"quote.csv", std::nullopt, "Date,HomeTeam,AwayTeam\n2025-08-16,\"Arsenal,B\n", "", "quote.csv:2: a quoted field is not closed."},
        {"unknown.txt", std::nullopt, "Kick-offs: Saturday\n", "", "unknown.txt:1: not a calendar"},
        // Days a data file cannot hold (years 100 to 9999) are refused by the reader, naming the line.
        {"year25.json", std::nullopt, "{\"matches\": [\n{\"date\": \"0025-10-26\", \"team1\": \"A\", \"team2\": \"B\"}]}", "",
         "year25.json:2: the day 0025-10-26 lies outside the years 100 to 9999 that a data file holds"},
        {"year10000.json", std::nullopt,
         "{\"matches\": [\n{\"date\": \"9999-12-31\", \"time\": \"23:30 UTC-6\", \"team1\": \"A\", \"team2\": \"B\"}]}", "",
         "year10000.json:2: the kick-off in UTC on 10000-01-01 lies outside the years 100 to 9999 that a data file holds"},
        {"year99.csv", SourceFormat::Csv, "Date,HomeTeam,AwayTeam\n2025-08-16,A,B\n0099-12-31,C,D\n", "",
         "year99.csv:3: the day 0099-12-31 lies outside the years 100 to 9999 that a data file holds"},
        {"year50.ics", std::nullopt, calendar(event("DTSTART:00500101T120000Z\r\nSUMMARY:A v B\r\n")), "",
         "year50.ics:4: the day 0050-01-01 lies outside the years 100 to 9999 that a data file holds"},
    };
    // The year limits apply to the local day and also to the instant. In year10000.json the day
    // 9999-12-31 is allowed, but 23:30 at UTC-6 is 05:30 UTC on 10000-01-01, which is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readSource(c.bytes, c.format, {c.name, c.zone, ""});
            // Reached when nothing was thrown. It records a failure and lets the remaining sources
            // run.
            ADD_FAILURE() << "no error";
        } catch (const SourceError& e) {
            // Compares only as many characters as the case gives, so further text after them goes
            // unnoticed. The full message is printed on a mismatch.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
            // The error also carries the file name by itself, without the line number that stands
            // in the message.
            EXPECT_EQ(e.file(), c.name);
        }
    }
}

// Shows how the status follows from what a match has. A date without a time is to be confirmed, a
// match without a date counts as postponed, and a stated status wins over both.
TEST(SeasonJsonReader, OffsetsInTheTimeRoundsGroupsAndPostponedMatches) {
    const std::string json = R"({"name": "World Cup 2026", "matches": [
      {"round": "Matchday 1", "group": "Group A", "date": "2026-06-11", "time": "13:00 UTC-6", "team1": "Mexico", "team2": "South Africa", "ground": "Mexico City"},
      {"round": "Matchday 1", "date": "2026-06-12", "time": "20:00 UTC+1", "team1": "X", "team2": "Y"},
      {"round": "Matchday 2", "date": "2026-06-13", "team1": "P", "team2": "Q"},
      {"round": "Matchday 2", "date": "2026-06-14", "status": "postponed", "team1": "R", "team2": "S"},
      {"round": "Matchday 3", "team1": "T", "team2": "U"}
    ]})";
    // No zone is passed. That works because the two times present bring their offsets and the
    // other matches have no time to convert.
    const auto r = readSeasonJson(json, {"wc.json", "", ""});
    ASSERT_EQ(r.fixtures.size(), 5u);
    // 13:00 at UTC-6 is 19:00 UTC: the offset is subtracted, so a negative one moves the instant
    // later. 20:00 at UTC+1 below also lands on 19:00.
    EXPECT_EQ(r.fixtures[0].kickOffUtc, utc(2026, 6, 11, 19, 0));
    // The group goes in front of the round when the match has one.
    EXPECT_EQ(r.fixtures[0].round, "Group A, Matchday 1");
    EXPECT_EQ(r.fixtures[0].venue, "Mexico City");
    EXPECT_EQ(r.fixtures[0].competition, "World Cup 2026");
    EXPECT_EQ(r.fixtures[0].line, 2u);
    EXPECT_EQ(r.fixtures[1].kickOffUtc, utc(2026, 6, 12, 19, 0));
    EXPECT_EQ(r.fixtures[2].status, FixtureStatus::TimeToBeConfirmed);
    EXPECT_EQ(r.fixtures[3].status, FixtureStatus::Postponed);
    // A postponed match that gives a date keeps it.
    EXPECT_EQ(r.fixtures[3].localDay, QDate(2026, 6, 14));
    EXPECT_EQ(r.fixtures[4].status, FixtureStatus::Postponed);
    // With no date in the source the day stays empty, and no placeholder is put there.
    EXPECT_FALSE(r.fixtures[4].localDay);
}

// Columns are found by their header names, with a blank or an underscore allowed inside them, and
// rows may mix several forms of date and time.
TEST(CsvReader, HeaderSpellingsAndDateForms) {
    const std::string csv =
        "Div,Date,Time,Home Team,Away_Team,Venue,Round\n"
        "E0,2026-12-20,15:00,Arsenal,Chelsea,Emirates,17\n"
        "E0,20/12/2026,3:00 PM,\"Brighton & Hove Albion\",Fulham,,17\n"
        "E0,20/12/26,17:30 UTC,Leeds,Spurs,,17\n"
        "E0,Sat Dec 26 2026,TBC,Everton,Wolves,,18\n";
    // The zone applies to times that bring none. London is on GMT in December, so 15:00 and 3:00
    // PM both come out as 15:00 UTC.
    const auto r = readSource(csv, std::nullopt, {"season.csv", "Europe/London", ""});
    ASSERT_EQ(r.fixtures.size(), 4u);
    EXPECT_EQ(r.fixtures[0].kickOffUtc, utc(2026, 12, 20, 15, 0));
    // The Div column fills the competition.
    EXPECT_EQ(r.fixtures[0].competition, "E0");
    EXPECT_EQ(r.fixtures[0].venue, "Emirates");
    EXPECT_EQ(r.fixtures[0].line, 2u);
    EXPECT_EQ(r.fixtures[1].kickOffUtc, utc(2026, 12, 20, 15, 0));
    EXPECT_EQ(r.fixtures[1].home, "Brighton & Hove Albion");
    EXPECT_EQ(r.fixtures[2].kickOffUtc, utc(2026, 12, 20, 17, 30));
    // TBC in the time column is accepted as "not known yet" and is not an error. The date beside
    // it is kept.
    EXPECT_EQ(r.fixtures[3].status, FixtureStatus::TimeToBeConfirmed);
    EXPECT_EQ(r.fixtures[3].localDay, QDate(2026, 12, 26));

    const struct {
        const char* text;
        QDate day;
    } days[] = {{"2026-12-20", {2026, 12, 20}}, {"20/12/2026", {2026, 12, 20}}, {"20/12/26", {2026, 12, 20}},
                {"20.12.2026", {2026, 12, 20}}, {"Sat Aug 12 2023", {2023, 8, 12}}, {"12 Aug 2023", {2023, 8, 12}},
                {"Sat, 12 Aug 2023", {2023, 8, 12}}};
    // Dates with slashes or dots are read day first, and a two-digit year such as 26 is taken as
    // 2026.
    for (const auto& d : days) EXPECT_EQ(parseDay(d.text), d.day) << d.text;
    // Month 13 and day 32 are refused and not carried over into the next year or month. "12/20"
    // has no year, and none is assumed.
    for (const char* bad : {"", "2026-13-01", "32/12/2026", "Someday", "12/20"}) EXPECT_FALSE(parseDay(bad)) << bad;
}

}  // namespace
}  // namespace qor::interchange
