// The fixture list on a file another process writes: a writer's lock shorter
// than the wait delays the list, a longer one fails the refresh once with 3260
// and leaves the page the user sees; once the lock is gone the list works on.
#include <gtest/gtest.h>

#include "FixtureListHarness.h"
#include "automation/Error.h"
#include "controls/fixturelist/FixtureList.h"
#include "database/engine/Engine.h"
#include "database/engine/Peer.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/World.h"

namespace qor::test::fixturelist {
namespace {

using Names = std::vector<std::string>;

// Today is 20 December 2026; thirty fixtures from the 10th.
class FixtureListSharedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeData(dir.file("data.qor"), {{"registrypath", "Software\\Test Club"}, {"teamid", "7"}}, {});
        writeFixtures(file, daily(30, utc(2026, 12, 10, 15)));
    }
    void startAndSelect() {
        control.start(dir.path());
        control.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 12, 31));
    }
    TempDir dir;
    std::string file = dir.file("fixtures.qor");
    World world{{.trap = Trap::Off}};
    controls::FixtureList control;
    RowRecorder recorder{control};
};

TEST_F(FixtureListSharedFileTest, StartWaitsForAWritersShortLock) {
    Peer peer(file, {"lock", "say", "locked", "sleep", "300", "commit"});
    ASSERT_EQ(peer.line(), "locked");
    startAndSelect();
    EXPECT_EQ(recorder.names(), range("", 10, 17));
    EXPECT_EQ(peer.finish(), 0);
}

TEST_F(FixtureListSharedFileTest, ALongLockFailsTheRefreshOnceAndKeepsThePage) {
    ScopedEnv wait("QOR_DATABASE_BUSY_TIMEOUT_MS", "200");
    startAndSelect();
    ASSERT_EQ(recorder.names(), range("", 10, 17));
    Peer peer(file, {"lock", "exec", "UPDATE fixtures SET info2a = 'new ' & info2a", "say", "locked", "wait", "commit",
                     "say", "done"});
    ASSERT_EQ(peer.line(), "locked");

    EXPECT_EQ(errorNumberOf([&] { control.refreshDisplay(); }), database::engine::err::Locked);
    EXPECT_TRUE(recorder.names().empty()) << "a failed refresh reported a page";
    // The selection and the cursor are as they were: the rows already read still move.
    EXPECT_TRUE(control.moveNextLine());
    EXPECT_EQ(recorder.names(), range("", 11, 18));

    peer.proceed();
    ASSERT_EQ(peer.line(), "done");
    EXPECT_EQ(peer.finish(), 0);
    control.refreshDisplay();
    EXPECT_EQ(recorder.names(), range("new ", 10, 17));
}

}  // namespace
}  // namespace qor::test::fixturelist
