// Dynaset behaviour over small fixture files: navigation, finds, fields,
// stored queries with parameters and changes through a recordset.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "automation/Date.h"
#include "automation/Error.h"
#include "database/engine/Engine.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::database::engine {
namespace {

using automation::Date;
using automation::Variant;

// The engine error number a call throws, 0 when it succeeds.
template <class F>
std::int32_t errorOf(F&& call) {
    return test::errorNumberOf(std::forward<F>(call));
}
// The statement goes into a lambda so that its exception is thrown inside errorOf, and the cast to
// void lets calls that return a value be used without a warning. There is no semicolon at the end,
// so a test can add << and a message.
#define EXPECT_ENGINE_ERROR(statement, expected) EXPECT_EQ(errorOf([&] { (void)(statement); }), expected)

// The base of the tests below: four rows numbered 1 to 4, whose dates rise with their ids. Alpha
// has orderid 3, Bravo 5, charlie 9 and Delta's 2; Bravo and charlie are selected. Each test has
// its own copy of the file, so it may change rows, rename the table or close the database freely.
class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeDatabase(path_,
                            {"CREATE TABLE fixtures (id COUNTER, gmtdate DATETIME, info1l TEXT(50), selected YESNO, "
                             "orderid LONG, points SHORT, rating DOUBLE, note MEMO)",
                             "INSERT INTO fixtures (gmtdate, info1l, selected, orderid, points, rating, note) VALUES "
                             "(#12/18/2026 15:00#, 'Alpha', FALSE, 3, 1, 0.5, NULL)",
                             "INSERT INTO fixtures (gmtdate, info1l, selected, orderid, points, rating, note) VALUES "
                             "(#12/20/2026#, 'Bravo', TRUE, 5, 2, 1.5, '007')",
                             "INSERT INTO fixtures (gmtdate, info1l, selected, orderid, points, rating, note) VALUES "
                             "(#2026/12/21 19:45:00#, 'charlie', Yes, 9, 3, 2.5, 'x')",
                             "INSERT INTO fixtures (gmtdate, info1l, selected, orderid, points, rating, note) VALUES "
                             "(#1/2/2027#, \"Delta's\", No, 2, NULL, NULL, 'y')"},
                            {{"FixtureList1",
                              "PARAMETERS p_startdate DateTime, p_enddate DateTime; SELECT * FROM fixtures "
                              "WHERE gmtdate >= p_startdate AND gmtdate < [p_enddate] + 1 ORDER BY gmtdate"},
                             {"countdown", "PARAMETERS teamid Long; SELECT info1l FROM fixtures WHERE orderid > teamid"},
                             {"undeclared", "SELECT info1l FROM fixtures WHERE orderid = p_teamid"}});
        db_ = openDatabase(path_, OpenOptions{false, false, connectString()});
    }

    // Sorted by date, so Alpha is at position 0, Bravo at 1, charlie at 2 and Delta's at 3. The
    // positions in the tests below rest on this order.
    std::shared_ptr<Recordset> all() { return db_->openRecordset("SELECT * FROM fixtures ORDER BY gmtdate"); }

    test::TempDir dir_;
    std::string path_ = dir_.file("fixtures.qor");
    std::shared_ptr<Database> db_;
};

TEST_F(RecordsetTest, OpensOnFirstRecordWithTypedFields) {
    auto rs = all();
    EXPECT_EQ(rs->recordCount(), 4);
    EXPECT_EQ(rs->absolutePosition(), 0);
    EXPECT_FALSE(rs->bof());
    EXPECT_FALSE(rs->eof());
    EXPECT_EQ(rs->field("GMTDATE"), Variant(Date::fromParts(2026, 12, 18, 15, 0, 0)));
    EXPECT_EQ(rs->field("Info1L"), Variant("Alpha"));
    EXPECT_EQ(rs->field("selected"), Variant(false));
    EXPECT_EQ(rs->field("orderid"), Variant(std::int32_t{3}));
    EXPECT_EQ(rs->field("points"), Variant(std::int16_t{1}));
    EXPECT_EQ(rs->field("rating"), Variant(0.5));
    EXPECT_TRUE(rs->field("note").isNull());
    EXPECT_EQ(rs->field("id"), Variant(std::int32_t{1}));
    rs->moveNext();
    // MEMO text that looks like a number keeps its leading zeros.
    EXPECT_EQ(rs->field("note"), Variant("007"));
    EXPECT_EQ(rs->field("selected"), Variant(true));
    EXPECT_EQ(rs->fieldCount(), 8);
    // An unknown field name is an error of its own, not a Null value.
    EXPECT_ENGINE_ERROR(rs->field("nosuch"), err::ItemNotFound);
}

TEST_F(RecordsetTest, StoredQueryWithParameters) {
    auto q = db_->queryDef("fixturelist1");
    EXPECT_EQ(q->name(), "FixtureList1");
    ASSERT_EQ(q->parameters().size(), 2u);
    EXPECT_ENGINE_ERROR(q->openRecordset(), err::TooFewParameters);
    q->setParameter("P_STARTDATE", Variant(Date::fromParts(2026, 12, 20)));
    // The stored query adds a day to p_enddate, so the end date counts in full: with 21 December
    // it takes everything before 22 December 0:00. That lets in Bravo (20 December) and charlie
    // (21 December 19:45), two rows.
    q->setParameter("p_enddate", Variant(Date::fromParts(2026, 12, 21)));
    EXPECT_ENGINE_ERROR(q->setParameter("p_teamid", Variant(std::int32_t{1})), err::ItemNotFound);
    auto rs = q->openRecordset();
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->field("info1l"), Variant("Bravo"));
    // The recordset stays tied to the query it came from: requery runs with the values set by
    // then. The later end date brings in Delta's of 2 January 2027, which makes three rows.
    q->setParameter("p_enddate", Variant(Date::fromParts(2027, 12, 31)));
    // Moves off the first record, so that position 0 after the requery shows the cursor was put
    // back.
    rs->moveLast();
    rs->requery();
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->absolutePosition(), 0);
}


TEST_F(RecordsetTest, NavigationOffBothEnds) {
    auto rs = all();
    // One step before the first record is allowed and sets bof; a further step the same way is the
    // error. The end behaves alike, and from either side a step back lands on the nearest record.
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_EQ(rs->absolutePosition(), -1);
    EXPECT_ENGINE_ERROR(rs->field("id"), err::NoCurrentRecord);
    EXPECT_ENGINE_ERROR(rs->movePrevious(), err::NoCurrentRecord);
    rs->moveNext();
    EXPECT_EQ(rs->absolutePosition(), 0);
    rs->moveLast();
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->absolutePosition(), -1);
    EXPECT_ENGINE_ERROR(rs->moveNext(), err::NoCurrentRecord);
    rs->movePrevious();
    EXPECT_EQ(rs->absolutePosition(), 3);

    struct Case {
        std::int32_t from, by, expected;  // -1: no current record
        bool eof;
    };
    // With four records, 1 + 7 goes past position 3 and ends at eof, while 2 - 5 goes below 0 and
    // ends at bof. A move by 0 keeps the record.
    const Case cases[] = {{0, 3, 3, false}, {1, 7, -1, true}, {3, -3, 0, false}, {2, -5, -1, false}, {2, 0, 2, false}};
    for (const auto& c : cases) {
        rs->setAbsolutePosition(c.from);
        rs->move(c.by);
        EXPECT_EQ(rs->absolutePosition(), c.expected) << c.from << " by " << c.by;
        EXPECT_EQ(rs->eof(), c.eof) << c.from << " by " << c.by;
        // bof is worked out from the other two columns: no current record, and not because of the
        // end.
        EXPECT_EQ(rs->bof(), c.expected < 0 && !c.eof) << c.from << " by " << c.by;
    }
    rs->setAbsolutePosition(3);
    rs->move(5);
    EXPECT_ENGINE_ERROR(rs->move(1), err::NoCurrentRecord);
    // The end counts as position 4, one past the last record, however far the move overshot: two
    // back from there is 2, not 1 + ... of the distance asked for.
    rs->move(-2);
    EXPECT_EQ(rs->absolutePosition(), 2);
    // Valid positions are 0 to 3. A refused one leaves the cursor where it was, as the check below
    // shows.
    EXPECT_ENGINE_ERROR(rs->setAbsolutePosition(4), err::InvalidArgument);
    EXPECT_ENGINE_ERROR(rs->setAbsolutePosition(-1), err::InvalidArgument);
    EXPECT_EQ(rs->absolutePosition(), 2);
}

TEST_F(RecordsetTest, EmptySet) {
    auto rs = db_->openRecordset("SELECT * FROM fixtures WHERE orderid > 100");
    EXPECT_EQ(rs->recordCount(), 0);
    // With no rows the set is at its beginning and its end at once, and this is how a caller can
    // tell an empty set from a cursor that has run off one end.
    EXPECT_TRUE(rs->bof());
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->absolutePosition(), -1);
    // The columns come from the statement, so they are known even with no row to read.
    EXPECT_EQ(rs->fieldCount(), 8);
    EXPECT_ENGINE_ERROR(rs->moveFirst(), err::NoCurrentRecord);
    EXPECT_ENGINE_ERROR(rs->moveLast(), err::NoCurrentRecord);
    EXPECT_ENGINE_ERROR(rs->moveNext(), err::NoCurrentRecord);
    EXPECT_ENGINE_ERROR(rs->move(1), err::NoCurrentRecord);
    EXPECT_ENGINE_ERROR(rs->field("id"), err::NoCurrentRecord);
    // A find on an empty set is not an error, unlike the moves above; it only reports no match.
    rs->findFirst("orderid=1");
    EXPECT_TRUE(rs->noMatch());
}

TEST_F(RecordsetTest, FindsInSetOrderAndKeepCursorOnNoMatch) {
    auto rs = all();
    rs->findFirst("gmtdate>=#12/20/2026#");
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->absolutePosition(), 1);
    // findNext starts after the current record: Bravo at 1 meets the criterion as well, but the
    // answer is charlie at 2.
    rs->findNext("gmtdate>=#12/20/2026#");
    EXPECT_EQ(rs->absolutePosition(), 2);
    rs->findLast("selected=FALSE");
    EXPECT_EQ(rs->absolutePosition(), 3);
    // Going back from Delta's at 3, charlie and Bravo are selected and are passed over, so Alpha
    // at 0 is found. The next call has nothing before it and leaves the cursor at 0.
    rs->findPrevious("selected=FALSE");
    EXPECT_EQ(rs->absolutePosition(), 0);
    rs->findPrevious("selected=FALSE");
    EXPECT_TRUE(rs->noMatch());
    EXPECT_EQ(rs->absolutePosition(), 0);
    rs->setAbsolutePosition(2);
    rs->findFirst("info1l='nobody'");
    EXPECT_TRUE(rs->noMatch());
    EXPECT_EQ(rs->absolutePosition(), 2);
    rs->findFirst("INFO1L='CHARLIE' AND NOT selected=FALSE");
    EXPECT_EQ(rs->absolutePosition(), 2);
    // A doubled quote inside the text stands for one, so this looks for Delta's.
    rs->findFirst("info1l = 'Delta''s'");
    EXPECT_EQ(rs->absolutePosition(), 3);
    // A criterion that cannot be evaluated throws and leaves the cursor alone, as a find without a
    // match does.
    EXPECT_ENGINE_ERROR(rs->findFirst("nosuch=1"), err::UnknownNameInCriteria);
    EXPECT_EQ(rs->absolutePosition(), 3);
}

TEST_F(RecordsetTest, CloseAndClosedDatabase) {
    auto rs = all();
    rs->close();
    EXPECT_FALSE(rs->isOpen());
    EXPECT_ENGINE_ERROR(rs->close(), err::ObjectClosed);
    EXPECT_ENGINE_ERROR(rs->recordCount(), err::ObjectClosed);
    EXPECT_ENGINE_ERROR(rs->moveNext(), err::ObjectClosed);
    // Opened while the database is still open, to see what is left of a recordset once its
    // database closes under it.
    auto other = all();
    db_->close();
    // Rows already read stay readable; going back to the file does not.
    EXPECT_EQ(other->field("info1l"), Variant("Alpha"));
    EXPECT_ENGINE_ERROR(other->requery(), err::ObjectClosed);
    EXPECT_ENGINE_ERROR(db_->openRecordset("SELECT 1"), err::ObjectClosed);
    EXPECT_ENGINE_ERROR(db_->queryDef("countdown"), err::ObjectClosed);
}

TEST_F(RecordsetTest, StoredQueries) {
    // The names are sorted without regard to letter case: by their bytes, the capital F would put
    // FixtureList1 before countdown.
    EXPECT_EQ(db_->queryDefNames(), (std::vector<std::string>{"countdown", "FixtureList1", "undeclared"}));
    EXPECT_EQ(db_->tableNames(), (std::vector<std::string>{"fixtures"}));
    EXPECT_ENGINE_ERROR(db_->queryDef("missing"), err::ItemNotFound);
    // A name the query uses but does not declare is a parameter without a value.
    EXPECT_ENGINE_ERROR(db_->queryDef("undeclared")->openRecordset(), err::TooFewParameters);
    auto q = db_->queryDef("COUNTDOWN");
    EXPECT_TRUE(q->parameter("teamid").isNull());
    q->setParameter("TeamID", Variant("4"));  // converted to the declared type
    EXPECT_EQ(q->parameter("teamid"), Variant(std::int32_t{4}));
    EXPECT_ENGINE_ERROR(q->setParameter("teamid", Variant("many")), err::ConversionError);
    // The refused "many" above did not disturb the value 4: orderid > 4 is met by 5 and 9, two
    // rows.
    EXPECT_EQ(q->openRecordset()->recordCount(), 2);
    // Replacing ignores letter case and keeps one entry.
    db_->createQueryDef("CountDown", "SELECT 1 AS one");
    // Still three names: "CountDown" took the place of "countdown" and was not stored beside it.
    EXPECT_EQ(db_->queryDefNames().size(), 3u);
    EXPECT_EQ(db_->queryDef("countdown")->openRecordset()->field("ONE"), Variant(std::int32_t{1}));
    EXPECT_ENGINE_ERROR(db_->createQueryDef("bad", "SELEC 1"), err::SyntaxError);
    EXPECT_ENGINE_ERROR(db_->createQueryDef("two", "SELECT 1; SELECT 2"), err::CharactersAfterEnd);
    EXPECT_ENGINE_ERROR(db_->createQueryDef("", "SELECT 1"), err::InvalidArgument);
    // A statement opened directly has no query object through which its declared parameter could
    // get a value, so it is always one short.
    EXPECT_ENGINE_ERROR(db_->openRecordset("PARAMETERS a Long; SELECT a"), err::TooFewParameters);
}

TEST_F(RecordsetTest, StatementErrors) {
    // A misspelt column comes out as a missing parameter, because a name that is not a column is
    // taken for one. A second statement after the semicolon is refused as a whole, and a DELETE
    // cannot open a recordset.
    const std::pair<const char*, std::int32_t> recordsetCases[] = {
        {"SELECT nosuch FROM fixtures", err::TooFewParameters},
        {"SELECT * FROM nosuch", err::NoSuchTable},
        {"SELEC * FROM fixtures", err::SyntaxError},
        {"SELECT * FROM fixtures; DELETE FROM fixtures", err::CharactersAfterEnd},
        {"DELETE FROM fixtures", err::InvalidOperation},
        {"SELECT * FROM fixtures WHERE id = ?", err::SyntaxError},
    };
    for (const auto& [sql, number] : recordsetCases) EXPECT_ENGINE_ERROR(db_->openRecordset(sql), number) << sql;
    const std::pair<const char*, std::int32_t> executeCases[] = {
        {"SELECT * FROM fixtures", err::CannotExecuteSelect},
        {"DELETE FROM fixtures; DROP TABLE fixtures", err::CharactersAfterEnd},
        {"UPDATE fixtures SET nosuch = 1", err::TooFewParameters},
        {"CREATE TABLE fixtures (a LONG)", err::EngineFailure},
        {"INSERT INTO fixtures (id) VALUES (1)", err::DuplicateKey},
    };
    for (const auto& [sql, number] : executeCases) EXPECT_ENGINE_ERROR(db_->execute(sql), number) << sql;
    // Covers both lists: had a DELETE run, alone or as the part before or after a semicolon, fewer
    // than four rows would be left.
    EXPECT_EQ(all()->recordCount(), 4) << "a failed statement changed the table";
}

TEST_F(RecordsetTest, ChangesThroughARecordset) {
    auto rs = all();
    rs->setAbsolutePosition(1);
    // Fields can be set only between edit or addNew and the update that ends them; update itself
    // has the same condition.
    EXPECT_ENGINE_ERROR(rs->setField("info1l", Variant("x")), err::UpdateWithoutEdit);
    EXPECT_ENGINE_ERROR(rs->update(), err::UpdateWithoutEdit);
    rs->edit();
    rs->setField("INFO1L", Variant("Bravo 2"));
    // A value that does not convert is refused without ending the edit: the text set before it is
    // still there and goes out with update.
    EXPECT_ENGINE_ERROR(rs->setField("gmtdate", Variant("not a date")), err::ConversionError);
    // While an edit is open, field gives the pending value, before anything is written to the
    // table.
    EXPECT_EQ(rs->field("info1l"), Variant("Bravo 2"));
    rs->update();
    EXPECT_EQ(rs->field("info1l"), Variant("Bravo 2"));
    EXPECT_EQ(rs->absolutePosition(), 1);

    // The new record goes to the end of the open set and the cursor returns to the record it was
    // on, here position 1. It has the latest date as well, so a newly opened set shows it last
    // too.
    rs->addNew();
    rs->setField("info1l", Variant("Echo"));
    rs->setField("gmtdate", Variant(Date::fromParts(2027, 3, 1)));
    rs->setField("selected", Variant(true));
    rs->update();
    EXPECT_EQ(rs->recordCount(), 5);
    EXPECT_EQ(rs->absolutePosition(), 1);
    rs->moveLast();
    EXPECT_EQ(rs->field("info1l"), Variant("Echo"));
    EXPECT_EQ(rs->field("id"), Variant(std::int32_t{5}));  // numbered by the table

    rs->setAbsolutePosition(0);
    rs->edit();
    rs->setField("info1l", Variant("dropped"));
    // Drops the pending text, so the field reads as stored again. The delete below then acts on a
    // record that is not being edited.
    rs->cancelUpdate();
    EXPECT_EQ(rs->field("info1l"), Variant("Alpha"));
    rs->deleteCurrent();
    // The deleted record stays under the cursor but has no values and no position; moveNext leaves
    // it for the record that followed.
    EXPECT_ENGINE_ERROR(rs->field("info1l"), err::RecordDeleted);
    EXPECT_EQ(rs->absolutePosition(), -1);
    rs->moveNext();
    EXPECT_EQ(rs->field("info1l"), Variant("Bravo 2"));

    auto again = all();
    // Four rows, one added and one taken away. Reading through a new recordset shows that the
    // changes reached the table and not just the rows held by the first one.
    EXPECT_EQ(again->recordCount(), 4);
    EXPECT_EQ(again->field("info1l"), Variant("Bravo 2"));
    EXPECT_EQ(again->field("selected"), Variant(true));
    again->findFirst("info1l='Echo'");
    EXPECT_EQ(again->field("gmtdate"), Variant(Date::fromParts(2027, 3, 1)));
    EXPECT_EQ(again->field("selected"), Variant(true));
}

TEST_F(RecordsetTest, ResultsThatAreNotOneTableAreReadOnly) {
    db_->execute("CREATE TABLE teams (orderid LONG, name TEXT)");
    db_->execute("INSERT INTO teams VALUES (3, 'Reds')");
    // A join, DISTINCT and the two aggregates, the last with a plain column beside it: in each, a
    // result row does not stand for one row of one table, so there is nothing definite to write
    // to.
    for (const char* sql : {"SELECT f.info1l, t.name FROM fixtures f, teams t WHERE f.orderid = t.orderid",
                            "SELECT DISTINCT selected FROM fixtures", "SELECT count(*) AS n FROM fixtures",
                            "SELECT max(orderid) AS m, info1l FROM fixtures"}) {
        auto rs = db_->openRecordset(sql);
        EXPECT_ENGINE_ERROR(rs->edit(), err::ReadOnly) << sql;
        EXPECT_ENGINE_ERROR(rs->addNew(), err::ReadOnly) << sql;
        EXPECT_ENGINE_ERROR(rs->deleteCurrent(), err::ReadOnly) << sql;
    }
    auto snapshot = db_->openRecordset("SELECT * FROM fixtures", RecordsetType::Snapshot);
    EXPECT_ENGINE_ERROR(snapshot->edit(), err::ReadOnly);
    // A calculated field of a one-table recordset cannot be set; the others can.
    auto rs = db_->openRecordset("SELECT info1l, orderid * 2 AS twice FROM fixtures");
    rs->edit();
    EXPECT_ENGINE_ERROR(rs->setField("twice", Variant(std::int32_t{1})), err::ReadOnly);
    rs->setField("info1l", Variant("A"));
    rs->update();
    // The calculated field still follows the stored orderid 3, as 3 * 2, after the other field was
    // changed.
    EXPECT_EQ(rs->field("twice"), Variant(std::int32_t{6}));
}

// Rows sorted in memory come in SQLite's own order: NULLs first, numbers of
// either storage class by value, then text by the column's collation, ties in
// table order. "LIMIT -1" (no limit) keeps the sorting in SQLite.
TEST_F(RecordsetTest, OrderMatchesSqlitesOwn) {
    // The last column has no type, so it keeps whole numbers, fractions and texts side by side.
    // name and nc hold much the same letters but differ in collation, nc being the one with
    // NOCASE.
    db_->execute("CREATE TABLE mix (id COUNTER, num LONG, d DATETIME, name TEXT, nc TEXT COLLATE NOCASE, flag YESNO, v)");
    const char* rows[] = {
        "(5, #1/2/2027#, 'b', 'b', TRUE, 1)",        "(NULL, #1/1/2027#, 'B', 'B', FALSE, 'x')",
        "(2.5, #1/2/2027#, 'a', 'a', 1, 2.0)",       "(NULL, NULL, NULL, NULL, NULL, NULL)",
        "(-7, #1/1/2027#, 'b', 'A', TRUE, 'X')",      "(5, #12/31/2026 23:00#, '', 'c', FALSE, -1)",
        "(3, #1/2/2027#, 'Z', 'z', -1, 1.5)",
    };
    for (const char* values : rows) db_->execute(std::string("INSERT INTO mix (num, d, name, nc, flag, v) VALUES ") + values);
    // Returns the ids in the order the recordset delivers them, so two ways of sorting can be
    // compared as plain lists.
    auto ids = [&](const std::string& sql) {
        std::vector<std::int32_t> out;
        auto rs = db_->openRecordset(sql);
        for (; !rs->eof(); rs->moveNext()) out.push_back(rs->field("id").toLong());
        return out;
    };
    for (const char* order : {"num", "num DESC", "d, name", "d DESC, nc", "name DESC", "nc", "nc DESC", "[d] ASC, num DESC",
                              "flag", "v", "v DESC, d", "shown", "shown DESC"}) {
        // TOP keeps the sorting in SQLite, over rows read whole.
        const std::string list = " id, num, d, name, nc, flag, v, nc AS shown FROM mix ORDER BY ";
        // The right-hand side names id as the last key to spell out that ties come in table order;
        // the left-hand side has to arrive at this by itself. With seven rows, TOP 100 cuts none
        // off.
        EXPECT_EQ(ids("SELECT" + list + order), ids("SELECT TOP 100" + list + order + ", id")) << order;
    }
    // Whole numbers beyond what a Double holds exactly keep their order.
    db_->execute("CREATE TABLE big (id COUNTER, n)");
    // The first value is 2^53 + 1 and the second 2^53. Converted to Double both become
    // 9007199254740992, which would make them a tie in table order, 1 then 2. Compared as whole
    // numbers the second is smaller, so the ids come as 2, 1.
    db_->execute("INSERT INTO big (n) VALUES (9007199254740993)");
    db_->execute("INSERT INTO big (n) VALUES (9007199254740992)");
    EXPECT_EQ(ids("SELECT * FROM big ORDER BY n"), (std::vector<std::int32_t>{2, 1}));
    // A text written into a number column is refused, and so cannot disturb the order.
    EXPECT_ENGINE_ERROR(db_->execute("INSERT INTO mix (num) VALUES ('abc')"), err::TypeMismatchInCriteria);
    // The order also holds after a requery, and changes still find their rows;
    // text sorts without regard to case.
    auto rs = db_->openRecordset("SELECT * FROM fixtures ORDER BY info1l DESC");
    // Descending without regard to case, the order is Delta's, charlie, Bravo, Alpha. By bytes the
    // lower-case c would sort above D and charlie would be first.
    EXPECT_EQ(rs->field("info1l"), Variant("Delta's"));
    rs->moveNext();
    rs->edit();
    rs->setField("orderid", Variant(std::int32_t{42}));
    rs->update();
    EXPECT_EQ(rs->field("orderid"), Variant(std::int32_t{42}));
    // The second record in this order is charlie, row 3 of the table. The change has to follow the
    // record's own row and not its place in the sorted set.
    EXPECT_EQ(ids("SELECT * FROM fixtures WHERE orderid = 42"), (std::vector<std::int32_t>{3}));
    rs->requery();
    rs->moveNext();
    EXPECT_EQ(rs->field("info1l"), Variant("charlie"));
    EXPECT_EQ(rs->field("orderid"), Variant(std::int32_t{42}));
}

// Rows that tie come in the order SQLite's plan reads them, which an index
// changes: walked backwards for DESC, or chosen for the order over the WHERE's
// index. NOCASE texts alike up to a shared zero byte tie when their lengths do.
// A snapshot of the same statement is SQLite's own sorting.
TEST_F(RecordsetTest, OrderOfTiesMatchesSqlitesOwnWithIndexes) {
    // "composite": an index on more columns than the keys orders their ties by
    // the further columns, not by row id, so a sort of the plain scan is wrong there.
    for (const char* table : {"plain", "indexed", "composite"}) {
        // All three tables get the same rows with the same ids, so a difference in order can come
        // only from their indexes.
        db_->execute(std::string("CREATE TABLE ") + table + " (id COUNTER, n LONG, s TEXT, c TEXT COLLATE NOCASE)");
        // The rows are made to tie: repeated numbers, texts differing only in case, NULLs, and
        // texts with a zero byte after the a. In column c, 'a' & Chr(0) & 'z' and 'a' & Chr(0) &
        // 'b' are alike up to that byte and equally long.
        for (const char* values : {"(1, 'a', 'a')", "(1, 'a', 'A')", "(2, 'b', 'b')", "(2, 'b', 'B')", "(1, 'a', 'a')",
                                   "(NULL, NULL, NULL)", "(NULL, 'a', 'a')", "(3, 'a' & Chr(0) & 'z', 'a' & Chr(0) & 'z')",
                                   "(3, 'a' & Chr(0) & 'b', 'a' & Chr(0) & 'b')", "(3, 'a' & Chr(0), 'A' & Chr(0))"}) {
            db_->execute(std::string("INSERT INTO ") + table + " (n, s, c) VALUES " + values);
        }
    }
    // One index for each sort column, so that SQLite may read the rows through it instead of
    // sorting them.
    for (const char* index : {"n", "s", "c"}) db_->execute(std::string("CREATE INDEX indexed_") + index + " ON indexed (" + index + ")");
    db_->execute("CREATE INDEX composite_ns ON composite (n, s DESC)");
    auto ids = [&](const std::string& sql, RecordsetType type) {
        std::vector<std::int32_t> out;
        auto rs = db_->openRecordset(sql, type);
        for (; !rs->eof(); rs->moveNext()) out.push_back(rs->field("id").toLong());
        return out;
    };
    for (const char* table : {"plain", "indexed", "composite"}) {
        // The conditions offer the plan another index than the one for the order. They also drop
        // rows: n > 0 is unknown for a NULL n, and s > '' for a NULL s.
        for (const char* where : {"", " WHERE n > 0", " WHERE s > ''"}) {
            for (const char* order : {"n", "n DESC", "s", "s DESC", "c", "c DESC", "n DESC, s", "id DESC", "x", "x DESC"}) {
                // x is calculated, so none of the indexes on the plain columns orders it. The
                // three tables, three conditions and ten orders make 90 statements, each opened
                // both ways.
                const std::string sql = std::string("SELECT *, LCase(s) AS x FROM ") + table + where + " ORDER BY " + order;
                EXPECT_EQ(ids(sql, RecordsetType::Dynaset), ids(sql, RecordsetType::Snapshot)) << sql;
            }
        }
    }
}

// A field compared with a number is tested on the stored numbers directly;
// it must meet exactly the rows the full evaluation meets ("AND TRUE" forces it).
TEST_F(RecordsetTest, NumberComparisonsFindWhatTheFullEvaluationFinds) {
    // A fifth row for the edge cases: no date and no orderid, and a rating larger than a Long can
    // hold.
    db_->execute("INSERT INTO fixtures (gmtdate, info1l, selected, orderid, points, rating) VALUES "
                 "(NULL, 'Echo', TRUE, NULL, 2, 3000000000)");
    auto rs = all();
    // Walks all matches with findFirst and findNext, then adds where findLast lands, or -1 when it
    // finds nothing. The list therefore tests searching in both directions and is never empty.
    auto positions = [&](const std::string& criterion) {
        std::vector<std::int32_t> found;
        for (rs->findFirst(criterion); !rs->noMatch(); rs->findNext(criterion)) found.push_back(rs->absolutePosition());
        rs->findLast(criterion);
        found.push_back(rs->noMatch() ? -1 : rs->absolutePosition());
        return found;
    };
    // Comparisons are tried with the field on either side, since turning one round has to turn its
    // sign as well: 5<=orderid is orderid>=5. The row with the NULL orderid must stay out even of
    // orderid<>3, because a comparison with Null is unknown. Nothing matches orderid=4.
    for (const char* c : {"orderid>=5", "5<=orderid", "orderid<>3", "3<>orderid", "points=2", "2=points", "rating<2",
                          "2>rating", "rating>2999999999", "selected=TRUE", "TRUE=selected", "selected<>0",
                          "gmtdate>#12/20/2026#", "#12/20/2026#<gmtdate", "gmtdate<=#12/20/2026#", "id>2", "orderid=4"}) {
        // The brackets keep the comparison together, so that AND TRUE applies to the whole of it
        // and leaves the meaning as it was.
        EXPECT_EQ(positions(c), positions(std::string("(") + c + ") AND TRUE")) << c;
    }
    // The row without a date sorts first.
    EXPECT_EQ(positions("orderid>=5"), (std::vector<std::int32_t>{2, 3, 3}));
    // Text met where a number is compared is a mismatch, whichever way it is tested.
    EXPECT_ENGINE_ERROR(rs->findFirst("info1l>1"), err::TypeMismatchInCriteria);
}

// A column is kept compactly while its values are of one kind and changes
// form when another kind turns up, at the start, in the middle or through a
// change; every value must read back as it was stored.
TEST_F(RecordsetTest, ColumnsOfMixedValuesReadBackAsStored) {
    // A written value takes its column's type, so the columns of many kinds
    // here are the ones without a type; a short column refuses what it cannot hold.
    db_->execute("CREATE TABLE mixed (id COUNTER, a, b, c LONG, d TEXT, e SHORT)");
    // A Short ends at 32767, so 40000 does not fit and the row is refused rather than stored cut
    // down.
    EXPECT_ENGINE_ERROR(db_->execute("INSERT INTO mixed (e) VALUES (40000)"), err::TypeMismatchInCriteria);
    const char* rows[] = {"(NULL, NULL, 1, NULL)", "(NULL, 7, 40000, 'x')", "(2.5, 'seven', 2, NULL)", "('t', 8, NULL, '')"};
    for (const char* values : rows) db_->execute(std::string("INSERT INTO mixed (a, b, c, d) VALUES ") + values);
    const Variant null = Variant::null();
    // The same rows as typed values, in the columns a to d. Column a starts with NULLs and then
    // meets a fraction and a text; b changes from a number to a text and back.
    const std::vector<std::vector<Variant>> expected = {
        {null, null, Variant(std::int32_t{1}), null},
        {null, Variant(std::int32_t{7}), Variant(std::int32_t{40000}), Variant("x")},
        {Variant(2.5), Variant("seven"), Variant(std::int32_t{2}), null},
        {Variant("t"), Variant(std::int32_t{8}), null, Variant("")},
    };
    // Compares the count first and then each value. Field 0 is the id, hence c + 1; column e is
    // left out. A wrong count ends only this lambda, not the test around it.
    auto check = [&](Recordset& rs, const std::vector<std::vector<Variant>>& want) {
        ASSERT_EQ(rs.recordCount(), static_cast<std::int32_t>(want.size()));
        rs.moveFirst();
        for (std::size_t r = 0; r < want.size(); ++r, rs.moveNext()) {
            for (int c = 0; c < 4; ++c) EXPECT_EQ(rs.fieldAt(c + 1), want[r][static_cast<std::size_t>(c)]) << r << "," << c;
        }
    };
    for (const char* sql : {"SELECT * FROM mixed", "SELECT * FROM mixed ORDER BY id DESC"}) {
        auto rs = db_->openRecordset(sql);
        auto want = expected;
        // Read in descending order, each column meets its kinds in the opposite sequence: a begins
        // with the text and ends with the NULLs. The expected rows are turned round to match.
        if (std::string_view(sql).find("DESC") != std::string_view::npos) std::reverse(want.begin(), want.end());
        check(*rs, want);
    }
    auto rs = db_->openRecordset("SELECT * FROM mixed");
    rs->moveFirst();
    rs->edit();
    // Puts the first text into a place that held a NULL, and the next line does the same with a
    // number in a column that also holds a text.
    rs->setField("d", Variant("now text"));
    rs->setField("b", Variant(std::int32_t{3}));
    rs->update();
    rs->moveLast();
    // Deletes the fourth row, and the new one then takes its place at the end: the set counts four
    // again, and a walk through it does not stop at the deleted row.
    rs->deleteCurrent();
    rs->addNew();
    rs->setField("a", Variant(1.25));
    rs->update();
    auto want = expected;
    want[0][1] = Variant(std::int32_t{3});
    want[0][3] = Variant("now text");
    want.pop_back();
    // Columns not set on the new row read as Null.
    want.push_back({Variant(1.25), null, null, null});
    check(*rs, want);
}

TEST_F(RecordsetTest, ExpressionsTakeTheirTypeFromWhatIsStored) {
    auto rs = db_->openRecordset(
        "SELECT 1 AS i, 2.5 AS d, 'x' & 'y' AS s, NULL AS n, 3000000000 AS big, gmtdate + 1 AS later, "
        "(SELECT count(*) FROM fixtures) AS c FROM fixtures");
    EXPECT_EQ(rs->field("i"), Variant(std::int32_t{1}));
    EXPECT_EQ(rs->field("d"), Variant(2.5));
    EXPECT_EQ(rs->field("s"), Variant("xy"));
    EXPECT_TRUE(rs->field("n").isNull());
    // Three thousand million is more than a Long can hold (2147483647), so the whole number comes
    // back as a Double.
    EXPECT_EQ(rs->field("big"), Variant(3000000000.0));
    // A calculation on a date gives its serial number, not a date: 18 December 15:00 plus one is
    // the serial of 19 December 15:00.
    EXPECT_EQ(rs->field("later"), Variant(Date::fromParts(2026, 12, 19, 15, 0, 0).serial()));
    EXPECT_EQ(rs->field("c"), Variant(std::int32_t{4}));
    EXPECT_EQ(rs->fieldNames(), (std::vector<std::string>{"i", "d", "s", "n", "big", "later", "c"}));
}

// A forward-only read steps the query as the cursor moves and offers nothing
// but moving forward; it counts the rows read so far.
TEST_F(RecordsetTest, ForwardOnlyReadsAsItSteps) {
    auto q = db_->queryDef("FixtureList1");
    q->setParameter("p_startdate", Variant(Date::fromParts(2026, 12, 19)));
    q->setParameter("p_enddate", Variant(Date::fromParts(2027, 12, 31)));
    auto rs = q->openRecordset(RecordsetType::ForwardOnly);
    EXPECT_FALSE(rs->eof());
    EXPECT_FALSE(rs->bof());
    // Only the first row has been read, although three meet the parameters; the full number is
    // known once the end is reached.
    EXPECT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->field("INFO1L"), Variant("Bravo"));
    EXPECT_EQ(rs->fieldAt(2), Variant("Bravo"));
    EXPECT_EQ(rs->fieldCount(), 8);
    rs->moveNext();
    EXPECT_EQ(rs->field("selected"), Variant(true));
    // Going back, jumping and finding would need rows that a forward-only read does not keep. Each
    // call is wrapped in a function, so that one loop can check that they all answer NotSupported.
    for (const auto& [name, call] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"movePrevious", [&] { rs->movePrevious(); }},
             {"moveFirst", [&] { rs->moveFirst(); }},
             {"moveLast", [&] { rs->moveLast(); }},
             {"move back", [&] { rs->move(-1); }},
             {"absolutePosition", [&] { rs->absolutePosition(); }},
             {"setAbsolutePosition", [&] { rs->setAbsolutePosition(0); }},
             {"findFirst", [&] { rs->findFirst("orderid = 2"); }},
             {"findNext", [&] { rs->findNext("orderid = 2"); }},
         }) {
        EXPECT_ENGINE_ERROR(call(), err::NotSupported) << name;
    }
    EXPECT_ENGINE_ERROR(rs->edit(), err::ReadOnly);
    EXPECT_ENGINE_ERROR(rs->addNew(), err::ReadOnly);
    // From charlie, the second row, two steps pass Delta's and reach the end. The count is three
    // then, the rows actually read.
    rs->move(2);
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_ENGINE_ERROR(rs->field("info1l"), err::NoCurrentRecord);
    EXPECT_ENGINE_ERROR(rs->moveNext(), err::NoCurrentRecord);
    // Requery reads from the start again, with the parameters of now.
    q->setParameter("p_enddate", Variant(Date::fromParts(2026, 12, 20)));
    // With the end date 20 December the query takes what lies before 21 December, so only Bravo is
    // left. The requery also brings the read back from its end.
    rs->requery();
    EXPECT_EQ(rs->field("info1l"), Variant("Bravo"));
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    rs->close();
    EXPECT_ENGINE_ERROR(rs->eof(), err::ObjectClosed);
    EXPECT_ENGINE_ERROR(rs->close(), err::ObjectClosed);
    // Any query reads forward, one that is read whole otherwise included.
    auto both = db_->openRecordset("SELECT info1l FROM fixtures WHERE orderid > 4 UNION ALL SELECT 'x' ORDER BY 1",
                                   RecordsetType::ForwardOnly);
    std::string seen;
    for (; !both->eof(); both->moveNext()) seen += both->field("info1l").toText() + ",";
    // The order covers both halves of the UNION and puts charlie between Bravo and x.
    EXPECT_EQ(seen, "Bravo,charlie,x,");
    // Other recordsets on the same file open and find while a forward-only read is under way.
    auto reader = db_->openRecordset("SELECT * FROM fixtures ORDER BY gmtdate", RecordsetType::ForwardOnly);
    auto keyset = all();
    keyset->findFirst("orderid = 9");
    // Runs a second query to its end while the reader stands on its first row; the reader must
    // then go on to Bravo as if nothing had happened.
    keyset->requery();
    reader->moveNext();
    EXPECT_EQ(reader->field("info1l"), Variant("Bravo"));
    auto none = db_->openRecordset("SELECT * FROM fixtures WHERE orderid > 100", RecordsetType::ForwardOnly);
    EXPECT_TRUE(none->eof());
    EXPECT_TRUE(none->bof());
    EXPECT_EQ(none->recordCount(), 0);
    // A statement that returns no rows is refused for this type too, before it can delete
    // anything.
    EXPECT_ENGINE_ERROR(db_->openRecordset("DELETE FROM fixtures", RecordsetType::ForwardOnly), err::InvalidOperation);
}

// A requery that fails (here: the table is gone) leaves the rows, their
// values and the cursor as they were; so does one of a snapshot.
TEST_F(RecordsetTest, AFailedRequeryKeepsTheRowsAndTheCursor) {
    auto keyset = all();
    // Two rows, one for each value of selected, and each counts two fixtures. This is why n is 2
    // whichever group comes last.
    auto grouped = db_->openRecordset("SELECT selected, count(*) AS n FROM fixtures GROUP BY selected");
    // Both cursors are moved off the first record, so that a failed requery that put them back to
    // the start would be noticed.
    keyset->setAbsolutePosition(2);
    grouped->moveLast();
    EXPECT_EQ(keyset->field("info1l"), Variant("charlie"));
    // Renaming makes the statements fail at their next run, yet keeps the data so that it can be
    // brought back below.
    db_->execute("ALTER TABLE fixtures RENAME TO moved");
    for (Recordset* rs : {keyset.get(), grouped.get()}) {
        // Taken just before the failing call, so the same checks serve both recordsets whatever
        // their size.
        const std::int32_t count = rs->recordCount(), position = rs->absolutePosition();
        EXPECT_ENGINE_ERROR(rs->requery(), err::NoSuchTable);
        EXPECT_EQ(rs->recordCount(), count);
        EXPECT_EQ(rs->absolutePosition(), position);
    }
    EXPECT_EQ(keyset->field("info1l"), Variant("charlie"));
    EXPECT_EQ(grouped->field("n"), Variant(std::int32_t{2}));
    db_->execute("ALTER TABLE moved RENAME TO fixtures");
    // The failure left the recordset usable: with the table back, the same object reads again and
    // starts at the first record.
    keyset->requery();
    EXPECT_EQ(keyset->absolutePosition(), 0);
    EXPECT_EQ(keyset->field("info1l"), Variant("Alpha"));
}

// Another connection's committed changes (another session of this program,
// as another program's) show under an open keyset when a row is read again;
// a row it deleted answers 3167; one it added comes with requery.
TEST_F(RecordsetTest, AnotherSessionsChangesShowWhenARowIsReadAgain) {
    auto rs = all();
    rs->setAbsolutePosition(1);
    EXPECT_EQ(rs->field("info1l"), Variant("Bravo"));
    // A second connection to the same file, opened while rs already stands on Bravo and has read
    // it.
    auto other = openDatabase(path_, OpenOptions{false, false, connectString()});
    other->execute("UPDATE fixtures SET info1l = 'Bravo again' WHERE orderid = 5");
    other->execute("DELETE FROM fixtures WHERE orderid = 9");
    other->execute("INSERT INTO fixtures (gmtdate, info1l, orderid) VALUES (#12/19/2026#, 'Echo', 7)");
    // Moving away and back makes the recordset read the row again; the new text is expected only
    // after that.
    rs->setAbsolutePosition(0);
    rs->setAbsolutePosition(1);
    EXPECT_EQ(rs->field("info1l"), Variant("Bravo again"));
    rs->moveNext();
    EXPECT_ENGINE_ERROR(rs->field("info1l"), err::RecordDeleted);
    // The deleted row keeps its place in the open set and the added one is not in it yet, so the
    // count is still four.
    EXPECT_EQ(rs->recordCount(), 4);
    rs->requery();
    // Four again for another reason: the set is built anew, without charlie and with Echo, whose
    // 19 December falls between Alpha and Bravo.
    EXPECT_EQ(rs->recordCount(), 4);
    rs->setAbsolutePosition(1);
    EXPECT_EQ(rs->field("info1l"), Variant("Echo"));
}

}  // namespace
}  // namespace qor::database::engine
