// The engine's own key derivation against SQLCipher's: a file keyed by the
// sqlcipher tool opens in the engine, and a file the engine writes opens in the
// tool, which derives the key from the password itself.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <string>

#include "automation/Error.h"
#include "database/engine/EngineBuild.h"
#include "database/engine/Engine.h"
#include "support/TempDir.h"

namespace qor::database::engine {
namespace {

// Not the shipped password: a quote and a letter outside ASCII, as a setting may hold.
const std::string kPassword = "Rov\xC3\xA9rs' key 42";

std::string sqlText(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

// The Debian sqlcipher tool as a second process, the key in its script (never
// on its command line), without the user's start-up file.
ToolRun sqlcipher(const std::string& file, const std::string& script) {
    const QString tool = QStandardPaths::findExecutable("sqlcipher");
    if (tool.isEmpty()) {
        ADD_FAILURE() << "the sqlcipher tool is missing (scripts/install-deps installs it)";
        return {};
    }
    QProcess p;
    p.start(tool, {"-batch", "-bail", "-init", "/dev/null", QString::fromStdString(file)});
    p.write(QByteArray::fromStdString("PRAGMA key = " + sqlText(kPassword) + ";\n" + script));
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        ADD_FAILURE() << "sqlcipher did not finish";
    }
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

OpenOptions keyed() { return OpenOptions{false, false, "MS ACCESS;pwd=" + kPassword}; }


TEST(KeyDerivation, AFileKeyedBySqlcipherOpensInTheEngine) {
    QOR_SKIP_WITHOUT_ENCRYPTION();
    test::TempDir dir;
    const std::string path = dir.file("tool.qor");
    const ToolRun made = sqlcipher(path,
                                   "CREATE TABLE t (id INTEGER, name TEXT);\n"
                                   "INSERT INTO t VALUES (1, 'one'), (2, 'two');\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;

    auto db = openDatabase(path, keyed());
    auto rs = db->openRecordset("SELECT name FROM t ORDER BY id");
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->field("name").toText(), "one");
    rs->close();
    db->close();

    // With any other password it stays shut.
    EXPECT_THROW(openDatabase(path, OpenOptions{false, false, "MS ACCESS;pwd=Rovers"}), automation::Error);
}

TEST(KeyDerivation, AFileTheEngineWritesOpensInSqlcipherFromThePasswordAlone) {
    QOR_SKIP_WITHOUT_ENCRYPTION();
    test::TempDir dir;
    const std::string path = dir.file("engine.qor");
    auto db = createDatabase(path, kPassword);
    db->execute("CREATE TABLE t (id LONG, name TEXT)");
    db->execute("INSERT INTO t (id, name) VALUES (1, 'one')");
    db->close();

    // The engine keyed the file with the raw key it derived; the tool derives
    // its own from the password and the file's salt, so it reads the file only
    // when the two derivations agree.
    const ToolRun read = sqlcipher(path, "SELECT id, name FROM t;\n");
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "1|one\n") << read.err;

    const ToolRun wrong = [&] {
        QProcess p;
        p.start(QStandardPaths::findExecutable("sqlcipher"),
                {"-batch", "-bail", "-init", "/dev/null", QString::fromStdString(path)});
        p.write("PRAGMA key = 'Rovers';\nSELECT id FROM t;\n");
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return ToolRun{p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
    }();
    EXPECT_NE(wrong.exitCode, 0) << "another password must not read it";
}

}  // namespace
}  // namespace qor::database::engine
