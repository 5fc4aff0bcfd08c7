// A session and the file at its path: what counts as another file there (one
// renamed over it, one copied over it in place, none at all) and what does not
// (changes committed to the same file), and what following it does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "support/Errors.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::test {
namespace {

namespace fs = std::filesystem;
using database::engine::err::FileNotFound;
using database::engine::err::UnrecognizedFormat;

void writeVersion(const std::string& path, const std::string& name) {
    writeDatabase(path, {"CREATE TABLE t (name TEXT)", "INSERT INTO t VALUES ('" + name + "')"});
}

std::string nameIn(database::QORDatabase& session) {
    auto rs = session.getDB()->openRecordset("SELECT name FROM t");
    return rs->field("name").toText();
}

struct FollowCase {
    const char* name;
    // What happens at the path while the session is open; the new file's name is "new".
    void (*change)(const TempDir& dir);
    bool replaced;
    std::int32_t error;  // of the follow, 0 for none
    const char* seen;    // the name read afterwards
};

const FollowCase kCases[] = {
    {"untouched", [](const TempDir&) {}, false, 0, "old"},
    {"committedTo",
     [](const TempDir& dir) {
         database::QORDatabase writer;
         ASSERT_EQ(writer.start(dir.path(), "f.qor"), "");
         writer.getDB()->execute("UPDATE t SET name = 'changed'");
         writer.closeDB();
     },
     false, 0, "changed"},
    {"renamedOver",
     [](const TempDir& dir) {
         writeVersion(dir.file("n.qor"), "new");
         fs::rename(dir.file("n.qor"), dir.file("f.qor"));
     },
     true, 0, "new"},
    {"copiedOverInPlace",
     [](const TempDir& dir) {
         writeVersion(dir.file("n.qor"), "new");
         fs::copy_file(dir.file("n.qor"), dir.file("f.qor"), fs::copy_options::overwrite_existing);
     },
     true, 0, "new"},
    {"removed", [](const TempDir& dir) { fs::remove(dir.file("f.qor")); }, false, FileNotFound, "old"},
    {"cutShortInPlace", [](const TempDir& dir) { fs::resize_file(dir.file("f.qor"), 0); }, false, UnrecognizedFormat,
     nullptr},
    {"renamedOverByNoDatabase",
     [](const TempDir& dir) {
         std::ofstream(dir.file("n.qor"), std::ios::binary) << std::string(1000, 'x');
         fs::rename(dir.file("n.qor"), dir.file("f.qor"));
     },
     false, UnrecognizedFormat, "old"},
};

// The listing names a case by its name, not by its bytes.
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class FollowFile : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowFile, ReopensOnlyWhenAnotherFileIsAtThePath) {
    const auto& c = GetParam();
    if (!database::engine::encryptsFiles() && std::string(c.name) == "copiedOverInPlace")
        GTEST_SKIP() << "plain files all begin alike: a copy in place is told by its key's salt";
    TempDir dir;
    writeVersion(dir.file("f.qor"), "old");
    database::QORDatabase session;
    ASSERT_EQ(session.start(dir.path(), "f.qor"), "");
    const auto before = session.getDB();
    ASSERT_EQ(nameIn(session), "old");

    c.change(dir);
    bool replaced = false;
    EXPECT_EQ(errorNumberOf([&] { replaced = session.followFile(); }), c.error);
    EXPECT_EQ(replaced, c.replaced);
    EXPECT_EQ(session.getDB() != before, c.replaced);
    // A file that did not open leaves the session on the one it had.
    if (c.seen) {
        EXPECT_EQ(nameIn(session), c.seen);
    }
    // Once followed, the file at the path is the session's own.
    if (c.replaced) {
        EXPECT_FALSE(session.followFile());
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, FollowFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FollowFileStates, NothingToFollowBeforeStartOrAfterClose) {
    TempDir dir;
    writeVersion(dir.file("f.qor"), "old");
    database::QORDatabase session;
    EXPECT_FALSE(session.followFile());
    ASSERT_EQ(session.start(dir.path(), "f.qor"), "");
    session.closeDB();
    writeVersion(dir.file("n.qor"), "new");
    fs::rename(dir.file("n.qor"), dir.file("f.qor"));
    EXPECT_FALSE(session.followFile());
    EXPECT_FALSE(session.getDB()->isOpen());
}

}  // namespace
}  // namespace qor::test
