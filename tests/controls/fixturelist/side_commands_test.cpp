// showDirections, updateWWW and the "UPDATED" notice arriving at the trap.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "FixtureListHarness.h"
#include "controls/fixturelist/FixtureList.h"
#include "database/QORDatabase.h"
#include "support/TempDir.h"
#include "support/World.h"

namespace qor::test::fixturelist {
namespace {

using controls::FixtureList;

// Here the notice is handed straight to the trap object, with no second program, and World's
// recorders stand behind boxes, dialogs, sounds and shell. A test makes a selection, clears the
// recorder, triggers a command and then checks which recorder saw what. SetUp makes no selection,
// so a test that expects rows must make its own first.
class SideCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeData(dir.file("data.qor"),
                  {{"registrypath", "Software\\Test Club"}, {"teamid", "7"}, {"wwwupdate", "www.example.org/update"}},
                  {{"ax_cf_main_updated", "The fixtures were updated."}});
        writeFixtures(dir.file("fixtures.qor"), daily(3, utc(2026, 12, 21)));
        m.setIFixtureRows(2);
        m.start(dir.path());
    }

    void deliver(const std::string& text) {
        ASSERT_NE(m.messageTrap(), nullptr);
        // One NUL follows the text, so "UPDATED" arrives as eight characters. Another test
        // delivers it without the NUL and gets the box too, so the list accepts both forms.
        m.messageTrap()->deliver(0, text + std::string(1, '\0'));
    }

    TempDir dir;
    World world;
    FixtureList m;
    // Built from the list, so it must be declared after it; it is then also destroyed first.
    RowRecorder rows{m};
};

TEST_F(SideCommandsTest, UpdatedShowsTheNoticeThenRefreshesThePage) {
    m.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 1, 1));
    // Moves the two-row page from F0, F1 to F1, F2. Without this step the final check could not
    // tell a return to today's fixtures from a page that never moved.
    ASSERT_TRUE(m.moveNextLine());
    rows.take();

    // Starts at a count that cannot occur with two rows: if the box callback never runs, the check
    // for 0 fails instead of passing by accident.
    std::size_t rowsWhileBoxOpen = 99;
    // Runs while the box is open and takes whatever was reported by then. A refresh made too early
    // would be counted here and would also be missing from the names checked at the end.
    world.dialogs.onBox = [&] { rowsWhileBoxOpen = rows.take().size(); };
    deliver("UPDATED");

    ASSERT_EQ(world.dialogs.boxes.size(), 1u);
    const auto& box = world.dialogs.boxes[0];
    EXPECT_EQ(box.appPath, dir.path());
    EXPECT_EQ(box.message, "The fixtures were updated.");
    EXPECT_EQ(box.choice, 0);
    EXPECT_EQ(box.okSound, "");
    EXPECT_EQ(box.cancelSound, "");
    EXPECT_EQ(rowsWhileBoxOpen, 0u) << "the page is reported after the box closes";
    EXPECT_EQ(rows.names(), (std::vector<std::string>{"F0", "F1"})) << "back at today's fixtures";
    EXPECT_TRUE(world.boxes.requests().empty());
}

TEST_F(SideCommandsTest, OtherTextsDoNothing) {
    m.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 1, 1));
    rows.take();
    // The whole text has to match: other case, a space at either end and a shorter prefix are all
    // refused. Only the NUL added by deliver is tolerated.
    for (const char* text : {"updated", " UPDATED", "UPDATED ", "UPDATE", "Updated"}) deliver(text);
    EXPECT_TRUE(world.dialogs.boxes.empty());
    EXPECT_TRUE(rows.take().empty());
}

// Before any selection nothing is on screen to bring up to date: the notice is
// shown and the refresh is skipped without a report (it once reported error 91
// with a sentence meant for developers).
TEST_F(SideCommandsTest, UpdatedBeforeAnySelectionShowsTheNoticeAndSkipsTheRefresh) {
    ASSERT_NO_THROW(deliver("UPDATED"));
    ASSERT_EQ(world.dialogs.boxes.size(), 1u);
    EXPECT_EQ(world.dialogs.boxes[0].message, "The fixtures were updated.");
    // The streamed title is evaluated only when the expectation fails, that is when a request
    // exists, so index 0 is valid there.
    EXPECT_TRUE(world.boxes.requests().empty()) << world.boxes.requests()[0].title.value_or("");
    EXPECT_TRUE(rows.take().empty());
    // The list is as it was: the first selection works as ever.
    m.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 1, 1));
    EXPECT_EQ(rows.names(), (std::vector<std::string>{"F0", "F1"}));
}

TEST_F(SideCommandsTest, NoticeBoxThatCannotOpenIsReportedAndSkipsTheRefresh) {
    m.selectFixtureMode(1, utc(2000, 1, 1), utc(2099, 1, 1));
    rows.take();
    // Fails one box only; the second delivery below opens its box normally and brings the two
    // rows.
    world.dialogs.failNextBox = true;
    ASSERT_NO_THROW(deliver("UPDATED"));
    ASSERT_EQ(world.boxes.requests().size(), 1u);
    // The error ends as a report naming the handler and does not leave deliver. The refresh comes
    // after the box, so it is not reached.
    EXPECT_EQ(world.boxes.requests()[0].title, "Unexpected Error 53, messageReceived");
    EXPECT_TRUE(rows.take().empty());
    // The trap keeps working afterwards.
    deliver("UPDATED");
    EXPECT_EQ(rows.names().size(), 2u);
}

TEST_F(SideCommandsTest, MissingNoticeTextIsReportedAndTheBoxShowsEmptyText) {
    std::filesystem::remove(dir.file("data.qor"));
    writeData(dir.file("data.qor"), {{"registrypath", "x"}, {"teamid", "7"}}, {});
    // A second list is started on the rewritten data file, because the fixture's own list was
    // started while the notice text was still there. It has no selection, so only the box and the
    // reports matter.
    FixtureList other;
    other.start(dir.path());
    other.messageTrap()->deliver(0, std::string("UPDATED"));
    ASSERT_EQ(world.dialogs.boxes.size(), 1u);
    EXPECT_EQ(world.dialogs.boxes[0].message, "");
    ASSERT_GE(world.boxes.requests().size(), 1u);
    // rfind with position 0 tests for a prefix: it returns 0 only if the title begins with this
    // text. The error number is left open, and more than one report is allowed.
    EXPECT_EQ(world.boxes.requests()[0].title.value_or("").rfind("Unexpected Error ", 0), 0u);
    EXPECT_NE(world.boxes.requests()[0].title.value_or("").find("GetString ax_cf_main_updated"),
              std::string::npos);
}

TEST_F(SideCommandsTest, UpdateWwwPlaysTheSoundThenOpensTheAddress) {
    m.updateWWW();
    ASSERT_EQ(world.sounds.calls().size(), 1u);
    EXPECT_EQ(world.sounds.calls()[0],
              (companion::fake::SoundCall{dir.path(), 1, "sc1_s01", 6, companion::PlayFlags::Third}));
    ASSERT_EQ(world.shell.requests().size(), 1u);
    EXPECT_EQ(world.shell.requests()[0].file, "http://www.example.org/update");
    EXPECT_EQ(world.shell.requests()[0].showCommand, platform::kShowMaximized);
    EXPECT_TRUE(world.boxes.requests().empty());
}

// The password setting once stayed in the environment, so the shell's opener
// (and whatever it started) received it. A host of its own, given the password
// in its environment, opens the update page through the real shell; a stand-in
// opener on its PATH writes down what it was given.
TEST(UpdateWwwChild, TheShellsOpenerGetsNoPasswordInItsEnvironment) {
    TempDir dir;
    const std::string secret = "child-s3cret-7f2";
    QDir().mkpath(QString::fromStdString(dir.file("app")));
    {
        // The password is a process-wide setting. It is switched only while the two files are
        // written, so that they need the child's password, and then put back for the tests that
        // run later in this process.
        const std::string shipped = database::databasePassword();
        database::setDatabasePassword(secret);
        writeData(dir.file("app/data.qor"), {{"registrypath", "Software\\Test Club"}, {"teamid", "7"},
                                             {"wwwupdate", "www.example.org/update"}},
                  {});
        writeFixtures(dir.file("app/fixtures.qor"), daily(3, utc(2026, 12, 21)));
        database::setDatabasePassword(shipped);
    }
    std::ofstream(dir.file("HKEY_CURRENT_USER.reg"))
        << "[HKEY_CURRENT_USER\\Software\\Velmora Rovezu]\n\"Testing\"=\"Yes\"\n";
    QDir().mkpath(QString::fromStdString(dir.file("bin")));
    QDir().mkpath(QString::fromStdString(dir.file("run")));
    const std::string opener = dir.file("bin/xdg-open");
    // Both files are written under temporary names and then renamed, so the test never reads a
    // half-written one. "env" is renamed last: once it exists, "args" is complete as well, which
    // is why the wait below looks for "env" alone.
    std::ofstream(opener) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$@\" > '" << dir.file("args.tmp") << "'\n"
                             "env > '" << dir.file("env.tmp") << "'\n"
                             "mv '" << dir.file("args.tmp") << "' '" << dir.file("args") << "'\n"
                             "mv '" << dir.file("env.tmp") << "' '" << dir.file("env") << "'\n";
    // The script needs its execute bit, or the search along PATH would not run it.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_DATABASE_PASSWORD", QString::fromStdString(secret));
    // The test's directory comes first so that its xdg-open wins; the old PATH stays behind it
    // because the script itself needs env and mv.
    env.insert("PATH", QString::fromStdString(dir.file("bin")) + ":" + env.value("PATH"));
    env.insert("QOR_REGISTRY_HKCU", QString::fromStdString(dir.file("HKEY_CURRENT_USER.reg")));
    env.insert("QOR_REGISTRY_HKLM", QString::fromStdString(dir.file("HKEY_LOCAL_MACHINE.reg")));
    env.insert("QOR_RUNTIME_DIR", QString::fromStdString(dir.file("run")));
    // Lets the child's QApplication start on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(QOR_HOST_CHILD_PATH), {QString::fromStdString(dir.file("app/"))});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    // The opener is started detached: wait for what it writes.
    for (int i = 0; i < 600 && !QFile::exists(QString::fromStdString(dir.file("env"))); ++i) QThread::msleep(50);
    // The wait ends after about 30 seconds (600 times 50 ms) even if nothing was written. A
    // missing file then reads as an empty string, and the comparison of the arguments fails.
    std::ifstream argsFile(dir.file("args")), envFile(dir.file("env"));
    const std::string args((std::istreambuf_iterator<char>(argsFile)), std::istreambuf_iterator<char>());
    const std::string seen((std::istreambuf_iterator<char>(envFile)), std::istreambuf_iterator<char>());
    // The address came from data.qor: the child opened it with the password from its environment.
    EXPECT_EQ(args, "http://www.example.org/update\n");
    // This check also gives the two after it their meaning: an empty capture would contain no
    // password either.
    EXPECT_NE(seen.find("QOR_REGISTRY_HKCU="), std::string::npos) << "the rest of the environment passes on";
    EXPECT_EQ(seen.find("QOR_DATABASE_PASSWORD"), std::string::npos);
    // Searches for the value as well, in case it is passed on under another variable name.
    EXPECT_EQ(seen.find(secret), std::string::npos);
}

// Players that note how many message boxes had been asked for when they played.
struct ProbeSounds : companion::SoundFactory {
    // Each player keeps only a reference to the factory, so all of them add to one list and the
    // factory must outlive them.
    struct Probe : companion::Sound {
        explicit Probe(ProbeSounds& owner) : owner(owner) {}
        void playSound(const std::string&, std::int32_t, const std::string&) override { note(); }
        // Both overloads note the play, so the result does not depend on which one the list calls.
        void playSound(const std::string&, std::int32_t, const std::string&, companion::PlayFlags) override { note(); }
        void note() { owner.boxesAtPlay.push_back(owner.boxes.requests().size()); }
        ProbeSounds& owner;
    };
    explicit ProbeSounds(const platform::fake::RecordingMessageBoxes& boxes) : boxes(boxes) {}
    std::unique_ptr<companion::Sound> create() override { return std::make_unique<Probe>(*this); }
    const platform::fake::RecordingMessageBoxes& boxes;
    std::vector<std::size_t> boxesAtPlay;
};

TEST_F(SideCommandsTest, UpdateWwwWithoutAnAddressStillPlaysTheSoundFirst) {
    std::filesystem::remove(dir.file("data.qor"));
    writeData(dir.file("data.qor"), {}, {});  // the tables are there, the entry is not
    ProbeSounds sounds(world.boxes);
    // Replaces the sound service alone; boxes and shell requests still reach World's recorders.
    // The list is declared after the scope, and the scope after the factory, so each is destroyed
    // before what it relies on.
    companion::ScopedServices scope{{.sounds = &sounds}};
    FixtureList probe;
    probe.start(dir.path());

    probe.updateWWW();
    // One play, with no box requested yet. Had the address been read first, the missing-field
    // report would already be there and the entry would be 1.
    EXPECT_EQ(sounds.boxesAtPlay, std::vector<std::size_t>{0}) << "played before the address was read";
    ASSERT_EQ(world.boxes.requests().size(), 1u);
    EXPECT_EQ(world.boxes.requests()[0].text, "Missing field wwwupdate in data table");
    ASSERT_EQ(world.shell.requests().size(), 1u);
    // The missing entry counts as empty text: the request is still made, with the bare prefix.
    EXPECT_EQ(world.shell.requests()[0].file, "http://");
}

TEST_F(SideCommandsTest, ShowDirectionsUsesAFreshSessionEachTime) {
    m.showDirections();
    // The second call is the telling one: it too must be handed an open session.
    m.showDirections();
    ASSERT_EQ(world.dialogs.directions.size(), 2u);
    for (const auto& call : world.dialogs.directions) {
        EXPECT_EQ(call.appPath, dir.path());
        EXPECT_TRUE(call.sessionOpen) << "a session on data.qor";
    }
}

TEST_F(SideCommandsTest, ShowDirectionsPassesTheWindowsFailureToTheHost) {
    // Overrides this one dialog and inherits the rest of the recorder. It is declared before the
    // scope that points to it, so it outlives that scope.
    struct FailingDirections : windows::fake::RecordingDialogs {
        void showDirections(database::QORDatabase&, const std::string&) override {
            throw automation::Error(53, "File not found");
        }
    } failing;
    windows::ScopedServices scope{{.dialogs = &failing}};
    // Unlike an error behind the notice, which becomes a message box, this one reaches the caller.
    EXPECT_THROW(m.showDirections(), automation::Error);
}

}  // namespace
}  // namespace qor::test::fixturelist
