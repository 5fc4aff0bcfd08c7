// The fixture list beside the data tool as an updater runs it, each a process
// of its own: qor-db replace with --notify, the same killed at random points,
// and eight writers at once while the list pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "FixtureListHarness.h"
#include "automation/Error.h"
#include "controls/fixturelist/FixtureList.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "support/TempDir.h"
#include "support/World.h"
#include "windows/trap/TrapTestSupport.h"

namespace qor::test::fixturelist {
namespace {

struct Tool {
    int exitCode = -1;  // -1: killed or crashed
    std::string out;
    std::string err;
};

// Runs qor-db to its end while this thread's events are served, as a host's loop would.
Tool runTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QOR_DB_PATH), args);
    spinUntil([&] { return p.state() == QProcess::NotRunning; }, 60000);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

// A version of the fixtures: count rows named "<tag> F<i>" one day apart from the 10th.
void writeVersion(const std::string& path, const std::string& tag, int count) {
    auto rows = daily(count, utc(2026, 12, 10, 15));
    for (auto& r : rows) r.info2a = tag + " " + *r.info2a;
    writeFixtures(path, rows);
}

// The tags of the file's rows and their number; throws what the open throws.
std::pair<std::set<std::string>, int> versionOf(const std::string& path) {
    auto db = database::engine::openDatabase(path, {.connect = database::connectString()});
    auto rs = db->openRecordset("SELECT info2a FROM fixtures", database::engine::RecordsetType::Snapshot);
    std::set<std::string> tags;
    int count = 0;
    for (; !rs->eof(); rs->moveNext(), ++count) {
        const std::string name = rs->field("info2a").toText();
        tags.insert(name.substr(0, name.find(' ')));
    }
    db->close();
    return {tags, count};
}

class LiveUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeData(dir.file("data.qor"), {{"registrypath", "x"}, {"teamid", "7"}},
                  {{"ax_cf_main_updated", "The fixtures were updated."}});
        writeVersion(file, "old", 30);
        control.start(dir.path());
        control.selectFixtureMode(2, utc(2000, 1, 1), utc(2099, 1, 1));
    }
    // The tags of the page the last call reported.
    std::set<std::string> pageTags() {
        std::set<std::string> tags;
        for (const auto& n : recorder.names())
            if (!n.empty()) tags.insert(n.substr(0, n.find(' ')));
        return tags;
    }

    TrapEnvironment runtime;
    TempDir dir;
    std::string file = dir.file("fixtures.qor");
    World world{{.trap = Trap::Real}};
    controls::FixtureList control;
    RowRecorder recorder{control};
};

TEST_F(LiveUpdateTest, ReplaceWithNotifyPutsTheNewRowsOnScreen) {
    recorder.take();
    writeVersion(dir.file("built.qor"), "new", 40);
    const Tool t = runTool({"replace", QString::fromStdString(file), QString::fromStdString(dir.file("built.qor")),
                            "--notify"});
    ASSERT_EQ(t.exitCode, 0) << t.err;
    EXPECT_NE(t.out.find("replaced the contents of"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("notified the running fixture list"), std::string::npos) << t.out;
    ASSERT_EQ(world.dialogs.boxes.size(), 1u);
    EXPECT_EQ(pageTags(), std::set<std::string>{"new"});
    EXPECT_TRUE(world.boxes.requests().empty());
    EXPECT_EQ(versionOf(dir.file("built.qor")).second, 40) << "the source is left as it was";
    EXPECT_TRUE(QDir(QString::fromStdString(dir.path())).entryList({".fixtures.qor.new-*"}, QDir::Hidden | QDir::Files).isEmpty());
}

// The writing commands' --notify: the change is stored first, then the list
// takes the notice and shows the change.
TEST_F(LiveUpdateTest, AWritersNotifyShowsItsChangeOnScreen) {
    const std::string csv = dir.file("more.csv");
    std::ofstream(csv, std::ios::binary) << "id,gmtdate,info1l,info1r,info2a,info2b,info3a,info3b,imagename,teamid\n"
                                            "100,12/20/2026 10:00,L,R,csv F100,B,3A,3B,img,7\n";
    const std::vector<std::pair<QStringList, std::string>> cases = {
        {{"sql", QString::fromStdString(file), "UPDATE fixtures SET info2a = 'sql ' & info2a", "--notify"}, "sql"},
        {{"import-csv", "--notify", QString::fromStdString(file), "fixtures", QString::fromStdString(csv)}, "csv"},
    };
    for (const auto& [args, tag] : cases) {
        recorder.take();
        const Tool t = runTool(args);
        ASSERT_EQ(t.exitCode, 0) << t.err;
        EXPECT_NE(t.out.find("notified the running fixture list"), std::string::npos) << t.out;
        EXPECT_EQ(pageTags().count(tag), 1u) << tag;
        EXPECT_TRUE(world.boxes.requests().empty()) << world.boxes.requests()[0].title.value_or("") << ": "
                                                    << world.boxes.requests()[0].text;
    }
    EXPECT_EQ(world.dialogs.boxes.size(), 2u);
}

TEST_F(LiveUpdateTest, ReplaceRefusesASourceThatIsNotOneOfOurFiles) {
    std::ofstream(dir.file("built.qor"), std::ios::binary) << std::string(4096, 'x');
    const Tool t = runTool({"replace", QString::fromStdString(file), QString::fromStdString(dir.file("built.qor"))});
    EXPECT_EQ(t.exitCode, 1);
    EXPECT_EQ(t.err.rfind("qor-db: error ", 0), 0u) << t.err;
    EXPECT_EQ(versionOf(file), (std::pair<std::set<std::string>, int>{{"old"}, 30}));
    const Tool same = runTool({"replace", QString::fromStdString(file), QString::fromStdString(file)});
    EXPECT_EQ(same.exitCode, 2) << same.err;
}

// A writer killed in the middle of its transaction leaves its journal beside
// the old file; the replacement must not let the next reader roll that
// journal back into the new file (a plain rename over the old file does: the
// new file then no longer opens). The writer's cache of two pages spills its
// changes into the file before the commit, as a large transaction's do.
TEST_F(LiveUpdateTest, AJournalLeftByAKilledWriterStaysWithTheOldFile) {
    writeVersion(dir.file("built.qor"), "new", 40);
    QProcess writer;
    writer.start(QStringLiteral(QOR_ENGINE_PEER),
                 {QString::fromStdString(file), "exec", "PRAGMA cache_size = 2", "lock", "exec",
                  "UPDATE fixtures SET info2a = 'torn ' & info2a", "exec", "INSERT INTO fixtures SELECT * FROM fixtures",
                  "exec", "INSERT INTO fixtures SELECT * FROM fixtures", "say", "written", "wait"});
    ASSERT_TRUE(writer.waitForReadyRead(20000));
    ASSERT_EQ(writer.readLine().trimmed().toStdString(), "written");
    writer.kill();
    writer.waitForFinished(10000);
    ASSERT_TRUE(std::filesystem::exists(file + "-journal")) << "the writer left no journal to test with";

    const Tool t = runTool({"replace", QString::fromStdString(file), QString::fromStdString(dir.file("built.qor"))});
    ASSERT_EQ(t.exitCode, 0) << t.err;
    EXPECT_EQ(versionOf(file), (std::pair<std::set<std::string>, int>{{"new"}, 40}));
    recorder.take();
    control.refreshDisplay();
    EXPECT_EQ(pageTags(), std::set<std::string>{"new"});
}

// The updater killed (SIGKILL) at random points of its run, again and again:
// every time the file at the path opens and holds one version whole, and the
// list's refresh shows that version's rows or fails once leaving the page.
TEST_F(LiveUpdateTest, AnUpdaterKilledAtRandomPointsLeavesOneWholeVersion) {
    writeVersion(dir.file("a.qor"), "a", 200);
    writeVersion(dir.file("b.qor"), "b", 300);
    const std::map<std::string, int> sizes = {{"old", 30}, {"a", 200}, {"b", 300}};

    // How long a whole run takes here, so that the kills spread over all of it.
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(runTool({"replace", QString::fromStdString(file), QString::fromStdString(dir.file("a.qor"))}).exitCode, 0);
    const qint64 fullRunUs = timer.nsecsElapsed() / 1000;

    std::mt19937 random(20261221);
    std::uniform_int_distribution<qint64> delayUs(0, fullRunUs * 6 / 5);
    std::map<std::string, int> outcomes;
    constexpr int kRuns = 50;
    for (int run = 0; run < kRuns; ++run) {
        const auto [before, beforeCount] = versionOf(file);
        const std::string next = *before.begin() == "a" ? "b" : "a";
        QProcess p;
        p.start(QStringLiteral(QOR_DB_PATH),
                {"replace", QString::fromStdString(file), QString::fromStdString(dir.file(next + ".qor"))});
        ASSERT_TRUE(p.waitForStarted(10000));
        QThread::usleep(static_cast<unsigned long>(delayUs(random)));
        p.kill();
        p.waitForFinished(10000);

        std::pair<std::set<std::string>, int> after;
        ASSERT_NO_THROW(after = versionOf(file)) << "run " << run << ": the file does not open";
        ASSERT_EQ(after.first.size(), 1u) << "run " << run << ": a mix of versions";
        const std::string tag = *after.first.begin();
        ASSERT_EQ(after.second, sizes.at(tag)) << "run " << run << ": part of version " << tag;
        ASSERT_TRUE(tag == next || tag == *before.begin()) << "run " << run;
        ++outcomes[tag == next ? "new in place" : "old kept"];

        recorder.take();
        ASSERT_NO_THROW(control.refreshDisplay()) << "run " << run;
        EXPECT_EQ(pageTags(), std::set<std::string>{tag}) << "run " << run;
    }
    EXPECT_TRUE(world.boxes.requests().empty());
    // Copies left by killed runs are removed by the next run, whose process id
    // differs: at most the last one's remains.
    EXPECT_LE(QDir(QString::fromStdString(dir.path())).entryList({".fixtures.qor.new-*"}, QDir::Hidden | QDir::Files).size(), 1);
    std::cout << "[ figures  ] " << kRuns << " killed runs over " << fullRunUs / 1000 << " ms each: "
              << outcomes["old kept"] << " old kept, " << outcomes["new in place"] << " new in place\n";
}

// Eight writers (each statement a qor-db process) and a list that pages and
// refreshes all the while: every statement is stored, every writer ends
// well, and the list reports no error, as no lock lasts as long as the wait.
TEST_F(LiveUpdateTest, EightWritersAndAPagingListLoseNothing) {
    {
        database::QORDatabase db;
        ASSERT_EQ(db.start(dir.path(), "fixtures.qor"), "");
        db.getDB()->execute("CREATE TABLE log (writer LONG, n LONG)");
        db.closeDB();
    }
    constexpr int kWriters = 8;
    constexpr int kStatements = 12;
    struct Writer {
        std::unique_ptr<QProcess> process;
        int next = 0;
    };
    std::vector<Writer> writers(kWriters);
    int failures = 0;
    std::string failureText;
    auto launch = [&](int w) {
        auto& writer = writers[static_cast<std::size_t>(w)];
        writer.process = std::make_unique<QProcess>();
        writer.process->start(QStringLiteral(QOR_DB_PATH),
                              {"sql", QString::fromStdString(file),
                               QStringLiteral("INSERT INTO log (writer, n) VALUES (%1, %2)").arg(w).arg(writer.next)});
        ++writer.next;
    };
    for (int w = 0; w < kWriters; ++w) launch(w);

    int listErrors = 0;
    int pages = 0;
    QElapsedTimer timer;
    timer.start();
    for (bool busy = true; busy && timer.elapsed() < 120000;) {
        busy = false;
        for (int w = 0; w < kWriters; ++w) {
            auto& writer = writers[static_cast<std::size_t>(w)];
            if (writer.process->state() != QProcess::NotRunning) {
                busy = true;
                continue;
            }
            if (writer.process->exitStatus() != QProcess::NormalExit || writer.process->exitCode() != 0) {
                ++failures;
                failureText += writer.process->readAllStandardError().toStdString();
            }
            if (writer.next < kStatements) {
                launch(w);
                busy = true;
            }
        }
        try {
            switch (pages++ % 3) {
            case 0: control.moveNextLine(); break;
            case 1: control.refreshDisplay(); break;
            default: control.movePrevPage(); break;
            }
        } catch (const automation::Error& e) {
            ++listErrors;
            failureText += e.description() + "\n";
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(failures, 0) << failureText;
    EXPECT_EQ(listErrors, 0) << failureText;
    EXPECT_TRUE(world.boxes.requests().empty());

    auto db = database::engine::openDatabase(file, {.connect = database::connectString()});
    auto rs = db->openRecordset("SELECT DISTINCT writer, n FROM log", database::engine::RecordsetType::Snapshot);
    int stored = 0;
    for (; !rs->eof(); rs->moveNext()) ++stored;
    EXPECT_EQ(stored, kWriters * kStatements);
    std::cout << "[ figures  ] " << kWriters << " writers, " << stored << " of " << kWriters * kStatements
              << " statements stored, " << pages << " list operations, " << listErrors << " list errors\n";
}

}  // namespace
}  // namespace qor::test::fixturelist
