// The fixture list's selection, cursor, paging and rows, driven headless
// against small database files, a fixed clock and a fixed zone.
#include "controls/fixturelist/FixtureList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>

#include "FixtureListHarness.h"
#include "automation/Error.h"
#include "database/engine/Engine.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/World.h"
#include "system/qorDates.h"

namespace qor::test::fixturelist {
namespace {

using automation::Date;
using automation::Error;
using controls::FixtureList;
using Names = std::vector<std::string>;

// Both ends are included, so range(0, 7) gives the eight names F0 to F7, one default page.
Names range(int from, int to) {  // "F<from>" .. "F<to>"
    Names out;
    for (int i = from; i <= to; ++i) out.push_back('F' + std::to_string(i));
    return out;
}

// Pads with empty strings, which is what RowRecorder::names() yields for a blank row: three names
// and a total of 8 give F0, F1, F2 and five "". A total below the number of names would cut names
// off.
Names withBlanks(Names names, std::size_t total) {
    names.resize(total);
    return names;
}

// Today is 20 December 2026, 12:00 UTC; the zone is UTC+1 without daylight time.
class FixtureListTest : public ::testing::Test {
protected:
    // Writes data.qor alone; a test that needs fixtures.qor writes it itself, and one test depends
    // on its absence. The teamid 7 equals FixtureRow's default, so rows pass the team condition
    // unless a test changes theirs. The strings entry ending in 12 is the text that marker code 12
    // expands to.
    void SetUp() override {
        writeData(dir.file("data.qor"), {{"registrypath", "Software\\Test Club"}, {"teamid", "7"}},
                  {{"ax_fixtures_p_12", "at home"}, {"ax_cf_main_updated", "The fixtures were updated."}});
    }

    // Writes the fixtures, starts a control on them and selects key 1 over all time.
    FixtureList& open(const std::vector<FixtureRow>& rows, std::int16_t fixtureRows = 8, std::int16_t key = 1) {
        // The recorder and control of an earlier call go first, because a started control keeps
        // fixtures.qor open and the file is removed and rewritten just below. Removing a file that
        // does not exist is no error, so the first call needs no special case.
        recorder.reset();
        control.reset();
        std::filesystem::remove(dir.file("fixtures.qor"));
        writeFixtures(dir.file("fixtures.qor"), rows);
        control = std::make_unique<FixtureList>();
        // The recorder is connected and the row count set before the selection, since
        // selectFixtureMode raises the first page at once and in that size.
        recorder = std::make_unique<RowRecorder>(*control);
        control->setIFixtureRows(fixtureRows);
        control->start(dir.path());
        // When open() returns, the recorder already holds the first page. A test interested in
        // later moves has to empty it with names() or take() first.
        control->selectFixtureMode(key, utc(2000, 1, 1), utc(2099, 12, 31));
        return *control;
    }

    // Reading the names also empties the recorder, so two calls in a row do not return the same
    // rows.
    Names names() { return recorder->names(); }

    // Members are destroyed in reverse order: recorder, control, world, then dir. The control thus
    // closes its databases while the world's services still stand and before the temporary
    // directory goes, so keep this order of declaration.
    TempDir dir;
    World world;
    std::unique_ptr<FixtureList> control;
    std::unique_ptr<RowRecorder> recorder;
};

TEST_F(FixtureListTest, EmptySelectionReportsBlankRowsAndNoMoveSucceeds) {
    auto& m = open({});
    const auto rows = recorder->take();
    // An empty selection still raises a full page, so that a host clears the rows it showed
    // before; the row numbers run from 1 to 8.
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].pRow, static_cast<std::int16_t>(i + 1));
        EXPECT_TRUE(rows[i].blank());
    }
    EXPECT_FALSE(m.moveNextPage());
    EXPECT_FALSE(m.movePrevPage());
    EXPECT_FALSE(m.moveNextLine());
    EXPECT_FALSE(m.movePrevLine());
    EXPECT_TRUE(recorder->take().empty()) << "the line moves report nothing on an empty selection";
}

// Three fixtures, the cursor on the last one by date: the page still starts at
// the first, rows 4 to 8 are blank, and the cursor is back on the first row.
TEST_F(FixtureListTest, SelectionShorterThanAPageIsShownFromItsFirstRecord) {
    // F2 falls on 20 December at 15:00, so the search for today lands on it. Three records cannot
    // fill eight rows, and the clamp moves the start back to F0.
    auto& m = open(daily(3, utc(2026, 12, 18, 15)));
    EXPECT_EQ(names(), withBlanks(range(0, 2), 8));
    EXPECT_FALSE(m.moveNextPage());
    EXPECT_FALSE(m.movePrevPage());
    EXPECT_TRUE(recorder->take().empty());
    // Here the two kinds of move differ: a refused page move raises nothing, while a refused line
    // move returns false and raises the same page again.
    EXPECT_FALSE(m.moveNextLine());
    EXPECT_EQ(names(), withBlanks(range(0, 2), 8));
    EXPECT_FALSE(m.movePrevLine());
    EXPECT_EQ(names(), withBlanks(range(0, 2), 8));
}

TEST_F(FixtureListTest, RowsCarryEveryFieldInOrder) {
    // The L and R texts that FixtureRow supplies by default must not appear, because a valid start
    // replaces info1l and info1r with its local date and time.
    FixtureRow r{utc(2026, 12, 21, 14, 30), "two-a"};
    r.info2b = "two-b";
    r.info3a = "three-a";
    r.info3b = "three-b";
    r.imagename = "crest.png";
    open({r}, 1);
    const auto rows = recorder->take();
    ASSERT_EQ(rows.size(), 1u);
    // The helper utc() merely builds a date from its parts; this value is the local start, 14:30
    // UTC plus the zone's one hour.
    const Date local = utc(2026, 12, 21, 15, 30);
    EXPECT_EQ(rows[0].pRow, 1);
    EXPECT_EQ(rows[0].info1l, system::qorDates::formatDateLocal(local));
    EXPECT_EQ(rows[0].info1r, system::qorDates::formatTime24(local));
    EXPECT_EQ(rows[0].info2a, "two-a");
    EXPECT_EQ(rows[0].info2b, "two-b");
    EXPECT_EQ(rows[0].info3a, "three-a");
    EXPECT_EQ(rows[0].info3b, "three-b");
    EXPECT_EQ(rows[0].imageName, "crest.png");
}

// The arguments go out by reference; whatever a host writes into them must not
// reach the next row, not even the blank ones.
TEST_F(FixtureListTest, WhatAHostWritesIntoTheArgumentsIsNotReadBack) {
    writeFixtures(dir.file("fixtures.qor"), daily(3, utc(2027, 1, 1)));
    FixtureList m;
    // The recorder is connected ahead of the scribbling handler and sees a row before it is
    // overwritten. A scribble can therefore show up only in a later row, which is the leak being
    // tested.
    RowRecorder rec(m);
    m.fixtureInfo.connect([](std::int16_t& row, std::string& a, std::string& b, std::string& c, std::string& d,
                             std::string& e, std::string& f, std::string& g) {
        row = 99;
        for (std::string* text : {&a, &b, &c, &d, &e, &f, &g}) *text = "scribbled";
    });
    m.start(dir.path());
    m.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 1, 1));
    const auto rows = rec.take();
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].pRow, static_cast<std::int16_t>(i + 1));
        EXPECT_EQ(rows[i].blank(), i >= 3) << "row " << i + 1;
        EXPECT_NE(rows[i].info3a, "scribbled");
    }
    // A second page is raised after the scribbling, to show that the stored state behind the rows
    // was not changed either.
    EXPECT_FALSE(m.moveNextLine());
    EXPECT_EQ(rec.names(), withBlanks(range(0, 2), 8));
}

// The dates must be ascending, because the query sorts by gmtdate while the names follow the
// position in this list.
struct TodayCase {
    const char* name;
    std::vector<Date> dates;  // in order; named F0, F1, ...
    std::string firstRow;
};
// googletest finds this by argument-dependent lookup when it prints a parameter; without it the
// listing would show the raw bytes of the struct.
void PrintTo(const TodayCase& c, std::ostream* os) { *os << c.name; }

class PositionAtTodayTest : public FixtureListTest, public ::testing::WithParamInterface<TodayCase> {};

// The expected row is the first fixture from 00:00 UTC today on, clamped so that the page stays
// full. With four dates and only F3 still to come, a two-row page starts at 4 - 2 = 2, hence F2;
// with five dates all in the past it starts at 5 - 2 = 3, hence F3.
TEST_P(PositionAtTodayTest, OpensAtTheFirstFixtureOfTheUtcDay) {
    std::vector<FixtureRow> rows;
    for (std::size_t i = 0; i < GetParam().dates.size(); ++i)
        rows.push_back({GetParam().dates[i], 'F' + std::to_string(i)});
    open(rows, 2);
    const auto got = names();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], GetParam().firstRow);
}

// Today is 20 December 2026 (UTC); pages of two rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionAtTodayTest,
    ::testing::Values(
        TodayCase{"MidnightUtcTodayIsChosen",
                  {utc(2026, 12, 19, 12), utc(2026, 12, 19, 23, 59), utc(2026, 12, 20, 0, 0), utc(2026, 12, 22),
                   utc(2026, 12, 23)},
                  "F2"},
        TodayCase{"EarlierTodayCountsAsToday",
                  {utc(2026, 12, 19, 23, 59), utc(2026, 12, 20, 9), utc(2026, 12, 20, 18), utc(2026, 12, 24)},
                  "F1"},
        TodayCase{"YesterdayAt2359IsNeverChosen",
                  {utc(2026, 12, 18), utc(2026, 12, 19, 23, 59), utc(2026, 12, 27), utc(2026, 12, 28)}, "F2"},
        // Only one fixture from today on: the clamp shows the last full page.
        TodayCase{"FewerThanAPageLeftShowsTheLastFullPage",
                  {utc(2026, 12, 1), utc(2026, 12, 2), utc(2026, 12, 3), utc(2026, 12, 30)}, "F2"},
        TodayCase{"AllBeforeTodayShowsTheLastFullPage",
                  {utc(2026, 1, 1), utc(2026, 2, 1), utc(2026, 3, 1), utc(2026, 4, 1), utc(2026, 5, 1)}, "F3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixtureListTest, PagesOverlapByOneRowAndTheLastPageIsFull) {
    // The fixtures all lie after today, so the first page starts at F0. A page move steps by rows
    // - 1, here 7: from 0 to 7, then to 14, which is clamped to 20 - 8 = 12. Going back from 12
    // gives 5.
    auto& m = open(daily(20, utc(2027, 1, 1)));
    EXPECT_EQ(names(), range(0, 7));
    EXPECT_TRUE(m.moveNextPage());
    EXPECT_EQ(names(), range(7, 14));
    EXPECT_TRUE(m.moveNextPage()) << "14 is clamped to 12 so the page ends at record 19";
    EXPECT_EQ(names(), range(12, 19));
    EXPECT_FALSE(m.moveNextPage());
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_TRUE(m.movePrevPage());
    EXPECT_EQ(names(), range(5, 12));
}

TEST_F(FixtureListTest, PrevPageStopsAtTheFirstRecord) {
    auto& m = open(daily(20, utc(2027, 1, 1)));
    // Three line moves put the page at F3. One page back would be 3 - 7 = -4, which stops at 0; a
    // further move is refused without raising rows.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m.moveNextLine());
    recorder->take();
    EXPECT_TRUE(m.movePrevPage());
    EXPECT_EQ(names(), range(0, 7));
    EXPECT_FALSE(m.movePrevPage());
    EXPECT_TRUE(recorder->take().empty());
}

TEST_F(FixtureListTest, LineMovesStepByOneAndReportTheSamePageAtTheEnds) {
    // Ten records and eight rows leave three possible page starts, 0, 1 and 2, so two steps down
    // reach the end and the third is refused.
    auto& m = open(daily(10, utc(2027, 1, 1)));
    recorder->take();
    EXPECT_FALSE(m.movePrevLine());
    EXPECT_EQ(names(), range(0, 7));
    EXPECT_TRUE(m.moveNextLine());
    EXPECT_EQ(names(), range(1, 8));
    EXPECT_TRUE(m.moveNextLine());
    EXPECT_EQ(names(), range(2, 9));
    EXPECT_FALSE(m.moveNextLine());
    EXPECT_EQ(names(), range(2, 9));
    EXPECT_TRUE(m.movePrevLine());
    EXPECT_EQ(names(), range(1, 8));
}

TEST_F(FixtureListTest, OneRowPagesStayPutOnPageMoves) {
    // With one row the page step is 1 - 1 = 0. The moves still return true, since F2 is neither
    // the first nor the last record and the guard lets them pass, and the same row is raised
    // again.
    auto& m = open(daily(5, utc(2027, 1, 1)), 1);
    ASSERT_TRUE(m.moveNextLine());
    ASSERT_TRUE(m.moveNextLine());
    recorder->take();
    EXPECT_TRUE(m.moveNextPage());
    EXPECT_EQ(names(), Names{"F2"});
    EXPECT_TRUE(m.movePrevPage());
    EXPECT_EQ(names(), Names{"F2"});
}

// Regression: stepping past the last record left no current record and the
// clamp then went to the first one, so the list jumped back to the top.
TEST_F(FixtureListTest, OneRowPageStaysOnTheLastRecordAtTheEnd) {
    auto& m = open(daily(3, utc(2027, 1, 1)), 1);
    ASSERT_TRUE(m.moveNextLine());
    ASSERT_TRUE(m.moveNextLine());
    recorder->take();
    EXPECT_FALSE(m.moveNextLine());
    EXPECT_EQ(names(), Names{"F2"});
    EXPECT_FALSE(m.moveNextPage());
}

// The cursor on the last record of a one-row page, then the page enlarged: a
// step down stays at the end and shows the last full page, neither the top of
// the list nor the last record followed by blank rows.
TEST_F(FixtureListTest, StepPastTheEndAfterThePageGrewShowsTheLastFullPage) {
    auto& m = open(daily(5, utc(2027, 1, 1)), 1);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.moveNextLine());
    recorder->take();
    // The cursor stays on F4 when the size changes. The next step clamps the page to 5 - 3 = 2,
    // which gives F2 to F4, and one line up from there starts at F1.
    m.setIFixtureRows(3);
    EXPECT_FALSE(m.moveNextLine());
    EXPECT_EQ(names(), range(2, 4));
    EXPECT_FALSE(m.moveNextPage()) << "already on the last page";
    EXPECT_TRUE(m.movePrevLine());
    EXPECT_EQ(names(), range(1, 3));
}

TEST_F(FixtureListTest, RowCountsBelowOneReportNothingAndNeverMoveAPage) {
    // Zero, a plain negative and the lowest 16-bit value are tried; for the last, rows - 1 no
    // longer fits into 16 bits.
    for (std::int16_t rows : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
        SCOPED_TRACE(rows);
        // Each pass replaces the control and the recorder, so nothing carries over from the
        // previous row count and the reference m must be taken anew.
        auto& m = open(daily(5, utc(2026, 12, 19)), rows);
        EXPECT_TRUE(recorder->take().empty());
        EXPECT_FALSE(m.moveNextPage());
        EXPECT_FALSE(m.movePrevPage());
        // The results of the line moves are deliberately left open here; what counts is that they
        // neither raise rows nor throw.
        m.moveNextLine();
        m.movePrevLine();
        m.refreshDisplay();
        EXPECT_TRUE(recorder->take().empty());
        // A valid size afterwards shows a sane page again.
        m.setIFixtureRows(2);
        m.refreshDisplay();
        // Just the number of rows is checked, because the position after the moves with an
        // unusable size is not laid down.
        EXPECT_EQ(names().size(), 2u);
    }
}

TEST_F(FixtureListTest, NullStartFallsBackToTheFixturesOwnTexts) {
    FixtureRow r{std::nullopt, "TBA"};
    r.info1l = "to be arranged";
    // The literal is split after the marker bytes because a hex escape takes in all hex digits
    // that follow; written as one piece, the digits 12 would become part of the escape.
    r.info1r = "\xC2\xB6" "12\xC2\xB6";  // the fallback texts are expanded too
    // Key 3 has no date condition. Under key 1 a NULL gmtdate satisfies neither comparison and the
    // row would not be selected at all.
    open({r}, 1, 3);
    const auto rows = recorder->take();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].info1l, "to be arranged");
    EXPECT_EQ(rows[0].info1r, "at home");
}

// A start outside the date range once reached the calendar unchecked and
// showed a year 2030437201; it is no date, so the fixture's own texts stand in.
TEST_F(FixtureListTest, AStartOutsideTheDateRangeFallsBackToTheFixturesOwnTexts) {
    std::vector<FixtureRow> rows;
    // Both directions are covered, and 2958466 is the nearest whole day outside: 31 December 9999
    // has the serial 2958465.
    for (double serial : {-1e300, 1e300, 2958466.0}) {
        FixtureRow r{automation::Date(serial), "far"};
        r.info1l = "date " + std::to_string(rows.size());
        r.info1r = "time";
        rows.push_back(r);
    }
    rows.push_back(FixtureRow{utc(2026, 12, 21, 14, 30), "near"});
    // Four rows for four records leave a single possible page start, so it does not matter where
    // the search for today lands among such dates. Key 3 keeps the order of insertion.
    open(rows, 4, 3);
    const auto shown = recorder->take();
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].info1l, "date " + std::to_string(i));
        EXPECT_EQ(shown[i].info1r, "time");
    }
    // The valid row after the three bad ones shows that they do not disturb the rows that follow.
    EXPECT_EQ(shown[3].info1r, system::qorDates::formatTime24(utc(2026, 12, 21, 15, 30)));
}

TEST_F(FixtureListTest, DateAndTimeAreLocalAndTheDateChangesAtLocalMidnight) {
    // 23:30 UTC is 00:30 on 22 December one hour further east. Date and time must both come from
    // the converted value; formatting the UTC date would show the 21st beside a time of the 22nd.
    open({{utc(2026, 12, 21, 14, 30), "afternoon"}, {utc(2026, 12, 21, 23, 30), "late"}}, 2);
    const auto rows = recorder->take();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].info1r, system::qorDates::formatTime24(utc(2026, 12, 21, 15, 30)));
    EXPECT_EQ(rows[0].info1l, system::qorDates::formatDateLocal(utc(2026, 12, 21)));
    EXPECT_EQ(rows[1].info1r, system::qorDates::formatTime24(utc(2026, 12, 22, 0, 30)));
    EXPECT_EQ(rows[1].info1l, system::qorDates::formatDateLocal(utc(2026, 12, 22)));
    // Guards against a date format that ignores the day, with which the two comparisons above
    // would pass for any date.
    EXPECT_NE(rows[0].info1l, rows[1].info1l);
}

TEST_F(FixtureListTest, MarkersAreExpandedInTheInfo2TextsOnly) {
    // A marker is a code between two pilcrow signs, C2 B6 in UTF-8. Code 12 has an entry in
    // data.qor and becomes "at home".
    const std::string marked = "Kick-off \xC2\xB6" "12\xC2\xB6 local";
    FixtureRow known{utc(2026, 12, 21), marked};
    // Code 13 has no entry, so its digits stay and its signs are dropped. One pair is handled per
    // text, which leaves the second pair as it was although code 12 is known.
    known.info2b = "\xC2\xB6" "13\xC2\xB6 and \xC2\xB6" "12\xC2\xB6";
    known.info3a = marked;
    known.info3b = marked;
    known.imagename = marked;
    open({known}, 1);
    const auto rows = recorder->take();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].info2a, "Kick-off at home local");
    EXPECT_EQ(rows[0].info2b, "13 and \xC2\xB6" "12\xC2\xB6") << "an unknown code stays, the second pair is left";
    EXPECT_EQ(rows[0].info3a, marked);
    EXPECT_EQ(rows[0].info3b, marked);
    EXPECT_EQ(rows[0].imageName, marked);
}

// A NULL text in the third fixture: the page ends there, the error reaches the
// host, and the cursor stays on that fixture instead of the page's first row.
TEST_F(FixtureListTest, NullTextEndsThePageAtThatRowAndLeavesTheCursorThere) {
    auto rows = daily(12, utc(2027, 1, 1));
    rows[2].info3b = std::nullopt;
    writeFixtures(dir.file("fixtures.qor"), rows);
    // The control is built by hand because open() would let the error from selectFixtureMode
    // escape before the test could examine it.
    FixtureList m;
    RowRecorder rec(m);
    m.start(dir.path());
    const auto e = test::errorOf([&] { m.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 1, 1)); });
    ASSERT_TRUE(e) << "expected the null field to fail the selection";
    EXPECT_EQ(e->number(), automation::errc::InvalidUseOfNull);
    EXPECT_EQ(rec.names(), range(0, 1));
    // The cursor is on F2, so the next page runs from F3 to F10 and misses the bad record. From F0
    // the step would go to F1 and run into F2 again.
    EXPECT_TRUE(m.moveNextLine()) << "from the failed record the next line is F3";
    EXPECT_EQ(rec.names(), range(3, 10));
}

// Other faults in a row's texts end the page the same way: the rows before
// stay raised, the error reaches the host, the cursor stays on the failed record.
struct RowFaultCase {
    const char* name;
    // Spoils the third record, F2, in place before the file is written; the records around it stay
    // valid.
    std::function<void(FixtureRow&)> spoil;
    std::int32_t error;
};
void PrintTo(const RowFaultCase& c, std::ostream* os) { *os << c.name; }

class RowFaultTest : public FixtureListTest, public ::testing::WithParamInterface<RowFaultCase> {};

TEST_P(RowFaultTest, EndsThePageAtThatRowAndLeavesTheCursorThere) {
    auto rows = daily(12, utc(2027, 1, 1));
    GetParam().spoil(rows[2]);
    writeFixtures(dir.file("fixtures.qor"), rows);
    FixtureList m;
    RowRecorder rec(m);
    m.start(dir.path());
    // Every row, also without a date.
    const auto e = test::errorOf([&] { m.selectFixtureMode(3, utc(2000, 1, 1), utc(2099, 1, 1)); });
    ASSERT_TRUE(e) << "expected the third row to fail the selection";
    EXPECT_EQ(e->number(), GetParam().error) << e->description();
    EXPECT_EQ(rec.take().size(), 2u);
    EXPECT_TRUE(m.moveNextLine());
    // Key 3 sorts by id, so F2 keeps its place even in the cases that remove its date, and the
    // step from it leads to F3.
    EXPECT_EQ(rec.names(), range(3, 10));
}

// Two kinds of fault are told apart: a marker without its closing sign gives InvalidArgument, a
// NULL text gives InvalidUseOfNull.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowFaultTest,
    ::testing::Values(
        RowFaultCase{"UnclosedMarkerInInfo2a", [](FixtureRow& r) { r.info2a = "F2 \xC2\xB6" "12"; },
                     automation::errc::InvalidArgument},
        RowFaultCase{"UnclosedMarkerInInfo2b", [](FixtureRow& r) { r.info2b = "\xC2\xB6"; },
                     automation::errc::InvalidArgument},
        RowFaultCase{"UnclosedMarkerInTheFallbackDate",
                     [](FixtureRow& r) {
                         // The date has to go, since info1l is not looked into while the fixture
                         // has a valid start.
                         r.gmtdate.reset();
                         r.info1l = "\xC2\xB6" "12";
                     },
                     automation::errc::InvalidArgument},
        RowFaultCase{"NullFallbackTime",
                     [](FixtureRow& r) {
                         // Without a date both fallback texts are needed; info1l keeps its "L", so
                         // it is the missing time that fails.
                         r.gmtdate.reset();
                         r.info1r.reset();
                     },
                     automation::errc::InvalidUseOfNull},
        RowFaultCase{"NullInfo2a", [](FixtureRow& r) { r.info2a.reset(); }, automation::errc::InvalidUseOfNull},
        RowFaultCase{"NullImageName", [](FixtureRow& r) { r.imagename.reset(); },
                     automation::errc::InvalidUseOfNull}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts passed as stored are never looked into, so a lone marker there is no fault.
TEST_F(FixtureListTest, LoneMarkerInThePassedTextsIsNoFault) {
    FixtureRow r{utc(2027, 1, 1), "F0"};
    r.info3a = "\xC2\xB6" "12";
    r.info3b = "x \xC2\xB6";
    r.imagename = "\xC2\xB6";
    open({r}, 1);
    const auto rows = recorder->take();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].info3a, *r.info3a);
    EXPECT_EQ(rows[0].info3b, *r.info3b);
    EXPECT_EQ(rows[0].imageName, *r.imagename);
}

// A host may answer a row by choosing another selection (for instance when the
// page comes out blank). The new page is reported in full and the old one
// stops; a new selection that fails reaches the host through the move.
TEST_F(FixtureListTest, HandlerThatMakesANewSelectionEndsTheOldPage) {
    std::vector<StoredQuery> queries = standardQueries();
    // Selects F10 to F13 regardless of date and team, so its names cannot be mistaken for rows of
    // the old page.
    queries.push_back({"FixtureList5", "SELECT * FROM fixtures WHERE id >= 10 ORDER BY id"});
    writeFixtures(dir.file("fixtures.qor"), daily(14, utc(2027, 1, 1)), queries);
    FixtureList m;
    m.setIFixtureRows(3);
    m.start(dir.path());
    // This first page is raised before the handler below is connected and so does not appear in
    // seen.
    m.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 1, 1));

    std::vector<std::string> seen;
    std::int16_t switchTo = 0;
    m.fixtureInfo.connect([&](std::int16_t&, std::string&, std::string&, std::string& name, std::string&,
                              std::string&, std::string&, std::string&) {
        seen.push_back(name);
        if (switchTo != 0) {
            // The switch is cleared before the nested selection, because that selection raises its
            // rows through this same handler. Left set, it would select again on the first new
            // row, and so on without end.
            const std::int16_t key = std::exchange(switchTo, std::int16_t{0});
            m.selectFixtureMode(key, utc(2000, 1, 1), utc(2099, 1, 1));
        }
    });

    switchTo = 5;
    EXPECT_NO_THROW(m.moveNextLine());
    // F1 is the first row of the old page after the step. The handler then switches, the new page
    // comes in full, and F2 and F3 of the old page are never raised.
    EXPECT_EQ(seen, (Names{"F1", "F10", "F11", "F12"}));
    seen.clear();
    EXPECT_TRUE(m.moveNextLine()) << "the moves go on in the new selection";
    // Four records with three rows allow page starts 0 and 1, so this single step already reaches
    // the last page.
    EXPECT_EQ(seen, (Names{"F11", "F12", "F13"}));

    seen.clear();
    switchTo = 4;  // no such stored query
    // The step goes back to F10, and the handler asks for the missing query on that first row. The
    // error passes out through the handler and the move.
    const auto e = test::errorOf([&] { m.movePrevLine(); });
    ASSERT_TRUE(e) << "expected the failed selection to reach the host";
    EXPECT_EQ(e->number(), database::engine::err::ItemNotFound) << e->description();
    EXPECT_EQ(seen, Names{"F10"});
    seen.clear();
    EXPECT_THROW(m.moveNextLine(), Error) << "no selection is open any more";
    EXPECT_TRUE(seen.empty());
}

// "Today" is the UTC day: at 23:30 UTC the local day (UTC+1) has already moved
// on, and a single-digit day and month must not be read the other way round.
TEST_F(FixtureListTest, TodayIsTheUtcDayNotTheLocalOne) {
    // The clock is set before open(), because the search for today takes place during the
    // selection. At this moment it is already 00:30 on 6 February local time.
    world.clock().set(automation::Date::fromParts(2027, 2, 5, 23, 30, 0));
    std::vector<FixtureRow> rows{{utc(2027, 2, 4, 20), "yesterday"},
                                 {utc(2027, 2, 5, 20), "today"},
                                 {utc(2027, 2, 6, 9), "local today"},
                                 {utc(2027, 3, 1), "march"},
                                 {utc(2027, 5, 2), "second of may"},
                                 {utc(2027, 5, 3), "third of may"}};
    open(rows, 2);
    // Using the local day would start at "local today", and reading 5 February as 2 May at "second
    // of may". The extra row for 3 May lets a page start there without being clamped, so that
    // mistake would show.
    EXPECT_EQ(names(), (Names{"today", "local today"}));
}

TEST_F(FixtureListTest, FailingPageFollowsEachMovesErrorPath) {
    auto rows = daily(12, utc(2027, 1, 1));
    rows[8].info2b = std::nullopt;  // on the second page and on the last page
    auto& m = open(rows);
    EXPECT_EQ(names(), range(0, 7));

    // The move goes from 0 to 7 and is clamped to 12 - 8 = 4. F8 then fails, but a page move keeps
    // that error to itself.
    EXPECT_TRUE(m.moveNextPage()) << "a page move that passed its guard stays True";
    EXPECT_EQ(names(), range(4, 7)) << "clamped to F4; F8 ends the page at row 5";

    // The step fails, then the fallback's last page fails the same way: to the host.
    EXPECT_THROW(m.moveNextLine(), Error);
    // The cursor was left on F8, so the step leads to F9 and is clamped to F4. That page raises F4
    // to F7 and fails at F8; the fallback page does exactly the same, hence the names twice.
    Names twice = range(4, 7);
    // A copy is needed because inserting a vector's own elements into itself is not allowed:
    // growing it would invalidate the iterators being read.
    const Names once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(names(), twice);

    // From the failed record one line up is F7; that page fails at F8 and the
    // fallback shows the top of the list. The step itself is False.
    m.setIFixtureRows(3);
    EXPECT_FALSE(m.movePrevLine());
    EXPECT_EQ(names(), (Names{"F7", "F0", "F1", "F2"}));
}

TEST_F(FixtureListTest, SelectionTakesTheDateRangeAndTheUsersTeam) {
    std::vector<FixtureRow> rows{
        {utc(2026, 12, 21), "in"},
        {utc(2026, 12, 22), "other team"},
        {utc(2027, 2, 1), "after the range"},
        {utc(2026, 12, 23), "in too"},
    };
    // This fixture lies within the dates asked for, so the team condition alone can leave it out.
    rows[1].teamid = 8;
    writeFixtures(dir.file("fixtures.qor"), rows);
    FixtureList m;
    RowRecorder rec(m);
    m.start(dir.path());
    m.selectFixtureMode(1, utc(2026, 12, 1), utc(2027, 1, 31));
    EXPECT_EQ(rec.names(), withBlanks({"in", "in too"}, 8));
}

TEST_F(FixtureListTest, QueriesThatLackParametersStillRun) {
    std::vector<FixtureRow> rows = daily(2, utc(2026, 12, 21));
    rows[1].teamid = 8;
    writeFixtures(dir.file("fixtures.qor"), rows);
    FixtureList m;
    RowRecorder rec(m);
    m.start(dir.path());
    // The range lies years after both fixtures, so F0 can appear only if the range is ignored. F1
    // is missing because it belongs to team 8; key 3 then brings it in.
    m.selectFixtureMode(2, utc(2030, 1, 1), utc(2030, 1, 2));  // the range is not a parameter of key 2
    EXPECT_EQ(rec.names(), withBlanks({"F0"}, 8));
    m.selectFixtureMode(3, utc(2030, 1, 1), utc(2030, 1, 2));
    EXPECT_EQ(rec.names(), withBlanks({"F0", "F1"}, 8));
}

TEST_F(FixtureListTest, MissingStoredQueryFailsAndClosesTheOldSelection) {
    auto& m = open(daily(10, utc(2027, 1, 1)));
    recorder->take();
    // The old selection is closed before the new one succeeds, so a failure leaves none open. Page
    // moves then return false while line moves throw.
    const auto e = test::errorOf([&] { m.selectFixtureMode(4, utc(2000, 1, 1), utc(2099, 1, 1)); });
    ASSERT_TRUE(e) << "FixtureList4 does not exist";
    EXPECT_EQ(e->number(), database::engine::err::ItemNotFound);
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_FALSE(m.moveNextPage());
    EXPECT_THROW(m.moveNextLine(), Error);
    // A later good selection works again.
    m.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 1, 1));
    EXPECT_EQ(names(), range(0, 7));
}

TEST_F(FixtureListTest, NegativeKeyNamesItsQueryWithASign) {
    writeFixtures(dir.file("fixtures.qor"), daily(1, utc(2027, 1, 1)),
                  {{"FixtureList-1", "SELECT * FROM fixtures"}, {"FixtureList12", "SELECT * FROM fixtures"}});
    FixtureList m;
    RowRecorder rec(m);
    m.setIFixtureRows(1);
    m.start(dir.path());
    m.selectFixtureMode(-1, Date(), Date());
    EXPECT_EQ(rec.names(), Names{"F0"});
    m.selectFixtureMode(12, Date(), Date());
    EXPECT_EQ(rec.names(), Names{"F0"});
    // The lookup needs the exact name: key 1 must match neither "FixtureList-1" nor
    // "FixtureList12".
    EXPECT_THROW(m.selectFixtureMode(1, Date(), Date()), Error);
}

TEST_F(FixtureListTest, WithoutASelectionPageMovesAreFalseAndTheRestFailClearly) {
    FixtureList m;
    RowRecorder rec(m);
    m.start(dir.path());  // no fixtures.qor: the failed open stays silent
    EXPECT_TRUE(world.boxes.requests().empty());
    EXPECT_FALSE(m.moveNextPage());
    EXPECT_FALSE(m.movePrevPage());
    // Both line moves go through the same checks by way of member pointers; unlike the page moves
    // they report the missing selection as an error.
    for (auto op : {&FixtureList::moveNextLine, &FixtureList::movePrevLine}) {
        const auto e = test::errorOf([&] { (m.*op)(); });
        ASSERT_TRUE(e) << "expected error 91";
        EXPECT_EQ(e->number(), automation::errc::ObjectNotSet);
        EXPECT_NE(e->description().find("no fixture selection"), std::string::npos) << e->description();
    }
    EXPECT_THROW(m.refreshDisplay(), Error);
    const auto e = test::errorOf([&] { m.selectFixtureMode(1, Date(), Date()); });
    ASSERT_TRUE(e) << "the fixtures database never opened";
    EXPECT_EQ(e->number(), automation::errc::ObjectNotSet);
    EXPECT_TRUE(rec.take().empty());
}

TEST_F(FixtureListTest, RefreshRerunsTheQueryAndReturnsToToday) {
    auto rows = daily(12, utc(2026, 12, 10));  // F10 is today
    auto& m = open(rows, 2);
    EXPECT_EQ(names(), range(10, 11));
    // With two rows a page move steps back one record, so two of them lead from F10 to F8. A
    // refresh that kept the cursor would show F8 and F9.
    ASSERT_TRUE(m.movePrevPage());
    ASSERT_TRUE(m.movePrevPage());
    recorder->take();

    {  // another program adds a fixture for this afternoon
        database::engine::OpenOptions options;
        options.connect = database::connectString();
        auto db = database::engine::openDatabase(dir.file("fixtures.qor"), options);
        // Team 7 and 15:00 today place the new row between F10 at midnight and F11 tomorrow. The
        // high id plays no part, since it only orders fixtures with equal dates.
        db->execute("INSERT INTO fixtures (id, gmtdate, info1l, info1r, info2a, info2b, info3a, info3b, imagename, "
                    "teamid) VALUES (99, " +
                    sqlValue(std::optional<Date>(utc(2026, 12, 20, 15))) +
                    ", 'L', 'R', 'new', 'B', '3A', '3B', 'img', 7)");
        db->close();
    }
    m.refreshDisplay();
    EXPECT_EQ(names(), (Names{"F10", "new"}));
}

TEST_F(FixtureListTest, TestingSwitchSuppressesTheTrapOnlyWhenExactlyYes) {
    // The flag says whether a trap is expected. Other letter case, a trailing space and an empty
    // value all count as not "Yes".
    const std::map<std::string, bool> cases{{"Yes", false}, {"yes", true}, {"YES", true}, {"Yes ", true}, {"", true}};
    for (const auto& [value, wantTrap] : cases) {
        SCOPED_TRACE("Testing=\"" + value + "\"");
        world.setTestingSwitch(value);
        // The list of created traps grows over the passes, so each pass compares with the count
        // before it.
        const auto before = world.traps.created().size();
        {
            // The inner block ends the control's life, so that the check after it sees what
            // teardown did to the trap; the world's record of the trap outlives the control.
            FixtureList m;
            m.start(dir.path());
            EXPECT_EQ(m.messageTrap() != nullptr, wantTrap);
            ASSERT_EQ(world.traps.created().size() - before, wantTrap ? 1u : 0u);
            if (wantTrap) {
                EXPECT_EQ(world.traps.created().back()->caption, "QORMessageTrap");
                EXPECT_FALSE(world.traps.created().back()->unloaded);
            }
        }
        if (wantTrap) {
            EXPECT_TRUE(world.traps.created().back()->unloaded) << "teardown unloads the trap";
        }
    }
    // Removing the value is a different case from the empty string tried in the loop.
    world.clearTestingSwitch();
    FixtureList m;
    m.start(dir.path());
    EXPECT_NE(m.messageTrap(), nullptr) << "a missing switch is not \"Yes\"";
}

TEST_F(FixtureListTest, SecondStartReplacesTheTrapInsteadOfAddingOne) {
    FixtureList m;
    m.start(dir.path());
    m.start(dir.path());
    ASSERT_EQ(world.traps.created().size(), 2u);
    EXPECT_TRUE(world.traps.created()[0]->unloaded) << "one window listens under the caption";
    EXPECT_FALSE(world.traps.created()[1]->unloaded);
    EXPECT_EQ(world.traps.created()[1]->caption, "QORMessageTrap");
}

TEST_F(FixtureListTest, TeardownNeverFailsAndLeavesNoFileOpen) {
    // Counts are compared with this starting value, not with zero, so databases held open
    // elsewhere in the process do not matter.
    const int before = database::engine::openDatabaseCount();
    { FixtureList neverStarted; }
    {
        FixtureList startedWithoutFiles;
        startedWithoutFiles.start(dir.file("nowhere/"));
    }
    EXPECT_EQ(database::engine::openDatabaseCount(), before);
    {
        open(daily(3, utc(2027, 1, 1)));
        EXPECT_EQ(database::engine::openDatabaseCount(), before + 2) << "fixtures.qor and data.qor";
        // Destroying the control must close the open selection as well as both databases, without
        // the host closing anything first.
        control.reset();  // with its selection open
    }
    EXPECT_EQ(database::engine::openDatabaseCount(), before) << "both sessions closed";
}

// The host's property store: a map of Variants with defaults.
class MemoryBag : public platform::PropertyBag {
public:
    // A missing entry is answered with the caller's default, which is what lets write() leave
    // defaults out.
    automation::Variant read(const std::string& name, const automation::Variant& defaultValue) override {
        auto it = values.find(name);
        return it == values.end() ? defaultValue : it->second;
    }
    void write(const std::string& name, const automation::Variant& value,
               const automation::Variant& defaultValue) override {
        // A value equal to the default is not stored, and an older entry is erased; otherwise the
        // next read would bring the old value back.
        if (value == defaultValue)
            values.erase(name);
        else
            values[name] = value;
    }
    std::map<std::string, automation::Variant> values;
};

TEST_F(FixtureListTest, NewControlHasEightAndTheStoreRoundTripsA16BitValue) {
    FixtureList fresh;
    EXPECT_EQ(fresh.iFixtureRows(), 8);

    MemoryBag bag;
    fresh.writeProperties(bag);
    EXPECT_TRUE(bag.values.empty()) << "the default may be omitted";

    FixtureList loaded;
    // Set to something other than 8 first, so that the check proves the read assigned the default
    // and did not merely leave the value alone.
    loaded.setIFixtureRows(3);
    loaded.readProperties(bag);
    EXPECT_EQ(loaded.iFixtureRows(), 8) << "a missing entry reads as the default";

    // Negative counts are accepted and stored as they are; the setter does not limit the range.
    loaded.setIFixtureRows(-5);
    loaded.writeProperties(bag);
    ASSERT_EQ(bag.values.count("iFixtureRows"), 1u);
    EXPECT_EQ(bag.values["iFixtureRows"], automation::Variant(std::int16_t{-5}));
    FixtureList again;
    again.readProperties(bag);
    EXPECT_EQ(again.iFixtureRows(), -5);
}

TEST_F(FixtureListTest, UnreadableStoredValueFailsTheLoadAndKeepsTheValue) {
    MemoryBag bag;
    bag.values["iFixtureRows"] = automation::Variant("many");
    FixtureList m;
    // The value 5 differs from the default of 8, so a failed load that fell back to the default
    // would be noticed.
    m.setIFixtureRows(5);
    EXPECT_THROW(m.readProperties(bag), Error);
    EXPECT_EQ(m.iFixtureRows(), 5);
    // 70000 is a number but exceeds 32767, the largest 16-bit value; it must fail the load rather
    // than be cut down to 16 bits.
    bag.values["iFixtureRows"] = automation::Variant(std::int32_t{70000});
    EXPECT_THROW(m.readProperties(bag), Error);
    EXPECT_EQ(m.iFixtureRows(), 5);
}

TEST_F(FixtureListTest, WritingTheRowCountNotifiesTheStoreAndRedisplaysNothing) {
    auto& m = open(daily(10, utc(2027, 1, 1)));
    recorder->take();
    std::vector<std::string> changed;
    m.propertyChanged = [&](const std::string& name) { changed.push_back(name); };
    m.setIFixtureRows(3);
    EXPECT_EQ(m.iFixtureRows(), 3);
    EXPECT_EQ(changed, Names{"iFixtureRows"});
    EXPECT_TRUE(recorder->take().empty());
    // The cursor is still on F0, so one step with the new size of three raises F1 to F3.
    EXPECT_TRUE(m.moveNextLine());
    EXPECT_EQ(names(), range(1, 3)) << "the new size applies from the next move";
}

}  // namespace
}  // namespace qor::test::fixturelist
