// The transaction that lands a run of changes whole or not at all.
#include "database/engine/Transaction.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "automation/Error.h"
#include "database/engine/Engine.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::database::engine {
namespace {

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeDatabase(dir_.file("t.qor"), {"CREATE TABLE t (id LONG PRIMARY KEY)", "INSERT INTO t VALUES (1)"});
        db_ = openDatabase(dir_.file("t.qor"), OpenOptions{false, false, connectString()});
    }
    std::int32_t rows() { return db_->openRecordset("SELECT id FROM t")->recordCount(); }

    test::TempDir dir_;
    std::shared_ptr<Database> db_;
};

TEST_F(TransactionTest, CommittedChangesStayAndTheRestAreRolledBack) {
    {
        Transaction transaction(*db_);
        db_->execute("INSERT INTO t VALUES (2)");
        transaction.commit();
    }
    EXPECT_EQ(rows(), 2);

    {
        Transaction transaction(*db_);
        db_->execute("INSERT INTO t VALUES (3)");
    }
    EXPECT_EQ(rows(), 2) << "left without commit";

    EXPECT_THROW(
        {
            Transaction transaction(*db_);
            db_->execute("INSERT INTO t VALUES (4)");
            db_->execute("INSERT INTO t VALUES (1)");  // a duplicate key
            transaction.commit();
        },
        automation::Error);
    EXPECT_EQ(rows(), 2) << "the row before the failing one is gone too";

    // After a rollback the database takes a new transaction.
    Transaction again(*db_);
    db_->execute("INSERT INTO t VALUES (5)");
    again.commit();
    EXPECT_EQ(rows(), 3);
}

TEST_F(TransactionTest, ARollbackThatFailsLeavesTheErrorThatLeftTheScope) {
    EXPECT_THROW(
        {
            Transaction transaction(*db_);
            db_->execute("INSERT INTO t VALUES (6)");
            db_->close();  // the rollback on the way out now fails, and is swallowed
            throw std::runtime_error("the first failure");
        },
        std::runtime_error);
}

}  // namespace
}  // namespace qor::database::engine
