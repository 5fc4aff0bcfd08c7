// "UPDATED" sent by another program through the real trap window.
#include <gtest/gtest.h>

#include "FixtureListHarness.h"
#include "controls/fixturelist/FixtureList.h"
#include "support/TempDir.h"
#include "support/World.h"
#include "windows/trap/TrapTestSupport.h"

namespace qor::test::fixturelist {
namespace {

// Each test starts a list with a page of two rows on three daily fixtures, then runs a separate
// sender program and reads what the recorders caught. The page reported by the selection is
// dropped in SetUp, so rows seen later come from the notice alone.
class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeData(dir.file("data.qor"), {{"registrypath", "x"}, {"teamid", "7"}},
                  {{"ax_cf_main_updated", "The fixtures were updated."}});
        writeFixtures(dir.file("fixtures.qor"), daily(3, utc(2026, 12, 21)));
        m.setIFixtureRows(2);
        m.start(dir.path());
        ASSERT_NE(m.messageTrap(), nullptr);
        m.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 1, 1));
        rows.take();
    }

    // Members are destroyed in reverse order: the recorder and the list go before the world, the
    // directory and the trap environment they work on.
    TrapEnvironment runtime;
    TempDir dir;
    World world{{.trap = Trap::Real}};
    controls::FixtureList m;
    RowRecorder rows{m};
};

TEST_F(NotifyTest, UpdatedFromAnotherProgramShowsTheNoticeAndRefreshes) {
    const auto outcome = runNotify({"UPDATED"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.stderrText;
    ASSERT_EQ(world.dialogs.boxes.size(), 1u);
    EXPECT_EQ(world.dialogs.boxes[0].message, "The fixtures were updated.");
    EXPECT_EQ(rows.names(), (std::vector<std::string>{"F0", "F1"}));
}

TEST_F(NotifyTest, LowerCaseNoticeDoesNothing) {
    const auto outcome = runNotify({"updated"});
    // The sender still succeeds, so the silence below comes from the list's case-sensitive match.
    EXPECT_EQ(outcome.exitCode, 0) << outcome.stderrText;
    EXPECT_TRUE(world.dialogs.boxes.empty());
    EXPECT_TRUE(rows.take().empty());
}

}  // namespace
}  // namespace qor::test::fixturelist
