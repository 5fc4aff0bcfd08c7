// One file, two processes: what an open recordset shows of another process's
// updates, deletes and inserts, that it never keeps another process from
// writing, and how reads wait for a writer's lock (the open included) and fail
// with 3260 when the lock outlasts the wait, keeping what they had.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>

#include "automation/Error.h"
#include "database/engine/Engine.h"
#include "database/engine/Peer.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::database::engine {
namespace {

using automation::Variant;

std::int32_t errorOf(const std::function<void()>& call) { return test::errorNumberOf(call); }

std::string lockedText() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return std::string("Couldn't update; currently locked by user '") + getpwuid(geteuid())->pw_name +
           "' on machine '" + host + "'.";
}

class SharedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> sql{"CREATE TABLE fixtures (id COUNTER, gmtdate DATETIME, info1l TEXT, orderid LONG)"};
        // Twenty fixtures a day apart, written in reverse, so that the set's order is not the table's.
        for (int i = 19; i >= 0; --i) {
            sql.push_back("INSERT INTO fixtures (gmtdate, info1l, orderid) VALUES (#1/1/2027# + " + std::to_string(i) +
                          ", '" + std::string(1, static_cast<char>('A' + i)) + "', " + std::to_string(i) + ")");
        }
        test::writeDatabase(path_, sql);
        db_ = openDatabase(path_, options(5000));
    }
    OpenOptions options(int busyTimeoutMs) const { return OpenOptions{false, false, connectString(), busyTimeoutMs}; }
    std::shared_ptr<Recordset> selection() {
        return db_->openRecordset("SELECT * FROM fixtures WHERE orderid < 100 ORDER BY gmtdate");
    }
    static std::string text(Recordset& rs, std::int32_t position) {
        rs.setAbsolutePosition(position);
        return rs.field("info1l").toText();
    }

    test::TempDir dir_;
    std::string path_ = dir_.file("fixtures.qor");
    std::shared_ptr<Database> db_;
};

TEST_F(SharedFileTest, AnotherProcessesChangesShowAsADynasetShowsThem) {
    auto rs = selection();
    ASSERT_EQ(rs->recordCount(), 20);
    EXPECT_EQ(text(*rs, 5), "F");
    EXPECT_EQ(text(*rs, 7), "H");
    const auto [status, out] = test::Peer::run(
        path_, {"exec", "UPDATE fixtures SET info1l = 'F changed' WHERE info1l = 'F'",  //
                "exec", "UPDATE fixtures SET orderid = 500 WHERE info1l = 'G'",         //
                "exec", "DELETE FROM fixtures WHERE info1l = 'H'",                      //
                "exec", "INSERT INTO fixtures (gmtdate, info1l, orderid) VALUES (#1/1/2027# + 5.5, 'new', 1)"});
    ASSERT_EQ(status, 0) << out;

    // The set keeps its rows and its count; each shows what it holds now.
    EXPECT_EQ(rs->recordCount(), 20);
    EXPECT_EQ(text(*rs, 5), "F changed");
    // A row whose values no longer meet the query's condition stays in the set.
    rs->setAbsolutePosition(6);
    EXPECT_EQ(rs->field("orderid"), Variant(std::int32_t{500}));
    rs->setAbsolutePosition(7);
    EXPECT_EQ(errorOf([&] { rs->field("info1l"); }), err::RecordDeleted);
    EXPECT_EQ(errorOf([&] { rs->edit(); }), err::RecordDeleted);
    rs->moveNext();
    EXPECT_EQ(rs->field("info1l"), Variant("I"));
    // The added row is not in the set, and no find lands on it.
    rs->findFirst("info1l = 'new'");
    EXPECT_TRUE(rs->noMatch());
    rs->findFirst("gmtdate > #1/6/2027 1:00#");
    EXPECT_EQ(rs->absolutePosition(), 6);

    // Requery: the deleted row is gone, the added one in its place in the order,
    // and the row that left the condition is gone too.
    rs->requery();
    EXPECT_EQ(rs->recordCount(), 19);
    std::string all;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) all += rs->field("info1l").toText() + ",";
    EXPECT_EQ(all, "A,B,C,D,E,F changed,new,I,J,K,L,M,N,O,P,Q,R,S,T,");
}

TEST_F(SharedFileTest, ChangesThroughTheRecordsetToRowsAnotherProcessDeletedFail) {
    auto rs = selection();
    rs->setAbsolutePosition(3);
    rs->edit();
    rs->setField("info1l", Variant("mine"));
    ASSERT_EQ(test::Peer::run(path_, {"exec", "DELETE FROM fixtures WHERE info1l = 'D'"}).first, 0);
    EXPECT_EQ(errorOf([&] { rs->update(); }), err::RecordDeleted);
    rs->cancelUpdate();
    EXPECT_EQ(errorOf([&] { rs->deleteCurrent(); }), err::RecordDeleted);
    EXPECT_EQ(rs->recordCount(), 20);
}

// Between calls no recordset holds a lock: a writer that does not wait at all
// gets the file at once, whatever the recordsets did before.
TEST_F(SharedFileTest, WritersAreNeverBlockedBetweenCalls) {
    auto keyset = selection();
    keyset->findFirst("gmtdate >= #1/10/2027#");
    keyset->move(3);
    keyset->field("info1l");
    keyset->findNext("info1l = 'Q'");
    auto lookup = db_->openRecordset("SELECT info1l FROM fixtures WHERE orderid = 4");
    auto snapshot = db_->openRecordset("SELECT orderid, count(*) AS n FROM fixtures GROUP BY orderid");
    auto forward = db_->openRecordset("SELECT * FROM fixtures ORDER BY gmtdate", RecordsetType::ForwardOnly);
    while (!forward->eof()) forward->moveNext();
    const auto [status, out] = test::Peer::run(path_, {"lock", "exec", "UPDATE fixtures SET orderid = 1", "commit"});
    EXPECT_EQ(status, 0) << out;
    keyset->setAbsolutePosition(0);
    EXPECT_EQ(keyset->field("orderid"), Variant(std::int32_t{1}));
}

// A forward-only recordset reads as it steps and holds the read lock until its
// end or close: a writer waits for it, as the type's contract says.
TEST_F(SharedFileTest, AForwardOnlyReadHoldsTheLockUntilItEnds) {
    auto forward = db_->openRecordset("SELECT * FROM fixtures ORDER BY gmtdate", RecordsetType::ForwardOnly);
    forward->moveNext();
    EXPECT_EQ(forward->field("info1l"), Variant("B"));
    EXPECT_EQ(test::Peer::run(path_, {"lock", "exec", "UPDATE fixtures SET orderid = 1", "commit"}).first, 1);
    forward->close();
    EXPECT_EQ(test::Peer::run(path_, {"lock", "exec", "UPDATE fixtures SET orderid = 1", "commit"}).first, 0);
}

// A writer's lock held for less than the wait: every read waits for it and
// succeeds, the open's own read of the file included.
TEST_F(SharedFileTest, ReadsWaitForAShortLock) {
    auto rs = selection();
    test::Peer peer(path_, {"lock", "exec", "UPDATE fixtures SET info1l = 'late' WHERE info1l = 'M'", "say", "locked",
                            "sleep", "400", "commit"});
    ASSERT_EQ(peer.line(), "locked");
    QElapsedTimer waited;
    waited.start();
    auto other = openDatabase(path_, options(20000));
    EXPECT_GE(waited.elapsed(), 100) << "the open did not wait for the lock";
    EXPECT_EQ(peer.finish(), 0);
    EXPECT_EQ(text(*rs, 12), "late");
    EXPECT_EQ(other->openRecordset("SELECT count(*) AS n FROM fixtures")->field("n"), Variant(std::int32_t{20}));
}

// A lock held longer than the wait: 3260 with the holder's name, once per
// call; the recordset keeps its rows and cursor, and works again once the
// lock is gone.
TEST_F(SharedFileTest, ALockLongerThanTheWaitFailsOnceAndKeepsTheRows) {
    db_ = openDatabase(path_, options(200));
    // More rows than the recordset reads ahead.
    db_->execute("INSERT INTO fixtures (gmtdate, info1l, orderid) SELECT gmtdate + 20, info1l, orderid FROM fixtures");
    db_->execute("INSERT INTO fixtures (gmtdate, info1l, orderid) SELECT gmtdate + 40, info1l, orderid FROM fixtures");
    auto rs = selection();
    rs->setAbsolutePosition(2);
    ASSERT_EQ(rs->field("info1l"), Variant("C"));
    test::Peer peer(path_, {"lock", "exec", "UPDATE fixtures SET info1l = 'after' WHERE info1l = 'C'", "say", "locked",
                            "wait", "commit", "say", "done"});
    ASSERT_EQ(peer.line(), "locked");

    try {
        openDatabase(path_, options(200));
        ADD_FAILURE() << "opened a file under another process's exclusive lock";
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), err::Locked);
        EXPECT_EQ(e.description(), lockedText());
    }
    EXPECT_EQ(errorOf([&] { rs->requery(); }), err::Locked);
    EXPECT_EQ(rs->recordCount(), 80);
    EXPECT_EQ(rs->absolutePosition(), 2);
    EXPECT_EQ(rs->field("info1l"), Variant("C")) << "the current row's values were dropped";
    // A row not read yet, and a find, need the file.
    EXPECT_EQ(errorOf([&] { text(*rs, 55); }), err::Locked);
    EXPECT_EQ(errorOf([&] { rs->findFirst("orderid = 9"); }), err::Locked);
    EXPECT_EQ(rs->recordCount(), 80);

    peer.proceed();
    ASSERT_EQ(peer.line(), "done");
    EXPECT_EQ(peer.finish(), 0);
    EXPECT_EQ(text(*rs, 55), "P");
    rs->requery();
    EXPECT_EQ(rs->recordCount(), 80);
    EXPECT_EQ(text(*rs, 2), "after");
}

// The wait is a setting; without one it is a few seconds, not one.
TEST_F(SharedFileTest, TheWaitIsASetting) {
    struct Case {
        const char* value;  // nullptr: unset
        int expected;
    };
    const Case cases[] = {{nullptr, kDefaultBusyTimeoutMs}, {"", kDefaultBusyTimeoutMs}, {"250", 250}, {"0", 0},
                          {"-5", kDefaultBusyTimeoutMs},    {"2s", kDefaultBusyTimeoutMs}, {"99999999", 600000}};
    for (const auto& c : cases) {
        std::optional<test::ScopedEnv> env;
        if (c.value) env.emplace("QOR_DATABASE_BUSY_TIMEOUT_MS", c.value);
        else qunsetenv("QOR_DATABASE_BUSY_TIMEOUT_MS");
        EXPECT_EQ(busyTimeoutSetting(), c.expected) << (c.value ? c.value : "unset");
    }
    EXPECT_GE(kDefaultBusyTimeoutMs, 3000);

    test::ScopedEnv wait("QOR_DATABASE_BUSY_TIMEOUT_MS", "100");
    test::Peer peer(path_, {"lock", "say", "locked", "wait", "commit"});
    ASSERT_EQ(peer.line(), "locked");
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(errorOf([&] { openDatabase(path_, OpenOptions{false, false, connectString()}); }), err::Locked);
    EXPECT_LT(waited.elapsed(), 4000) << "the setting was not applied";
    peer.proceed();
    EXPECT_EQ(peer.finish(), 0);
}

// Opening a file again in this process must not drop the locks this process
// already holds on it (fcntl locks belong to the process): another process
// must still be kept out of an open transaction.
TEST_F(SharedFileTest, OpeningAgainKeepsThisProcesssLocks) {
    db_->execute("BEGIN EXCLUSIVE");
    db_->execute("UPDATE fixtures SET info1l = 'uncommitted'");
    EXPECT_EQ(errorOf([&] { openDatabase(path_, options(0)); }), err::Locked);
    EXPECT_EQ(errorOf([&] { openDatabase(path_, OpenOptions{false, false, "MS ACCESS;pwd=wrong", 0}); }), err::Locked);
    const auto [status, out] = test::Peer::run(path_, {"exec", "UPDATE fixtures SET info1l = 'theirs'"});
    EXPECT_EQ(status, 1) << "another process wrote inside this process's transaction";
    EXPECT_NE(out.find("error 3260"), std::string::npos) << out;
    db_->execute("COMMIT");
    EXPECT_EQ(test::Peer::run(path_, {"exec", "UPDATE fixtures SET info1l = 'theirs'"}).first, 0);
}

// Runs a script through the command-line tool of the library the engine is
// built on (sqlcipher, or sqlite3 for a build on plain SQLite), keyed with the
// password on standard input, never on a command line; the tool's output.
std::string runTool(const std::string& path, const std::string& script) {
    const bool encrypted = encryptsFiles();
    QProcess tool;
    tool.start(encrypted ? "sqlcipher" : "sqlite3", {QString::fromStdString(path)});
    EXPECT_TRUE(tool.waitForStarted(10000)) << "the command-line tool is not installed";
    tool.write(QByteArray::fromStdString((encrypted ? "PRAGMA key = '" + databasePassword() + "';\n" : "") + script));
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput().toStdString();
}

// A tool may put a file in write-ahead-log mode, where a commit leaves the
// file's first page alone: rows read again still show another's changes.
TEST_F(SharedFileTest, AFileInWriteAheadLogModeStillShowsOthersChanges) {
    db_->close();
    EXPECT_EQ(runTool(path_, "PRAGMA journal_mode = WAL;\n"), "wal\n");
    db_ = openDatabase(path_, options(5000));
    auto rs = selection();
    EXPECT_EQ(text(*rs, 3), "D");
    EXPECT_EQ(test::Peer::run(path_, {"exec", "UPDATE fixtures SET info1l = 'D in the log' WHERE info1l = 'D'"}).first, 0);
    EXPECT_EQ(text(*rs, 4), "E");
    EXPECT_EQ(text(*rs, 3), "D in the log");
}

// The files stay readable and writable by Debian's command-line tool for the
// same library (sqlcipher, or sqlite3 for a build on plain SQLite), which
// also stands for another program changing the file under an open recordset.
TEST_F(SharedFileTest, TheCommandLineToolReadsAndWritesTheFiles) {
    auto rs = selection();
    EXPECT_EQ(runTool(path_, "SELECT count(*), min(info1l), CAST(max(gmtdate) AS INTEGER) FROM fixtures;\n"
                             "INSERT INTO fixtures (gmtdate, info1l, orderid) VALUES (46392.5, 'from the tool', 3);\n"),
              "20|A|46407\n");
    EXPECT_EQ(rs->recordCount(), 20);
    rs->requery();
    ASSERT_EQ(rs->recordCount(), 21);
    EXPECT_EQ(text(*rs, 5), "from the tool");
}

}  // namespace
}  // namespace qor::database::engine
