// Opening and creating files: the distinct errors for missing, foreign,
// damaged and wrongly keyed files, and that opening never writes anything.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "automation/Error.h"
#include "database/engine/EngineBuild.h"
#include "database/engine/Engine.h"
#include "support/Errors.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"

namespace qor::database::engine {
namespace {

// Both flags stay off, so the file opens for writing; ReadOnlyRefusesChanges sets the second one
// to get a read-only database. The password is whatever follows "pwd=" in the connect string.
OpenOptions withPassword(const std::string& password) { return OpenOptions{false, false, "MS ACCESS;pwd=" + password}; }

// A path that cannot be opened gives an empty string, not an error, so comparing two results
// proves something only while the file exists.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so the bytes
// are in the file before the caller opens it. What the file held before is dropped.
void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Returns 0 when the open succeeds, and then lets the database go at once. A failure must also
// carry a description. Only automation::Error is caught, so an exception of another kind fails the
// test that called.
int openError(const std::string& path, const OpenOptions& options) {
    try {
        openDatabase(path, options);
    } catch (const automation::Error& e) {
        EXPECT_FALSE(e.description().empty());
        return e.number();
    }
    return 0;
}

class OpenDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeDatabase(path_, {"CREATE TABLE t (id LONG, name TEXT)", "INSERT INTO t VALUES (1, 'one')"},
                            {{"q", "SELECT name FROM t"}});
    }
    test::TempDir dir_;
    // Must stay below dir_: members are initialised in the order they are declared, and this one
    // asks dir_ for its path.
    std::string path_ = dir_.file("data.qor");
    OpenOptions good_ = withPassword(connectPassword());
    static std::string connectPassword() { return databasePassword(); }
};

TEST_F(OpenDatabaseTest, MissingFileIsNotCreated) {
    const std::string missing = dir_.file("nothere.qor");
    const auto e = test::errorOf([&] { openDatabase(missing, good_); });
    // An ASSERT, since the lines below dereference e.
    ASSERT_TRUE(e) << "opened a missing file";
    EXPECT_EQ(e->number(), err::FileNotFound);
    EXPECT_EQ(e->description(), "Could not find file '" + missing + "'.");
    // access gives 0 for a file that exists, so anything else shows that the failed open left no
    // file behind.
    EXPECT_NE(::access(missing.c_str(), F_OK), 0);
}


TEST_F(OpenDatabaseTest, WrongPasswordIsDetectedAtOpen) {
    QOR_SKIP_WITHOUT_ENCRYPTION();
    const std::string before = readAll(path_);
    const auto e = test::errorOf([&] { openDatabase(path_, withPassword("not-the-password")); });
    ASSERT_TRUE(e) << "opened with a wrong password";
    EXPECT_EQ(e->number(), err::NotValidPassword);
    EXPECT_EQ(e->description(), "Not a valid password.");
    EXPECT_EQ(e->description().find("not-the-password"), std::string::npos);
    // A connect string with no password part at all answers the same as a wrong password.
    EXPECT_EQ(openError(path_, OpenOptions{false, false, "MS ACCESS"}), err::NotValidPassword);
    EXPECT_EQ(readAll(path_), before);
}

TEST_F(OpenDatabaseTest, ForeignFilesAreUnrecognized) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The length is given because the text ends in a zero byte that belongs to the header: without
    // it the string would stop at 15 characters instead of 16.
    std::string plainHeader("SQLite format 3\0", 16);
    plainHeader.resize(4096, '\0');
    const Case cases[] = {
        {"empty", ""},
        {"text", "id,name\n1,one\n"},
        {"plain database header", plainHeader},
        {"cut short", readAll(path_).substr(0, 1500)},
    };
    for (const auto& c : cases) {
        const std::string path = dir_.file(std::string(c.name) + ".qor");
        writeAll(path, c.bytes);
        EXPECT_EQ(openError(path, good_), err::UnrecognizedFormat) << c.name;
        EXPECT_EQ(readAll(path), c.bytes) << c.name << " was changed";
    }
    // A folder does exist, so the answer is about its format and not FileNotFound.
    EXPECT_EQ(openError(dir_.path(), good_), err::UnrecognizedFormat) << "a folder";
}

TEST_F(OpenDatabaseTest, DamagedFilesGiveErrorsNeverCrashes) {
    const std::string original = readAll(path_);
    // Keeps byte 500 below inside the file and gives the loop at least 22 places to damage
    // (offsets 0, 97, ... 2037).
    ASSERT_GE(original.size(), 2048u);
    // Inside the first page past the header block the key still decrypts the
    // header, so the file is known to be damaged rather than wrongly keyed.
    if (encryptsFiles()) {
        std::string bytes = original;
        bytes[500] = static_cast<char>(bytes[500] ^ 0x5a);
        writeAll(path_, bytes);
        EXPECT_EQ(openError(path_, good_), err::UnrecognizedFormat);
    }
    // Each round starts from the intact bytes and damages one run of eight: 0 to 7, then 97 to
    // 104, and so on. As 97 is one more than a multiple of 16, the runs begin at shifting places
    // within 16-byte blocks.
    for (std::size_t offset = 0; offset < original.size(); offset += 97) {
        std::string bytes = original;
        for (std::size_t k = offset; k < std::min(offset + 8, bytes.size()); ++k) bytes[k] = static_cast<char>(~bytes[k]);
        writeAll(path_, bytes);
        // A round without an error passes too, as damage may lie where nothing reads it. The rows
        // and the query names are read so that damage past the open also has a chance to show.
        try {
            auto db = openDatabase(path_, good_);
            auto rs = db->openRecordset("SELECT * FROM t");
            while (!rs->eof()) rs->moveNext();
            db->queryDefNames();
        } catch (const automation::Error& e) {
            // The salt and the first block cannot be told from a wrong key.
            EXPECT_TRUE(e.number() == err::UnrecognizedFormat || e.number() == err::NotValidPassword)
                << "offset " << offset << ": " << e.number() << " " << e.description();
        }
    }
}

TEST_F(OpenDatabaseTest, DoubledSeparatorOpensAndEveryOpenIsCounted) {
    // The count belongs to the whole process, so only its growth is compared: one open that
    // succeeds and one that fails make two.
    const auto before = openCount();
    auto db = openDatabase(dir_.path() + "/data.qor", good_);
    EXPECT_TRUE(db->isOpen());
    EXPECT_EQ(openError(dir_.file("missing.qor"), good_), err::FileNotFound);
    EXPECT_EQ(openCount(), before + 2);
    db->close();
    EXPECT_FALSE(db->isOpen());
    EXPECT_THROW(db->close(), automation::Error);
}

TEST_F(OpenDatabaseTest, ReadOnlyRefusesChanges) {
    auto db = openDatabase(path_, OpenOptions{false, true, good_.connect});
    EXPECT_EQ(db->openRecordset("SELECT name FROM t")->field("name"), automation::Variant("one"));
    const auto e = test::errorOf([&] { db->execute("INSERT INTO t VALUES (2, 'two')"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), err::ReadOnly);
}

TEST_F(OpenDatabaseTest, UnreadableFileIsAPermissionError) {
    ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
    // A user whose rights ignore file modes, such as root, can still read the file after chmod 0;
    // the direct check only means something for the others.
    if (::access(path_.c_str(), R_OK) != 0) {
        EXPECT_EQ(openError(path_, good_), err::NoPermission);
        return;
    }
    // Running with rights that ignore file modes: the open runs in a process of
    // an ordinary user, who may reach the folder but not read the file.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    const test::ChildOutcome open =
        test::runChild("setpriv",
                       {"--reuid=nobody", "--regid=nogroup", "--clear-groups", QStringLiteral(QOR_ENGINE_PEER),
                        QString::fromStdString(path_)},
                       QProcessEnvironment::systemEnvironment(), 20000);
    EXPECT_EQ(open.exitCode, 1) << open.output;
    // rfind with position 0 can match at the very start only, so this asks whether the output
    // begins with the error number.
    EXPECT_EQ(open.standardOutput.rfind("error " + std::to_string(err::NoPermission) + " ", 0), 0u) << open.output;
}

TEST_F(OpenDatabaseTest, CreateRefusesToOverwrite) {
    const std::string before = readAll(path_);
    const auto e = test::errorOf([&] { createDatabase(path_, "other"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number(), err::DatabaseExists);
    EXPECT_EQ(readAll(path_), before);
    // An empty password is refused, and before a file appears at the path.
    EXPECT_THROW(createDatabase(dir_.file("new.qor"), ""), automation::Error);
    EXPECT_NE(::access(dir_.file("new.qor").c_str(), F_OK), 0);
}

TEST_F(OpenDatabaseTest, NewFileAtSamePathUsesItsOwnKey) {
    QOR_SKIP_WITHOUT_ENCRYPTION();
    // The derived key is remembered per file salt: a file replaced under the same
    // name with another password must not open with the old password.
    ASSERT_EQ(::unlink(path_.c_str()), 0);
    // Closed at once, so that the opens below start from the file and not beside a database still
    // in use.
    createDatabase(path_, "second password")->close();
    EXPECT_EQ(openError(path_, good_), err::NotValidPassword);
    // No tables: this is the new file, not the one SetUp wrote with its table t.
    EXPECT_EQ(openDatabase(path_, withPassword("second password"))->tableNames().size(), 0u);
    // The password is taken whole, not as a prefix.
    EXPECT_EQ(openError(path_, withPassword("second")), err::NotValidPassword);
}

}  // namespace
}  // namespace qor::database::engine
