// What the demo decides before it opens anything: whether the folder holds
// what the controls read, and whether a window can be shown.
#include "StartChecks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalServer>
#include <map>

#include "Sample.h"
#include "support/TempDir.h"
#include "support/World.h"

namespace qor::test {
namespace {

// Creates an empty file. The folder must exist already, since QFile::open makes no folders, so the
// test calls mkpath first. The ASSERT leaves only this helper: a failed open marks the test as
// failed, but the caller carries on.
void touch(const std::string& path) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(DemoFolderCheck, NamesWhatIsMissingAndTheCommandThatWritesASample) {
    World world{{.trap = Trap::Off}};
    TempDir dir;
    // The folder none is named but not created, unlike the other three. The expected messages are
    // built from these same strings, so each path must come back in the message exactly as it was
    // passed in.
    const std::string sample = dir.file("sample/"), empty = dir.file("empty/"), half = dir.file("half/"),
                      none = dir.file("none/");
    dbtool::sample::writeSampleFolder(sample, QDate(2026, 12, 20));
    QDir().mkpath(QString::fromStdString(empty));
    QDir().mkpath(QString::fromStdString(half));
    touch(half + "DATA.QOR");  // the library finds its files whatever their letter case

    EXPECT_TRUE(demo::missingFromFolder(sample).empty());
    // The missing names are compared in order, and the message joins them with commas and a last
    // "and". For a folder that does not exist the list holds just the folder's own path, and the
    // message then speaks of the folder, not of files.
    const struct {
        std::string folder;
        std::vector<std::string> missing;
        std::string message;
    } cases[] = {
        {empty, {"fixtures.qor", "data.qor", "data3/numbers/ (the countdown's digits)"},
         empty + " is not an application folder: fixtures.qor, data.qor and data3/numbers/ (the countdown's digits) are "
                 "missing; `qor-db sample " + empty + "` writes a sample application folder there"},
        // The sample writes over no database file: it is sent elsewhere.
        {half, {"fixtures.qor", "data3/numbers/ (the countdown's digits)"},
         half + " is not an application folder: fixtures.qor and data3/numbers/ (the countdown's digits) are missing; "
                "`qor-db sample NEWDIR` writes a sample application folder to try instead"},
        {none, {none}, "there is no folder " + none + "; `qor-db sample " + none + "` writes a sample application folder there"},
    };
    for (const auto& c : cases) {
        const auto missing = demo::missingFromFolder(c.folder);
        EXPECT_EQ(missing, c.missing) << c.folder;
        EXPECT_EQ(demo::folderProblem(c.folder, missing), c.message);
    }
}

struct DisplayCase {
    const char* name;
    // A variable left out of the map is unset, which differs from one set to an empty text.
    std::map<std::string, std::string> env;
    bool xOpens;
    bool usable;
    std::string platform;
    std::string reason;
};

TEST(DemoDisplayCheck, DecidesWithoutQtWhetherAWindowCanBeShown) {
    // Declared before the server, so it is destroyed after it: the socket lies in this folder and
    // has to be closed first.
    TempDir runtime;
    // A Wayland compositor's socket, listening.
    QLocalServer compositor;
    ASSERT_TRUE(compositor.listen(QString::fromStdString(runtime.file("wayland-7"))));

    // Where X must not decide, xOpens is set against the expected result: offscreen and the
    // reachable Wayland are usable although X fails, and the missing Wayland socket is not made
    // good by an X that opens. In the list case wayland-8 has no socket, so xcb is tried and
    // opens, yet platform remains the whole "wayland;xcb".
    const DisplayCase cases[] = {
        {"no display at all", {}, true, false, "xcb", "no display: DISPLAY is not set"},
        {"an X display that opens", {{"DISPLAY", ":5"}}, true, true, "xcb", ""},
        {"an X display that does not", {{"DISPLAY", ":5"}}, false, false, "xcb", "cannot open the display :5"},
        {"a platform without a window system", {{"QT_QPA_PLATFORM", "offscreen"}}, false, true, "offscreen", ""},
        {"xcb named", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":5"}}, false, false, "xcb", "cannot open the display :5"},
        {"Wayland reachable", {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", runtime.path()}},
         false, true, "wayland", ""},
        {"Wayland not running",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-8"}, {"XDG_RUNTIME_DIR", runtime.path()}}, true,
         false, "wayland", "cannot reach the Wayland display wayland-8"},
        {"the first of a list that works",
         {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"WAYLAND_DISPLAY", "wayland-8"}, {"XDG_RUNTIME_DIR", runtime.path()},
          {"DISPLAY", ":5"}},
         true, true, "wayland;xcb", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Looks in the case's own map, not in the process environment, so the session running the
        // tests cannot change a result.
        const auto env = [&](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        const auto check = demo::checkDisplay(env, [&](const std::string&) { return c.xOpens; });
        EXPECT_EQ(check.usable, c.usable);
        EXPECT_EQ(check.platform, c.platform);
        EXPECT_EQ(check.reason, c.reason);
    }
}

TEST(DemoDisplayCheck, AnXDisplayWithoutAServerDoesNotOpen) {
    EXPECT_FALSE(demo::canOpenXDisplay(":987"));
    EXPECT_FALSE(demo::canOpenXDisplay("not a display name"));
}

}  // namespace
}  // namespace qor::test
