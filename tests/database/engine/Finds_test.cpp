// Finds on a keyset are answered by SQLite over the file, finds on a snapshot
// by SQLite over the rows it holds; either way they must land where the
// evaluation of every row in the set's order lands, ties included.
#include <gtest/gtest.h>

#include <functional>

#include "automation/Error.h"
#include "database/engine/Engine.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::database::engine {
namespace {

using automation::Variant;

class FindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeDatabase(path_, {"CREATE TABLE t (id COUNTER, d DATETIME, n LONG, s SHORT, r DOUBLE, b YESNO, "
                                    "name TEXT, nc TEXT COLLATE NOCASE, v)"});
        db_ = openDatabase(path_, OpenOptions{false, false, connectString()});
        // Nulls, ties, yes/no stored as 1 as well as -1, texts that differ only
        // in case, a column without a type.
        const char* rows[] = {
            "(#1/2/2027#, 5, 1, 0.5, TRUE, 'alpha', 'Alpha', 1)",     "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
            "(#1/1/2027#, -3, 2, 2.5, 1, 'Bravo', 'bravo', 'x')",      "(#1/2/2027#, 5, 1, 0.5, FALSE, 'ALPHA', 'alpha', 2.5)",
            "(#1/3/2027 10:00#, 7, 3, -1, 0, 'charlie', 'Charlie', 1)", "(#1/1/2027#, 0, 0, 0, TRUE, '', '', '')",
            "(#1/2/2027#, 5, 2, 1.5, -1, 'delta', 'DELTA', 'y')",      "(#12/31/2026#, 9, NULL, 3, 0, 'Echo''s', 'echo', 0)",
        };
        for (int copy = 0; copy < 6; ++copy) {
            for (const char* values : rows) db_->execute(std::string("INSERT INTO t (d, n, s, r, b, name, nc, v) VALUES ") + values);
        }
        db_->execute("CREATE INDEX t_d ON t (d)");
        db_->execute("CREATE INDEX t_nc ON t (nc, n DESC)");
    }

    test::TempDir dir_;
    std::string path_ = dir_.file("finds.qor");
    std::shared_ptr<Database> db_;
};

// What each find gives: the position it lands on, or -1 for no match; a
// failing find gives its error number as a negative figure.
std::vector<std::int64_t> outcomes(Recordset& rs, const std::string& criterion) {
    std::vector<std::int64_t> out;
    auto run = [&](const std::function<void()>& find) {
        const std::int32_t error = test::errorNumberOf(find);
        out.push_back(error ? -error : rs.noMatch() ? -1 : rs.absolutePosition());
    };
    run([&] { rs.findFirst(criterion); });
    run([&] { rs.findLast(criterion); });
    const std::int32_t n = rs.recordCount();
    for (std::int32_t from : {0, n / 3, n / 2, n - 1}) {
        if (n == 0) break;
        rs.setAbsolutePosition(from);
        run([&] { rs.findNext(criterion); });
        rs.setAbsolutePosition(from);
        run([&] { rs.findPrevious(criterion); });
    }
    return out;
}

// The keyset and a snapshot of the same rows in the same order (ties broken by
// id, so that both orders are the same) must find alike: the snapshot
// evaluates the rows it holds.
TEST_F(FindsTest, KeysetFindsWhatEvaluatingEveryRowFinds) {
    const char* criteria[] = {
        "d >= #1/2/2027#", "#1/2/2027# <= d", "d = #1/2/2027#", "d < #1/1/2027# OR d IS NULL", "n > 4", "n <> 5",
        "NOT n = 5", "s = 1", "r < 1", "r BETWEEN 0 AND 1.5", "r NOT BETWEEN 0 AND 1.5", "n IN (0, 7, 9)",
        "n NOT IN (5, NULL)", "b = TRUE", "b = FALSE", "b <> 0", "TRUE = b", "name = 'ALPHA'", "name > 'b'",
        "name <= 'Bravo'", "nc = 'alpha'", "name IN ('echo''s', 'DELTA')", "name BETWEEN 'a' AND 'c'", "name IS NULL",
        "v IS NOT NULL", "name = 'alpha' AND NOT b = TRUE", "(n = 5 OR n = 7) AND d > #1/2/2027#", "n = -3",
        "n > -(4)", "id > 40", "TRUE", "NULL", "n = NULL",
        // Functions, operators of the language, and values against another type.
        "name LIKE 'a*'", "n + 1 = 6", "name & 'x' = 'alphax'", "n = s * 5", "v = 1", "name > 1", "n = '5'",
    };
    for (const char* order : {"ORDER BY d, id", "ORDER BY d DESC, id DESC", "ORDER BY nc, id", "ORDER BY b, name DESC, id",
                              "ORDER BY 3, id", "ORDER BY shown, id", "ORDER BY n * 2, id", "ORDER BY id TOP"}) {
        // TOP (which makes the rows a snapshot's too) where the order says so.
        std::string tail = order;
        const bool top = tail.size() > 4 && tail.substr(tail.size() - 4) == " TOP";
        if (top) tail.resize(tail.size() - 4);
        const std::string sql = std::string(top ? "SELECT TOP 30" : "SELECT") +
                                " *, name AS shown FROM t WHERE n IS NULL OR n < 8 " + tail;
        auto keyset = db_->openRecordset(sql);
        auto snapshot = db_->openRecordset(sql, RecordsetType::Snapshot);
        ASSERT_EQ(keyset->recordCount(), snapshot->recordCount()) << sql;
        for (const char* c : criteria) {
            EXPECT_EQ(outcomes(*keyset, c), outcomes(*snapshot, c)) << sql << " / " << c;
        }
    }
}

// Rows that tie in every term of the order (or a set without one): a find of
// the whole set lands on the first (last) match in the keyset's own order, even
// where SQLite's plan for the find reads the tie in another order.
TEST_F(FindsTest, TiesInTheOrderFindTheKeysetsFirstAndLast) {
    for (const char* order : {"ORDER BY nc", "ORDER BY nc DESC", "ORDER BY d", "ORDER BY d DESC", "ORDER BY b",
                              "ORDER BY nc, n", "ORDER BY LCase(nc)", "", "WHERE n > 0 OR nc = 'echo'"}) {
        const std::string sql = std::string("SELECT * FROM t ") + order;
        auto rs = db_->openRecordset(sql);
        for (const char* c : {"n = 5", "b = TRUE", "name = 'alpha'", "r > 0", "v IS NULL", "nc = 'ALPHA'"}) {
            // Expected: each row of the keyset, in its order, evaluated in memory.
            std::vector<std::int32_t> expected;
            for (std::int32_t p = 0; p < rs->recordCount(); ++p) {
                rs->setAbsolutePosition(p);
                const std::int32_t id = rs->field("id").toLong();
                auto check = db_->openRecordset("SELECT * FROM t WHERE id = " + std::to_string(id), RecordsetType::Snapshot);
                check->findFirst(c);
                if (!check->noMatch()) expected.push_back(p);
            }
            rs->findFirst(c);
            if (expected.empty()) {
                EXPECT_TRUE(rs->noMatch()) << sql << " / " << c;
                continue;
            }
            EXPECT_EQ(rs->absolutePosition(), expected.front()) << sql << " / " << c;
            rs->findLast(c);
            EXPECT_EQ(rs->absolutePosition(), expected.back()) << sql << " / " << c;
        }
    }
}

}  // namespace
}  // namespace qor::database::engine
