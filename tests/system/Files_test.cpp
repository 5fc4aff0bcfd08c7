/*
 * Checks how a path relative to the application folder is resolved and when a path counts as
 * existing. Before a test runs, the fixture builds a small tree in a temporary folder, with
 * mixed-case names and two names that differ only in case. The tests then compare the results of
 * appFile and fileExists against that tree.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "system/AppPaths.h"
#include "system/qorFile.h"

using qor::system::appFile;
using qor::system::qorFile::fileExists;

namespace {

void touch(const std::string& path) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
}

class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(app.file("Data3/B"))));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(app.file("maps"))));
        touch(app.file("Data3/B/C12_b2_UP.qor"));
        touch(app.file("fixtures.qor"));
        touch(app.file("maps/index.htm"));
        // Stays a second file beside index.htm only where the file system tells case apart; both
        // maps cases below depend on having the two.
        touch(app.file("maps/Index.htm"));
    }
    qor::test::TempDir app;
};

}  // namespace

TEST_F(AppPathsTest, JoinsBackslashPathsAndFindsNamesInAnyCase) {
    const std::string a = app.path();  // ends with '/'
    struct Case {
        std::string relative;
        std::string expected;
    } cases[] = {
        {"data3\\b\\c12_b2_up.qor", a + "Data3/B/C12_b2_UP.qor"},
        {"DATA3\\B\\C12_B2_UP.QOR", a + "Data3/B/C12_b2_UP.qor"},
        {"\\fixtures.qor", a + "fixtures.qor"},           // the session's own separator doubles the folder's
        {"data3\\\\b\\c12_b2_up.qor", a + "Data3/B/C12_b2_UP.qor"},
        {"maps\\index.htm", a + "maps/index.htm"},         // the exact name wins
        {"MAPS\\INDEX.HTM", a + "maps/Index.htm"},         // otherwise the first in name order
        {"data3\\", a + "Data3/"},
        {"Missing\\Thing.qor", a + "Missing/Thing.qor"},   // nothing matches: as written
        {"data3\\b\\New File.qor", a + "Data3/B/New File.qor"},
    };
    for (const auto& c : cases) EXPECT_EQ(appFile(a, c.relative), c.expected) << c.relative;
    // With no folder to search, only the separators change.
    EXPECT_EQ(appFile("", "a\\b"), "a/b");
}

TEST_F(AppPathsTest, FileExistsForFilesAndFoldersOnly) {
    EXPECT_TRUE(fileExists(app.file("fixtures.qor")));
    EXPECT_TRUE(fileExists(app.file("maps")));
    EXPECT_TRUE(fileExists(app.path()));
    EXPECT_FALSE(fileExists(app.file("nothing.qor")));
    // A path that goes on below a plain file names nothing: the answer is false, not an error.
    EXPECT_FALSE(fileExists(app.file("fixtures.qor/inside")));
    EXPECT_FALSE(fileExists(""));
}
