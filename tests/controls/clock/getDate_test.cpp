// Choosing the countdown target and its two texts.
#include <gtest/gtest.h>

#include "automation/Error.h"
#include "CountdownFixture.h"
#include "system/qorDates.h"
#include "support/Errors.h"

namespace qor::test {
namespace {

using controls::Countdown;

// Expected texts are built from a local time with the qorDates formatters, so these tests settle
// which moment appears and where, and leave the format itself to those functions.
class GetDate : public CountdownFixture {
protected:
    std::string expectedDate(Date local) { return system::qorDates::formatDateLocal(local); }
    std::string expectedTime(Date local) { return system::qorDates::formatTime24(local); }
};

TEST_F(GetDate, NoNextFixtureGivesTheNoFixtureDateAndTheNoneTextsUnfilled) {
    // The only row began one second before now, which is enough to rule it out.
    writeFixtures({{.gmtdate = utcNow().addSeconds(-1)}});
    Countdown c;
    c.start(appPath());
    // Connected after start, so the event start raised is not counted and the single one expected
    // below comes from getDate.
    listen(c);
    const bool timerBefore = c.timerEnabled();

    EXPECT_FALSE(c.getDate());
    EXPECT_EQ(c.dtTarget().serial(), 2958465.0);
    ASSERT_EQ(events_.size(), 1u);
    // With no fixture there is no date to put in, so %1 stays in the text as it was stored.
    EXPECT_EQ(events_[0], "No fixture %1|none2");
    EXPECT_EQ(c.timerEnabled(), timerBefore);
}

TEST_F(GetDate, TakesTheFirstRowNotBeforeNowAndSkipsEarlierOnesInTheWindow) {
    // The query returns all four rows, as their validfrom is left at zero, so passing over the
    // first two is the control's work. The third starts exactly now and still qualifies, which
    // fixes the comparison as "not before".
    writeFixtures({
        {.gmtdate = utcNow().addDays(-1), .description1 = "'yesterday'"},
        {.gmtdate = utcNow().addSeconds(-1), .description1 = "'a second ago'"},
        {.gmtdate = utcNow(), .description1 = "'now %2'"},
        {.gmtdate = utcNow().addHours(1), .description1 = "'later'"},
    });
    Countdown c;
    listen(c);
    c.start(appPath());

    // The stored 12:00 UTC becomes 13:00 local, which equals local now, so no seconds are left.
    EXPECT_EQ(c.dtTarget().secondsUntil(localNow()), 0);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0], "now " + expectedTime(localNow()) + "|d2");
}

TEST_F(GetDate, FillsDateTimeAndVenueOnlyAtTheirFirstMarker) {
    // The start is 23 December 12:45 UTC, so both the target and the filled text must show 13:45
    // local.
    const Date start = utcNow().addDays(3).addMinutes(45);
    writeFixtures({{.gmtdate = start,
                    .home = "-1",
                    .description1 = "'%1 at %2%3 (%1)'",
                    .description2 = "'no markers'"}});
    Countdown c;
    listen(c);
    c.start(appPath());

    const Date local = start.addSeconds(kZoneOffset);
    EXPECT_EQ(c.dtTarget().secondsUntil(local), 0);
    ASSERT_EQ(events_.size(), 1u);
    // The venue brings its own leading blank, which is why "%2%3" without a space gives the time,
    // a blank and "home". The second %1 is left alone, since a marker is filled only where it
    // first occurs.
    EXPECT_EQ(events_[0], expectedDate(local) + " at " + expectedTime(local) + " home (%1)|no markers");
}

// The venue columns and the neutral text are pasted into SQL as they stand, so -1 is true, NULL is
// a real Null, and a text needs its own quotes.
struct VenueCase {
    const char* name;
    const char* home;
    const char* away;
    const char* neutralText;  // SQL literal of the neutral string
    const char* expected;
};

// The listing names a case by its name, not by its bytes.
void PrintTo(const VenueCase& c, std::ostream* os) { *os << c.name; }

class Venue : public GetDate, public ::testing::WithParamInterface<VenueCase> {};

TEST_P(Venue, ChoosesTheTextHomeFirstNullAsFalse) {
    const VenueCase& v = GetParam();
    // Rewrites data.qor with this case's neutral text, which has to be in place before start.
    writeData(v.neutralText);
    // The brackets make a stray blank visible: an empty venue must give "[]" and not "[ ]".
    writeFixtures({{.gmtdate = utcNow().addHours(2), .home = v.home, .away = v.away, .description1 = "'[%3]'"}});
    Countdown c;
    listen(c);
    c.start(appPath());
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0], std::string(v.expected) + "|d2");
}

// Home is tested before away, so -1 with -1 gives "[ home]". A Null counts as false, so NULL with
// -1 gives "[ away]" and two Nulls fall through to neutral.
INSTANTIATE_TEST_SUITE_P(
    Cases, Venue,
    ::testing::Values(VenueCase{"home", "-1", "0", "'neutral'", "[ home]"},
                      VenueCase{"bothTrueIsHome", "-1", "-1", "'neutral'", "[ home]"},
                      VenueCase{"away", "0", "-1", "'neutral'", "[ away]"},
                      VenueCase{"homeNullAway", "NULL", "-1", "'neutral'", "[ away]"},
                      VenueCase{"neither", "0", "0", "'neutral'", "[ neutral]"},
                      VenueCase{"bothNull", "NULL", "NULL", "'neutral'", "[ neutral]"},
                      VenueCase{"emptyVenueLeavesNoBlank", "0", "0", "''", "[]"},
                      VenueCase{"missingVenueTextLeavesNoBlank", "0", "0", "NULL", "[]"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkerCase {
    const char* name;
    // No value means that the switch row is not written at all, which differs from a row whose
    // text is Null; both must count as off.
    std::optional<std::string> marker;  // SQL literal, none for no switch row
    const char* expected;
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class Marker : public GetDate, public ::testing::WithParamInterface<MarkerCase> {};

// Only the exact text "Enabled" brings in the user's own dates; a file without
// the switch row behaves as one whose switch is off.
TEST_P(Marker, SelectsTheQueryWithUserDatesOnlyWhenExactlyEnabled) {
    const MarkerCase& m = GetParam();
    // The user's date is an hour earlier than the team's, so if the query with user dates runs,
    // "user" comes first and wins; otherwise only "team" is there to be found.
    writeFixtures({{.gmtdate = utcNow().addHours(1), .description1 = "'user'", .userDate = true},
                   {.gmtdate = utcNow().addHours(2), .description1 = "'team'"}},
                  m.marker);
    Countdown c;
    listen(c);
    c.start(appPath());
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0], std::string(m.expected) + "|d2");
    // A switch that is off, Null or absent is an ordinary state and must not bring up a message.
    EXPECT_TRUE(world_.boxes.requests().empty());
}

// The near misses in letter case and in a trailing blank guard against a comparison that ignores
// either.
INSTANTIATE_TEST_SUITE_P(Cases, Marker,
                         ::testing::Values(MarkerCase{"enabled", "'Enabled'", "user"},
                                           MarkerCase{"otherCase", "'enabled'", "team"},
                                           MarkerCase{"trailingBlank", "'Enabled '", "team"},
                                           MarkerCase{"null", "NULL", "team"},
                                           MarkerCase{"noSwitchRow", std::nullopt, "team"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window starts two days before *local* now: a row valid from exactly then
// is in, one valid half a second later is out.
TEST_F(GetDate, PassesTheTeamAndLocalNowMinusTwoDays) {
    // Local now is 13:00 on the 20th, so the window opens at 13:00 on the 18th. Counting from UTC
    // now would open it at 12:00 and lose the row expected here, valid from half a second before
    // 13:00. The two rows that must stay out start an hour earlier, so either would win if it were
    // let through.
    const Date from = localNow().addDays(-2);
    writeFixtures({
        {.gmtdate = utcNow().addHours(1), .description1 = "'too late'", .validfrom = from.addSeconds(0.5)},
        {.gmtdate = utcNow().addHours(1), .description1 = "'other team'", .teamid = kTeam + 1},
        {.gmtdate = utcNow().addHours(2), .description1 = "'in'", .validfrom = from.addSeconds(-0.5)},
    });
    Countdown c;
    listen(c);
    c.start(appPath());
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0], "in|d2");
}

// What a Null description stands for is ours to say: no text.
TEST_F(GetDate, NullDescriptionIsReportedAsEmptyText) {
    // The second text holds only %3, which shows that markers are filled there too and that the
    // venue keeps its leading blank even at the start of a text.
    writeFixtures({{.gmtdate = utcNow().addHours(1), .description1 = "NULL", .description2 = "'%3'"}});
    Countdown c;
    listen(c);
    c.start(appPath());
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0], "| neutral");
}

// A file whose switch cannot be read at all is reported once a start (not at
// every ten-minute refresh) and then counted down like one whose switch is off.
TEST_F(GetDate, AnUnreadableSwitchIsReportedAndCountsAsOff) {
    // The switch is written as enabled before its table is dropped, so "team" below can only come
    // from treating the failed read as off.
    writeFixtures({{.gmtdate = utcNow().addHours(1), .description1 = "'user'", .userDate = true},
                   {.gmtdate = utcNow().addHours(2), .description1 = "'team'"}},
                  "'Enabled'");
    {
        // The session is closed within this block, so the control later opens a file that nothing
        // else holds.
        auto db = database::engine::openDatabase(dir_.file("fixtures.qor"),
                                                 {.connect = database::connectString()});
        db->execute("DROP TABLE UserDates");
        db->close();
    }
    Countdown c;
    listen(c);
    c.start(appPath());
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0], "team|d2");
    ASSERT_EQ(world_.boxes.requests().size(), 1u);
    EXPECT_EQ(world_.boxes.requests()[0].title, "Unexpected Error 3078, OpenRsFullUpdate");
    // Three more refreshes raise three more events, four in total, while the number of boxes stays
    // at one. The next start makes the control report again, which gives the second box.
    for (int refresh = 0; refresh < 3; ++refresh) EXPECT_TRUE(c.getDate());
    EXPECT_EQ(events_.size(), 4u);
    EXPECT_EQ(world_.boxes.requests().size(), 1u);
    c.start(appPath());
    EXPECT_EQ(world_.boxes.requests().size(), 2u);
}

// A start outside the date range once reached the calendar unchecked; it is no date either.
TEST_F(GetDate, ANullStartOrOneOutsideTheDateRangeNeverQualifies) {
    // The rows go in by direct SQL because FixtureRow writes its start from a Date and so has no
    // way to give a Null.
    writeFixtures({});
    {
        auto db = database::engine::openDatabase(dir_.file("fixtures.qor"),
                                                 {.connect = database::connectString()});
        // Team 7 and a validfrom of 0 let both rows through the query, so only their starts can
        // disqualify them.
        db->execute("INSERT INTO fixtures VALUES (NULL, 7, -1, 0, 'null start', 'x', 0, 0)");
        db->execute("INSERT INTO fixtures VALUES (1e300, 7, -1, 0, 'far', 'x', 0, 0)");
        db->close();
    }
    Countdown c;
    listen(c);
    c.start(appPath());
    EXPECT_EQ(c.dtTarget(), Countdown::noFixtureDate());
    EXPECT_TRUE(world_.boxes.requests().empty());
}

TEST_F(GetDate, AFixtureFoundLaterReplacesTheNoFixtureDate) {
    // The fixture's constructor has already written an empty fixtures.qor, so this start finds
    // nothing to count down to.
    Countdown c;
    c.start(appPath());
    ASSERT_EQ(c.dtTarget(), Countdown::noFixtureDate());

    // Replaces the whole file under a running control. getDate has to read it afresh, and one day
    // from now in UTC becomes 13:00 local on the 21st.
    writeFixtures({{.gmtdate = utcNow().addDays(1)}});
    EXPECT_TRUE(c.getDate());
    EXPECT_EQ(c.dtTarget().secondsUntil(localNow().addDays(1)), 0);
}

TEST_F(GetDate, EachCallOpensOneSessionAndLeavesNothingOpen) {
    writeFixtures({{.gmtdate = utcNow().addDays(1)}});
    Countdown c;
    c.start(appPath());
    // Taken after start, so only the opens made by getDate are counted. One open has to serve both
    // the switch and the fixtures.
    const auto opens = database::engine::openCount();
    EXPECT_TRUE(c.getDate());
    EXPECT_EQ(database::engine::openCount(), opens + 1);
    // Nothing holds the file: it can be replaced and the next call sees the new one.
    writeFixtures({});
    EXPECT_FALSE(c.getDate());
}

TEST_F(GetDate, UnopenableFileFailsWithTheClocksErrorAndKeepsTheTarget) {
    writeFixtures({{.gmtdate = utcNow().addDays(1)}});
    Countdown c;
    c.start(appPath());
    listen(c);
    const Date before = c.dtTarget();
    // The file goes only after a successful start, so there is an earlier target that the failed
    // refresh could damage.
    std::filesystem::remove(dir_.file("fixtures.qor"));
    // The description is the session's own account of the failure.
    const std::string failure = database::QORDatabase().start(appPath(), "fixtures.qor");
    ASSERT_FALSE(failure.empty());

    // The session fails before any row is read, so the error leaves getDate with the target
    // unchanged and no event raised.
    const auto e = test::errorOf([&] { c.getDate(); });
    ASSERT_TRUE(e) << "no error";
    EXPECT_EQ(e->number(), -2147220991);
    EXPECT_EQ(e->source(), "Countdown.start-db fixtures start");
    EXPECT_EQ(e->description(), failure);
    EXPECT_EQ(c.dtTarget(), before);
    EXPECT_TRUE(events_.empty());
}

TEST_F(GetDate, AMissingStoredQueryPassesTheEnginesError) {
    Countdown c;
    c.start(appPath());
    std::filesystem::remove(dir_.file("fixtures.qor"));
    // Only "countdown" is stored, but the enabled switch asks for "countdownwithuser". The
    // engine's error number must come through as it is, unlike a failed open, which gets the
    // clock's own number.
    writeDatabase(dir_.file("fixtures.qor"), fixtureStatements({}, "'Enabled'"), {countdownQueries()[0]});
    const auto e = test::errorOf([&] { c.getDate(); });
    ASSERT_TRUE(e) << "no error";
    EXPECT_EQ(e->number(), database::engine::err::ItemNotFound);
}

// The target is taken before the venue is read: a row that fails there has
// already moved the countdown to its start, but reports nothing.
TEST_F(GetDate, ARowWithoutAVenueFieldFailsAfterTheTargetMoved) {
    // Starting on the complete file first makes sure that the error comes from the getDate call
    // below and not from start.
    Countdown c;
    c.start(appPath());
    listen(c);
    const Date start = utcNow().addHours(6);
    std::filesystem::remove(dir_.file("fixtures.qor"));
    // The home column is left out of the selection. FromDateGMT stays declared although the
    // condition does not use it, so the query still accepts both parameters.
    const std::string select =
        "PARAMETERS teamid LONG, FromDateGMT DATETIME; SELECT gmtdate, away, description1, description2 "
        "FROM fixtures WHERE team = [teamid] ORDER BY gmtdate";
    // Both names get the same query, so the result does not depend on which one the switch
    // selects.
    writeDatabase(dir_.file("fixtures.qor"), fixtureStatements({{.gmtdate = start}}, "'Disabled'"),
                  {{"countdown", select}, {"countdownwithuser", select}});

    EXPECT_THROW(c.getDate(), automation::Error);
    // 18:00 UTC has already become a target of 19:00 local when reading the venue fails. The event
    // comes after that step, so it is never raised.
    EXPECT_EQ(c.dtTarget().secondsUntil(start.addSeconds(kZoneOffset)), 0);
    EXPECT_TRUE(events_.empty());
}

}  // namespace
}  // namespace qor::test
