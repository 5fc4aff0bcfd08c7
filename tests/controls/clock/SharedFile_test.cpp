// The countdown on a "fixtures.qor" that another process replaces or holds:
// every refresh reads the file at the path as it is then; a refresh that a
// writer's long lock fails keeps the countdown running and is reported once.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <filesystem>

#include "CountdownFixture.h"
#include "database/engine/Engine.h"
#include "database/engine/Peer.h"
#include "support/ChildProcess.h"

namespace qor::test {
namespace {

using controls::Countdown;

class CountdownSharedFile : public CountdownFixture {
protected:
    void SetUp() override {
        writeFixtures({{.gmtdate = utcNow().addDays(5), .description1 = "'old'"}});
        listen(c);
        c.start(appPath());
        ASSERT_EQ(shown(c), "05__00:00:00 ");
    }
    // Ten minutes of ticks, the last of which refreshes.
    void tenMinutes() {
        for (int i = 0; i < 599; ++i) {
            world_.clock().advanceSeconds(1);
            c.tick();
        }
    }
    Countdown c;
};

struct UpdaterCase {
    const char* name;
    const char* program;  // run as: program NEW fixtures.qor
};

// The listing names a case by its name, not by its bytes.
void PrintTo(const UpdaterCase& c, std::ostream* os) { *os << c.name; }

class ReplacedFixtures : public CountdownSharedFile, public ::testing::WithParamInterface<UpdaterCase> {};

TEST_P(ReplacedFixtures, TheNextRefreshCountsDownToTheNewFilesFixture) {
    const std::string built = dir_.file("built.qor");
    writeDatabase(built, fixtureStatements({{.gmtdate = utcNow().addDays(2), .description1 = "'new'"}}, "'Disabled'"),
                  countdownQueries());
    const ChildOutcome r = runChild(QString::fromLatin1(GetParam().program),
                                    {QString::fromStdString(built), QString::fromStdString(dir_.file("fixtures.qor"))},
                                    QProcessEnvironment::systemEnvironment(), 20000);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    tenMinutes();
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1], "new|d2");
    EXPECT_EQ(shown(c), "01__23:50:01 ");
    EXPECT_TRUE(world_.boxes.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Updaters, ReplacedFixtures,
                         ::testing::Values(UpdaterCase{"renamesOver", "/bin/mv"},
                                           UpdaterCase{"copiesOverInPlace", "/bin/cp"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer holds the file longer than the wait: the refresh's session does not
// open (the clock's own error, with the engine's 3260 text), reported once; the strip counts on towards the target it had; the refresh
// after the writer's commit shows its change.
TEST_F(CountdownSharedFile, ALongLockFailsOneRefreshReportedOnceAndTheCountdownRunsOn) {
    ScopedEnv wait("QOR_DATABASE_BUSY_TIMEOUT_MS", "200");
    Peer peer(dir_.file("fixtures.qor"),
              {"lock", "exec", "UPDATE fixtures SET description1 = 'moved'", "say", "locked", "wait", "commit", "say",
               "done"});
    ASSERT_EQ(peer.line(), "locked");
    tenMinutes();
    EXPECT_EQ(shown(c), "04__23:50:01 ");
    ASSERT_EQ(world_.boxes.requests().size(), 1u);
    EXPECT_EQ(world_.boxes.requests()[0].title, "Unexpected Error -2147220991, getDate");
    EXPECT_NE(world_.boxes.requests()[0].text.find("locked"), std::string::npos) << world_.boxes.requests()[0].text;
    ASSERT_TRUE(c.lastTickError().has_value());
    EXPECT_EQ(c.lastTickError()->source(), Countdown::kSourceFixtures);

    peer.proceed();
    ASSERT_EQ(peer.line(), "done");
    EXPECT_EQ(peer.finish(), 0);
    world_.clock().advanceSeconds(1);
    c.tick();
    tenMinutes();
    EXPECT_FALSE(c.lastTickError().has_value());
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1], "moved|d2");
    EXPECT_EQ(shown(c), "04__23:40:01 ");
    EXPECT_EQ(world_.boxes.requests().size(), 1u);
}

}  // namespace
}  // namespace qor::test
