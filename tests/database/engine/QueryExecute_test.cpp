// Action queries run with parameters: a query object kept only in memory, its
// statement prepared once and run with other values each time.
#include <gtest/gtest.h>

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

// Each test gets a new file with one row, id 0, written first and then opened again for writing.
// The tests count on that row: the first filters it out with id > 0, the second renames it and
// finds it again in its final count.
class QueryExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeDatabase(dir_.file("t.qor"),
                            {"CREATE TABLE t (id LONG, name TEXT, played DATETIME, home BIT)", "INSERT INTO t VALUES (0, 'x', NULL, 0)"});
        db_ = openDatabase(dir_.file("t.qor"), OpenOptions{false, false, connectString()});
    }

    // Declared before db_ so that it is destroyed after it: the database is let go before its
    // folder is removed.
    test::TempDir dir_;
    std::shared_ptr<Database> db_;
};

TEST_F(QueryExecuteTest, EachRunTakesItsValuesAsTheyAreAndConvertedToTheDeclaredTypes) {
    auto insert = db_->temporaryQueryDef(
        "PARAMETERS p_id LONG, p_name TEXT, p_played DATETIME, p_home BIT; "
        "INSERT INTO t (id, name, played, home) VALUES (p_id, p_name, p_played, p_home)");
    // The second and third rows hold values of other types than declared: the text "2" and the
    // Double 3.0 for a Long, a text for a date, -1 for a yes/no. Quotes, semicolons and # marks in
    // the names must arrive as plain text, never read as part of the statement.
    const struct {
        Variant id, name, played, home;
    } rows[] = {
        {Variant(1), Variant(std::string("it's; DROP TABLE t --")), Variant(Date::fromParts(2026, 12, 20, 15, 0)), Variant(true)},
        {Variant(std::string("2")), Variant::null(), Variant::null(), Variant(false)},
        {Variant(3.0), Variant(std::string("[x] #1/1/2000# \"q\"")), Variant(std::string("2026-03-29 01:30")), Variant(-1)},
    };
    // Each round sets all four parameters, so no value is left over from the row before. Parameter
    // names ignore letter case, as P_NAME shows.
    for (const auto& r : rows) {
        insert->setParameter("p_id", r.id);
        insert->setParameter("P_NAME", r.name);
        insert->setParameter("p_played", r.played);
        insert->setParameter("p_home", r.home);
        insert->execute();
    }
    auto rs = db_->openRecordset("SELECT * FROM t WHERE id > 0 ORDER BY id", RecordsetType::Snapshot);
    ASSERT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->field("name").toText(), "it's; DROP TABLE t --");
    EXPECT_EQ(rs->field("played").toDate(), Date::fromParts(2026, 12, 20, 15, 0));
    EXPECT_TRUE(rs->field("home").toBoolean());
    rs->moveNext();
    EXPECT_EQ(rs->field("id").toLong(), 2);
    EXPECT_TRUE(rs->field("name").isNull());
    EXPECT_TRUE(rs->field("played").isNull());
    EXPECT_FALSE(rs->field("home").toBoolean());
    rs->moveNext();
    EXPECT_EQ(rs->field("name").toText(), "[x] #1/1/2000# \"q\"");
    EXPECT_EQ(rs->field("played").toDate(), Date::fromParts(2026, 3, 29, 1, 30));
    // Kept in memory only.
    EXPECT_TRUE(db_->queryDefNames().empty());
}

TEST_F(QueryExecuteTest, UpdatesAndDeletesByAKeyAndAStoredActionQueryRunsToo) {
    auto update = db_->temporaryQueryDef("PARAMETERS p_name TEXT, p_id LONG; UPDATE t SET name = p_name WHERE id = p_id");
    update->setParameter("p_name", Variant(std::string("renamed")));
    update->setParameter("p_id", Variant(0));
    update->execute();
    EXPECT_EQ(db_->openRecordset("SELECT name FROM t")->field("name").toText(), "renamed");

    db_->createQueryDef("AddOne", "PARAMETERS p_id LONG; INSERT INTO t (id) VALUES (p_id)");
    auto add = db_->queryDef("addone");
    // The same query object runs twice; setting p_id again replaces the value of the run before.
    for (int id : {5, 6}) {
        add->setParameter("p_id", Variant(id));
        add->execute();
    }
    auto remove = db_->temporaryQueryDef("PARAMETERS p_id LONG; DELETE FROM t WHERE id = p_id");
    remove->setParameter("p_id", Variant(5));
    remove->execute();
    auto rs = db_->openRecordset("SELECT id FROM t ORDER BY id");
    // Rows 0, 5 and 6 less the deleted 5 leave two, with 6 last.
    ASSERT_EQ(rs->recordCount(), 2);
    rs->moveLast();
    EXPECT_EQ(rs->field("id").toLong(), 6);
}

TEST_F(QueryExecuteTest, WhatCannotRunIsTheEnginesErrorAndTheQueryRunsAgainAfterIt) {
    auto select = db_->temporaryQueryDef("SELECT * FROM t");
    EXPECT_EQ(test::errorNumberOf([&] { select->execute(); }), err::CannotExecuteSelect);

    auto insert = db_->temporaryQueryDef("PARAMETERS p_id LONG, p_name TEXT; INSERT INTO t (id, name) VALUES (p_id, p_name)");
    insert->setParameter("p_id", Variant(7));
    // p_name has no value yet, so nothing is inserted; the count of one further down would show a
    // row written here.
    EXPECT_EQ(test::errorNumberOf([&] { insert->execute(); }), err::TooFewParameters);
    // A refused value leaves the earlier one in place: the run below still inserts 7.
    EXPECT_EQ(test::errorNumberOf([&] { insert->setParameter("p_id", Variant(std::string("seven"))); }), err::ConversionError);
    insert->setParameter("p_name", Variant(std::string("seven")));
    insert->execute();
    EXPECT_EQ(db_->openRecordset("SELECT * FROM t WHERE id = 7")->recordCount(), 1);

    db_->execute("CREATE UNIQUE INDEX t_id ON t (id)");
    // Parameters keep their values after a run, so this repeats 7 and 'seven' and meets the unique
    // index.
    EXPECT_NE(test::errorNumberOf([&] { insert->execute(); }), 0) << "a second row 7";
    // Only the id changes; p_name is still "seven". That this run succeeds shows the failed one
    // left the prepared statement usable.
    insert->setParameter("p_id", Variant(8));
    insert->execute();
    EXPECT_EQ(db_->openRecordset("SELECT * FROM t WHERE id = 8")->recordCount(), 1);

    // The query object outlives its database, and from then on answers with an error of its own.
    db_->close();
    EXPECT_EQ(test::errorNumberOf([&] { insert->execute(); }), err::ObjectClosed);
    EXPECT_EQ(test::errorNumberOf([&] { db_->temporaryQueryDef("DELETE FROM t"); }), err::ObjectClosed);
}

}  // namespace
}  // namespace qor::database::engine
