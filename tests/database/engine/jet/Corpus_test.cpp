// The corpus of queries (Corpus.h) on the season fixture, through the
// translator on a raw connection, as SQL text and, where a case has one, as a
// find criterion over the recordset of every fixture.
#include <gtest/gtest.h>

#include <algorithm>

#include "Corpus.h"
#include "JetConnection.h"
#include "SeasonFixture.h"

namespace qor::test::jet {
namespace {

// Each test gets its own connection, filled afresh, so no test sees what another did to the data.
class Corpus : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& statement : seasonStatements()) db_.run(statement);
    }

    // Evaluates a criterion as the WHERE condition of a native query sorted by id, instead of
    // stepping through a recordset, and returns the matching ids as text.
    std::vector<std::string> criterionIds(const char* criterion) {
        std::vector<jet::CriterionField> fields;
        for (const auto& c : db_.schema().table("fixtures")->columns) {
            // Maps a name the criterion may use to its quoted column and type; homeid becomes
            // "fixtures"."homeid".
            fields.push_back({c.name, "\"fixtures\".\"" + c.name + "\"", jet::typeOfDeclared(c.declaredType)});
        }
        const std::string condition = jet::translateCriterion(criterion, fields, &db_.schema());
        std::vector<std::string> ids;
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT id FROM fixtures WHERE " + condition + " ORDER BY id";
        // If preparing fails, st stays null: the step then returns no row and finalizing does
        // nothing, so the failure is reported and an empty list returned.
        EXPECT_EQ(sqlite3_prepare_v2(db_.db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(JetConnection::text(st, 0));
        sqlite3_finalize(st);
        return ids;
    }

    JetConnection db_;
};

TEST_F(Corpus, TheFixtureIsTheRealSeason) {
    EXPECT_EQ(db_.run("SELECT Count(*) FROM teams"), (std::vector<std::string>{"20"}));
    // Yes is stored as -1, so ten played fixtures sum to -10.
    EXPECT_EQ(db_.run("SELECT Count(*), Sum(played) FROM fixtures"), (std::vector<std::string>{"31|-10"}));
    EXPECT_EQ(db_.run("SELECT info2a, info2b, homegoals, awaygoals FROM fixtures WHERE id = 1"),
              (std::vector<std::string>{"Liverpool FC|AFC Bournemouth|4|2"}));
}

TEST_F(Corpus, EveryCaseGivesItsRows) {
    for (const CorpusCase& c : corpus()) {
        SCOPED_TRACE(std::string(c.construct) + ": " + c.sql);
        std::vector<std::string> rows;
        std::int32_t error = 0;
        try {
            rows = db_.run(c.sql, c.parameters);
        } catch (const automation::Error& e) {
            // rows is still empty here, which matches the {} of a case that expects an error.
            error = e.number();
            if (!c.error) ADD_FAILURE() << "error " << e.number() << ": " << e.description();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            // Without an error number there is nothing to compare, so the loop goes on to the next
            // case.
            continue;
        }
        EXPECT_EQ(error, c.error);
        if (c.anyOrder) {
            // Sorts a copy, as the shared table is const.
            std::vector<std::string> expected = c.rows;
            std::sort(rows.begin(), rows.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(rows, expected);
        } else {
            EXPECT_EQ(rows, c.rows);
        }
        // This comparison keeps the order, whatever anyOrder says.
        if (c.criterion) {
            EXPECT_EQ(criterionIds(c.criterion), c.rows) << "as the criterion " << c.criterion;
        }
    }
}

}  // namespace
}  // namespace qor::test::jet
