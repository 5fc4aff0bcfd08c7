// Dynaset behaviour over small fixture files: navigation, finds, fields,
// stored queries with parameters and changes through a recordset.
#include <gtest/gtest.h>

#include "automation/Date.h"
#include "automation/Error.h"
#include "database/engine/Engine.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::database::engine {
namespace {

using automation::Date;
using automation::Variant;

#define EXPECT_ENGINE_ERROR(statement, expected)                          \
    do {                                                                  \
        try {                                                             \
            statement;                                                    \
            ADD_FAILURE() << "no error from " #statement;                 \
        } catch (const automation::Error& e) {                            \
            EXPECT_EQ(e.number(), expected) << e.description();           \
        }                                                                 \
    } while (false)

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
    EXPECT_ENGINE_ERROR(rs->field("nosuch"), err::ItemNotFound);
}

TEST_F(RecordsetTest, StoredQueryWithParameters) {
    auto q = db_->queryDef("fixturelist1");
    EXPECT_EQ(q->name(), "FixtureList1");
    ASSERT_EQ(q->parameters().size(), 2u);
    EXPECT_ENGINE_ERROR(q->openRecordset(), err::TooFewParameters);
    q->setParameter("P_STARTDATE", Variant(Date::fromParts(2026, 12, 20)));
    q->setParameter("p_enddate", Variant(Date::fromParts(2026, 12, 21)));
    EXPECT_ENGINE_ERROR(q->setParameter("p_teamid", Variant(std::int32_t{1})), err::ItemNotFound);
    auto rs = q->openRecordset();
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->field("info1l"), Variant("Bravo"));
    q->setParameter("p_enddate", Variant(Date::fromParts(2027, 12, 31)));
    rs->moveLast();
    rs->requery();
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->absolutePosition(), 0);
}

}  // namespace
}  // namespace qor::database::engine
