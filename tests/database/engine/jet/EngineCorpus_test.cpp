// The corpus of queries (Corpus.h) through the engine itself, three ways that
// must agree: SQL text through openRecordset, a stored query defined and then
// opened, and, for a case that is a WHERE condition, a find criterion over the
// recordset of every fixture. The file has the functions registered with the
// corpus's fixed clock and formats, as every open of the engine does with the
// context its caller passes.
#include <gtest/gtest.h>

#include <algorithm>

#include "Corpus.h"
#include "JetConnection.h"
#include "SeasonFixture.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "support/TempDir.h"

namespace qor::test::jet {
namespace {

namespace engine = database::engine;

// Reduces a value to text so that rows from different recordsets can be compared as strings. Null
// and Empty give the same word, a Boolean gives -1 or 0, and a date gives its serial number, not a
// calendar form, so expected rows must hold the serial.
std::string textOf(const automation::Variant& v) {
    switch (v.type()) {
    case automation::VarType::Null:
    case automation::VarType::Empty: return "Null";
    case automation::VarType::Boolean: return v.toBoolean() ? "-1" : "0";
    case automation::VarType::Integer:
    case automation::VarType::Long: return std::to_string(v.toLong());
    case automation::VarType::Date: return automation::formatNumber(v.toDate().serial());
    case automation::VarType::Double: return automation::formatNumber(v.toDouble());
    case automation::VarType::String: break;
    }
    return v.asString();
}

// Reads from the current position to the end and leaves the recordset there. It moves forward and
// no other way, which lets the same helper serve forward-only recordsets. Columns are joined with
// a bar, so a row of 5 and Null reads "5|Null".
std::vector<std::string> rowsOf(engine::Recordset& rs) {
    std::vector<std::string> rows;
    while (!rs.eof()) {
        std::string row;
        for (int c = 0; c < rs.fieldCount(); ++c) row += (c ? "|" : "") + textOf(rs.fieldAt(c));
        rows.push_back(std::move(row));
        rs.moveNext();
    }
    return rows;
}

// What one way of running a case produced: rows with error 0, or an error number with its
// description and no rows.
struct Outcome {
    std::vector<std::string> rows;
    std::int32_t error = 0;
    std::string description;
};

// Turns an engine error into data, so that a case which expects an error is compared like one that
// expects rows. The rows are assigned after f returns, so an error halfway through reading leaves
// them empty. Exceptions of other types pass through and fail the test.
template <class F>
Outcome outcomeOf(F&& f) {
    Outcome out;
    try {
        out.rows = f();
    } catch (const automation::Error& e) {
        out.error = e.number();
        out.description = e.description();
    }
    return out;
}

// One database file serves the whole suite, while each test opens its own connection to it.
// Whatever a test stores in the file, such as a query definition, is still there for the next
// test, so names must not collide.
class EngineCorpus : public ::testing::Test {
protected:
    // The directory must exist before path() is called, because path() dereferences it. The
    // database is filled and closed here, so that SetUp opens a finished file.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        auto db = engine::createDatabase(path(), database::databasePassword(), context());
        for (const auto& statement : seasonStatements()) db->execute(statement);
        db->close();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path() { return dir_->file("season.qor"); }

    void SetUp() override {
        engine::OpenOptions options{false, false, database::connectString()};
        // The same context as at creation is passed on every open, so that functions which depend
        // on the clock or the formats give the results the corpus expects.
        options.queryContext = context();
        db_ = engine::openDatabase(path(), options);
    }
    void TearDown() override { db_->close(); }

    // A case with parameters needs a query definition to set them on, so it goes through a
    // temporary one; the others open their SQL directly. Both branches end in the same reading of
    // rows.
    Outcome asText(const CorpusCase& c, engine::RecordsetType type) {
        return outcomeOf([&] {
            std::shared_ptr<engine::Recordset> rs;
            if (c.parameters.empty()) {
                rs = db_->openRecordset(c.sql, type);
            } else {
                auto q = db_->temporaryQueryDef(c.sql);
                for (const auto& [name, value] : c.parameters) q->setParameter(name, value);
                rs = q->openRecordset(type);
            }
            return rowsOf(*rs);
        });
    }

    // Defining, opening and reading all happen inside outcomeOf, so a faulty statement may raise
    // its error at any of these steps and still match the case's expected number. The index keeps
    // the names apart, since the stored queries stay in the file.
    Outcome asStoredQuery(const CorpusCase& c, int index) {
        return outcomeOf([&] {
            const std::string name = "corpus" + std::to_string(index);
            db_->createQueryDef(name, c.sql);
            // The query is fetched again by name, so the definition that runs is the one the
            // database returns and not the object from its creation.
            auto q = db_->queryDef(name);
            EXPECT_EQ(q->sql(), c.sql) << "a stored query keeps its statement as written";
            for (const auto& [p, value] : c.parameters) q->setParameter(p, value);
            auto rs = q->openRecordset(engine::RecordsetType::Dynaset);
            return rowsOf(*rs);
        });
    }

    // The ids a find meets from the first record on, in the order of the ids.
    Outcome asCriterion(const char* criterion, engine::RecordsetType type) {
        // The recordset is ordered by id, so the ids collected going forward are also in that
        // order. An error in either direction becomes the outcome's error.
        return outcomeOf([&] {
            auto rs = db_->openRecordset("SELECT * FROM fixtures ORDER BY id", type);
            std::vector<std::string> ids;
            rs->findFirst(criterion);
            while (!rs->noMatch()) {
                ids.push_back(textOf(rs->field("id")));
                rs->findNext(criterion);
            }
            // And backwards, which must meet the same rows.
            std::vector<std::string> back;
            rs->findLast(criterion);
            while (!rs->noMatch()) {
                // Going backwards meets the highest id first; inserting at the front restores
                // ascending order, so the two lists can be compared directly.
                back.insert(back.begin(), textOf(rs->field("id")));
                rs->findPrevious(criterion);
            }
            EXPECT_EQ(back, ids) << "backwards: " << criterion;
            return ids;
        });
    }

    // The outcome is taken by value because its rows may be sorted here. The error is checked
    // together with the rows, so a case that expects an error should list no rows.
    static void expectRows(const CorpusCase& c, Outcome got, const char* path) {
        EXPECT_EQ(got.error, c.error) << path << ": " << got.description;
        // Without a defined order, both sides are sorted and compared as multisets; duplicates
        // still count.
        if (c.anyOrder) {
            std::vector<std::string> expected = c.rows;
            std::sort(got.rows.begin(), got.rows.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got.rows, expected) << path;
        } else {
            EXPECT_EQ(got.rows, c.rows) << path;
        }
    }

    static TempDir* dir_;
    std::shared_ptr<engine::Database> db_;
};

TempDir* EngineCorpus::dir_ = nullptr;

TEST_F(EngineCorpus, SqlTextStoredQueriesAndFindsAgree) {
    int index = 0;
    for (const CorpusCase& c : corpus()) {
        SCOPED_TRACE(std::string(c.construct) + ": " + c.sql);
        expectRows(c, asText(c, engine::RecordsetType::Dynaset), "SQL text, dynaset");
        expectRows(c, asText(c, engine::RecordsetType::Snapshot), "SQL text, snapshot");
        expectRows(c, asText(c, engine::RecordsetType::ForwardOnly), "SQL text, forward-only");
        expectRows(c, asStoredQuery(c, index++), "a stored query");
        // A criterion's hits are compared with the case's own rows, in order. Such a case must
        // therefore select one column, the id, in ascending order.
        if (c.criterion) {
            for (auto type : {engine::RecordsetType::Dynaset, engine::RecordsetType::Snapshot}) {
                const Outcome got = asCriterion(c.criterion, type);
                EXPECT_EQ(got.error, 0) << "the criterion " << c.criterion << ": " << got.description;
                EXPECT_EQ(got.rows, c.rows) << "the criterion " << c.criterion;
            }
        }
    }
}

// The stored query keeps its text; its parameters are the names that are no
// field, set by name without regard to case, and the count of those left
// unset is the 3061's.
TEST_F(EngineCorpus, ParametersOfAStoredQuery) {
    db_->createQueryDef("byteam", "SELECT id FROM fixtures WHERE homeid = [p_teamid] AND [round] = pRound ORDER BY id");
    auto q = db_->queryDef("BYTEAM");
    const auto parameters = q->parameters();
    // An assertion that stops the test here, since the next lines index the two elements.
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].name, "p_teamid");
    EXPECT_EQ(parameters[1].name, "pRound");
    try {
        q->openRecordset(engine::RecordsetType::Dynaset);
        ADD_FAILURE() << "opened without its parameters";
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), 3061);
        EXPECT_EQ(e.description(), "Too few parameters. Expected 2.");
    }
    q->setParameter("P_TEAMID", automation::Variant(std::int32_t(2)));
    q->setParameter("pround", automation::Variant("MATCHDAY 2"));
    auto rs = q->openRecordset(engine::RecordsetType::Dynaset);
    EXPECT_EQ(rowsOf(*rs), (std::vector<std::string>{"16"}));
    // homeid is a field of the table and so no parameter of the query; setting it is refused as an
    // unknown item.
    EXPECT_EQ(errorOf([&] { q->setParameter("homeid", automation::Variant(1)); }), 3265);
}

}  // namespace
}  // namespace qor::test::jet
