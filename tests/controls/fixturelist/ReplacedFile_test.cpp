// The fixture list when an updater, a process of its own, puts a new
// "fixtures.qor" at the path: renamed over the old file, or copied over it in
// place. The list follows the file at the path on a refresh, on "UPDATED" and
// on a new selection, keeping the selection's key and parameter values; a file
// there that does not open fails the call once and leaves the page shown.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>

#include "FixtureListHarness.h"
#include "automation/Error.h"
#include "controls/fixturelist/FixtureList.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "support/ChildProcess.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/World.h"

namespace qor::test::fixturelist {
namespace {

using Names = std::vector<std::string>;

enum class Updater { Renames, CopiesInPlace };
enum class Trigger { Refresh, Notice, Selection };

// What an updater does with the new file it has built beside the old one.
void update(Updater how, const std::string& built, const std::string& target) {
    const QString program = how == Updater::Renames ? QStringLiteral("/bin/mv") : QStringLiteral("/bin/cp");
    const ChildOutcome r = runChild(program, {QString::fromStdString(built), QString::fromStdString(target)},
                                    QProcessEnvironment::systemEnvironment(), 20000);
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

// Today is 20 December 2026; thirty fixtures from the 10th, and a selection of
// key 1 that ends as the 31st begins, so that the new file's rows after it show that
// the parameter values were kept.
class ReplacedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeData(dir.file("data.qor"), {{"registrypath", "Software\\Test Club"}, {"teamid", "7"}},
                  {{"ax_cf_main_updated", "The fixtures were updated."}});
        writeFixtures(file, daily(30, utc(2026, 12, 10, 15)));
        control.start(dir.path());
        control.selectFixtureMode(1, utc(2026, 12, 1), utc(2026, 12, 31));
        ASSERT_EQ(recorder.names(), range("", 10, 17));
    }

    // A new file with every fixture renamed and two more days, built beside the old.
    std::string buildNew(const std::string& prefix = "new ") {
        const std::string built = dir.file("fixtures.new");
        std::filesystem::remove(built);
        auto rows = daily(34, utc(2026, 12, 10, 15));
        for (auto& r : rows) r.info2a = prefix + *r.info2a;
        writeFixtures(built, rows);
        return built;
    }

    void trigger(Trigger how) {
        switch (how) {
        case Trigger::Refresh: control.refreshDisplay(); break;
        case Trigger::Notice: notice(); break;
        case Trigger::Selection: control.selectFixtureMode(1, utc(2026, 12, 1), utc(2026, 12, 31)); break;
        }
    }
    void notice() {
        ASSERT_NE(control.messageTrap(), nullptr);
        control.messageTrap()->deliver(0, std::string("UPDATED"));
    }

    TempDir dir;
    std::string file = dir.file("fixtures.qor");
    World world;
    controls::FixtureList control;
    RowRecorder recorder{control};
};

struct ReplaceCase {
    const char* name;
    Updater updater;
    Trigger trigger;
};

// The listing names a case by its name, not by its bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class Replaced : public ReplacedFileTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(Replaced, TheNewRowsAreShownAtTodayWithTheSameParameters) {
    control.moveNextPage();
    recorder.take();
    update(GetParam().updater, buildNew(), file);

    trigger(GetParam().trigger);

    EXPECT_EQ(recorder.names(), range("new ", 10, 17)) << "back at today's fixtures, from the new file";
    EXPECT_TRUE(world.boxes.requests().empty()) << world.boxes.requests()[0].title.value_or("");
    // The range still ends at the start of the 31st although the new file goes
    // on into January: the last page ends on F20, the 30th.
    EXPECT_TRUE(control.moveNextPage());
    EXPECT_EQ(recorder.names(), range("new ", 13, 20));
    // A second update is followed as well.
    update(GetParam().updater, buildNew("newer "), file);
    trigger(GetParam().trigger);
    EXPECT_EQ(recorder.names(), range("newer ", 10, 17));
}

INSTANTIATE_TEST_SUITE_P(Cases, Replaced,
                         ::testing::Values(ReplaceCase{"renamedThenRefresh", Updater::Renames, Trigger::Refresh},
                                           ReplaceCase{"renamedThenNotice", Updater::Renames, Trigger::Notice},
                                           ReplaceCase{"renamedThenSelection", Updater::Renames, Trigger::Selection},
                                           ReplaceCase{"copiedThenRefresh", Updater::CopiesInPlace, Trigger::Refresh},
                                           ReplaceCase{"copiedThenNotice", Updater::CopiesInPlace, Trigger::Notice},
                                           ReplaceCase{"copiedThenSelection", Updater::CopiesInPlace,
                                                       Trigger::Selection}),
                         [](const auto& info) { return std::string(info.param.name); });

// An updater that works on a copy of the file and copies it back in place:
// the same key salt, so the same file to the session, whose next read sees the
// changed pages as it sees another process's commit.
TEST_F(ReplacedFileTest, ACopyOfTheFileChangedAndCopiedBackInPlaceIsRead) {
    const std::string work = dir.file("work.qor");
    std::filesystem::copy_file(file, work);
    {
        auto db = database::engine::openDatabase(work, {.connect = database::connectString()});
        db->execute("UPDATE fixtures SET info2a = 'new ' & info2a");
        db->close();
    }
    update(Updater::CopiesInPlace, work, file);
    control.refreshDisplay();
    EXPECT_EQ(recorder.names(), range("new ", 10, 17));
    EXPECT_TRUE(world.boxes.requests().empty());
}

// A file at the path that does not open (an updater that died half-way
// through its copy, or that put something else there): the call fails once,
// nothing is reported over the page the host shows, and once a whole file is
// there the next refresh shows it.
TEST_F(ReplacedFileTest, AFileThatDoesNotOpenFailsOnceKeepsThePageAndIsRetried) {
    const std::string broken = dir.file("fixtures.part");
    std::ofstream(broken, std::ios::binary) << std::string(1000, 'x');
    update(Updater::Renames, broken, file);

    const auto e = errorOf([&] { control.refreshDisplay(); });
    ASSERT_TRUE(e) << "a refresh on a broken file succeeded";
    EXPECT_EQ(e->number(), database::engine::err::UnrecognizedFormat);
    EXPECT_TRUE(recorder.names().empty()) << "a failed refresh reported a page";
    // The old file is still what the rows come from.
    EXPECT_TRUE(control.moveNextLine());
    EXPECT_EQ(recorder.names(), range("", 11, 18));

    // Through the notice: the box, then one error report, no rows.
    notice();
    EXPECT_EQ(world.dialogs.boxes.size(), 1u);
    ASSERT_EQ(world.boxes.requests().size(), 1u);
    EXPECT_EQ(world.boxes.requests()[0].title, "Unexpected Error 3343, messageReceived");
    EXPECT_TRUE(recorder.names().empty());

    update(Updater::CopiesInPlace, buildNew(), file);
    notice();
    EXPECT_EQ(recorder.names(), range("new ", 10, 17));
    EXPECT_EQ(world.boxes.requests().size(), 1u);
}

// The new file lacks the selection's query: the refresh fails with its error,
// the page stays, and the selection moves over once the query is there.
TEST_F(ReplacedFileTest, ANewFileWithoutTheSelectionsQueryKeepsTheOldRows) {
    const std::string built = dir.file("fixtures.new");
    writeFixtures(built, daily(3, utc(2026, 12, 20)), {{"FixtureList2", "SELECT * FROM fixtures"}});
    update(Updater::Renames, built, file);
    EXPECT_EQ(errorNumberOf([&] { control.refreshDisplay(); }), database::engine::err::ItemNotFound);
    EXPECT_TRUE(recorder.names().empty());
    EXPECT_TRUE(control.moveNextLine());
    EXPECT_EQ(recorder.names(), range("", 11, 18));

    update(Updater::Renames, buildNew(), file);
    control.refreshDisplay();
    EXPECT_EQ(recorder.names(), range("new ", 10, 17));
}

// A writer's commit changes the file, not which file it is: the refresh is
// the ordinary requery on the same session.
TEST_F(ReplacedFileTest, AnotherProcesssCommitIsNoReplacement) {
    const auto opens = database::engine::openCount();
    database::QORDatabase writer;
    ASSERT_EQ(writer.start(dir.path(), "fixtures.qor"), "");
    writer.getDB()->execute("UPDATE fixtures SET info2a = 'x ' & info2a");
    writer.closeDB();
    control.refreshDisplay();
    EXPECT_EQ(recorder.names(), range("x ", 10, 17));
    EXPECT_EQ(database::engine::openCount(), opens + 1) << "only the writer opened the file";
}

// Before any selection there is nothing on screen to bring up to date: the
// notice is shown and the refresh is skipped without a report.
TEST(ReplacedFileBeforeSelection, TheNoticeIsShownAndTheFirstSelectionReadsTheNewFile) {
    TempDir dir;
    World world;
    writeData(dir.file("data.qor"), {{"registrypath", "Software\\Test Club"}, {"teamid", "7"}},
              {{"ax_cf_main_updated", "The fixtures were updated."}});
    writeFixtures(dir.file("fixtures.qor"), daily(3, utc(2026, 12, 20)));
    controls::FixtureList control;
    RowRecorder recorder{control};
    control.start(dir.path());

    auto rows = daily(3, utc(2026, 12, 20));
    for (auto& r : rows) r.info2a = "new " + *r.info2a;
    writeFixtures(dir.file("fixtures.new"), rows);
    update(Updater::Renames, dir.file("fixtures.new"), dir.file("fixtures.qor"));
    control.messageTrap()->deliver(0, std::string("UPDATED"));
    EXPECT_EQ(world.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(world.boxes.requests().empty());
    EXPECT_TRUE(recorder.names().empty());

    control.selectFixtureMode(2, utc(2000, 1, 1), utc(2099, 1, 1));
    EXPECT_EQ(recorder.names(), (Names{"new F0", "new F1", "new F2", "", "", "", "", ""}));
}

}  // namespace
}  // namespace qor::test::fixturelist
