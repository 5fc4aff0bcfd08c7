// Every tool as a user meets it on a terminal: --help on standard output with
// status 0 and no display needed, --version, a wrong command line in one line
// on standard error with status 2, and JSON that a strict reader takes
// whatever bytes the data hold.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <sstream>

#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace qor::test {
namespace {

struct Tool {
    const char* name;
    const char* path;
};
// The order matters: the tests below pick a tool by its index, such as kTools[0] for qor-db, so a
// new tool belongs at the end.
const Tool kTools[] = {
    {"qor-db", QOR_DB_EXE},         {"qor-host", QOR_HOST_EXE},         {"qor-notify", QOR_NOTIFY_EXE},
    {"qor-regsvr", QOR_REGSVR_EXE}, {"qorfixtures-demo", QOR_DEMO_EXE},
};

// A run of its own: runtime, registry and temporary folders, and no display.
class ToolsTest : public ::testing::Test {
protected:
    ToolsTest() {
        QDir().mkpath(QString::fromStdString(dir_.file("runtime")));
        // Owner only, as 0700. The execute bit is what lets the owner reach files inside a folder,
        // so it cannot be left out.
        QFile::setPermissions(QString::fromStdString(dir_.file("runtime")), QFileDevice::ReadOwner |
                                                                               QFileDevice::WriteOwner |
                                                                               QFileDevice::ExeOwner);
        env_.insert("QOR_RUNTIME_DIR", QString::fromStdString(dir_.file("runtime")));
        env_.insert("QOR_REGISTRY_HKCU", QString::fromStdString(dir_.file("HKEY_CURRENT_USER.reg")));
        env_.insert("QOR_REGISTRY_HKLM", QString::fromStdString(dir_.file("HKEY_LOCAL_MACHINE.reg")));
        env_.insert("TMPDIR", QString::fromStdString(dir_.path()));
        // env_ starts as a copy of the environment the tests run in, so a desktop session would
        // hand its display down. QT_QPA_PLATFORM has to go as well: with "offscreen" the demo's
        // display check passes, and the cases that expect status 3 would fail.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) env_.remove(name);
    }
    // Runs a tool to its end and collects status and both outputs. Without input it leaves the
    // work to runChild; with input it drives a QProcess itself, because the text has to be written
    // and the channel closed.
    ChildOutcome run(const char* program, const QStringList& args, const QByteArray& input = {}) const {
        if (input.isEmpty()) return runChild(program, args, env_);
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(program, args);
        p.write(input);
        // The tool sees the end of its input only once this channel is closed; a tool that reads
        // to the end would otherwise wait until the timeout.
        p.closeWriteChannel();
        ChildOutcome r;
        // A tool still running after a minute is killed. The second wait then collects its end, so
        // that the output and the exit status read below are final.
        if (!p.waitForFinished(60000)) p.kill();
        p.waitForFinished();
        r.standardOutput = p.readAllStandardOutput().toStdString();
        r.errors = p.readAllStandardError().toStdString();
        // After a crash or a kill exitCode() means nothing, so the outcome keeps the value it was
        // created with.
        if (p.exitStatus() == QProcess::NormalExit) r.exitCode = p.exitCode();
        return r;
    }
    // Counts line ends, not lines: "abc" gives 0 and "abc\n" gives 1. Expecting 1 therefore also
    // demands that the message ends its line.
    static std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

    TempDir dir_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
};

// The commands qor-db lists in its own help.
std::vector<std::string> dbCommands(const std::string& help) {
    std::vector<std::string> names;
    std::istringstream in(help);
    bool inCommands = false;
    for (std::string line; std::getline(in, line);) {
        // Names are taken only between the "Commands:" heading and the next empty line. A command
        // stands after exactly two blanks; a line indented further is the continuation of a
        // description and is passed over.
        if (line == "Commands:") {
            inCommands = true;
        } else if (inCommands && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
            // For "  sql FILE" the next blank is at 5, so 5 - 2 = 3 characters from position 2
            // give "sql". With no blank after the name the count is huge, and substr stops at the
            // line's end.
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else if (inCommands && line.empty()) {
            break;
        }
    }
    return names;
}

TEST_F(ToolsTest, EveryToolAnswersHelpOnStandardOutputWithoutADisplay) {
    std::vector<std::pair<Tool, QStringList>> cases;
    for (const auto& tool : kTools) {
        cases.push_back({tool, {"--help"}});
        cases.push_back({tool, {"-h"}});
    }
    const auto dbHelp = run(QOR_DB_EXE, {"--help"});
    const auto commands = dbCommands(dbHelp.standardOutput);
    // Guards the parsing of the help: if its layout changed and no names were found, the loop
    // below would pass without having asked a single command for its help.
    EXPECT_GE(commands.size(), 11u) << dbHelp.standardOutput;
    for (const auto& c : commands) cases.push_back({kTools[0], {QString::fromStdString(c), "--help"}});

    for (const auto& [tool, args] : cases) {
        const std::string what = std::string(tool.name) + " " + args.join(' ').toStdString();
        const auto r = run(tool.path, args);
        EXPECT_EQ(r.exitCode, 0) << what << ": " << r.errors;
        // With more than one argument the first is a command of qor-db and belongs in the usage
        // line: {"sql", "--help"} expects "Usage: qor-db sql", {"--help"} alone just "Usage:
        // qor-db".
        const std::string usage = "Usage: " + std::string(tool.name) + (args.size() > 1 ? " " + args[0].toStdString() : "");
        // rfind with position 0 looks at the start of the text only, so this means "begins with".
        EXPECT_EQ(r.standardOutput.rfind(usage, 0), 0u) << what << ":\n" << r.standardOutput;
        EXPECT_NE(r.standardOutput.find("--version"), std::string::npos) << what;
        EXPECT_EQ(r.errors, "") << what;
    }
}

TEST_F(ToolsTest, EveryToolGivesItsVersion) {
    for (const auto& tool : kTools) {
        const auto r = run(tool.path, {"--version"});
        EXPECT_EQ(r.exitCode, 0) << tool.name;
        EXPECT_EQ(r.standardOutput, std::string(tool.name) + " " + QOR_TOOLS_VERSION + "\n");
        EXPECT_EQ(r.errors, "") << tool.name;
    }
}

TEST_F(ToolsTest, AWrongCommandLineIsOneLineOnStandardErrorWithStatusTwo) {
    // Each reason is the beginning of the expected line, so a tool may add to it on the same line.
    // Errors inside a command of qor-db name the command too, as in "qor-db sql:".
    const struct {
        Tool tool;
        QStringList args;
        std::string reason;
    } cases[] = {
        {kTools[0], {"--no-such-option"}, "qor-db: Unknown option 'no-such-option'"},
        {kTools[0], {}, "qor-db: no command given"},
        {kTools[0], {"frobnicate"}, "qor-db: Unknown command 'frobnicate'"},
        {kTools[0], {"sql", "--no-such-option"}, "qor-db sql: Unknown option 'no-such-option'"},
        {kTools[0], {"tables"}, "qor-db tables: too few arguments"},
        {kTools[0], {"sample", "a", "b"}, "qor-db sample: too many arguments"},
        {kTools[1], {"--no-such-option"}, "qor-host: Unknown option 'no-such-option'"},
        {kTools[1], {"--app"}, "qor-host: Missing value after '--app'"},
        {kTools[1], {}, "qor-host: --app is required"},
        {kTools[2], {"--no-such-option", "UPDATED"}, "qor-notify: Unknown option 'no-such-option'"},
        {kTools[2], {}, "qor-notify: no TEXT given"},
        {kTools[3], {"--no-such-option"}, "qor-regsvr: Unknown option 'no-such-option'"},
        {kTools[3], {"/u"}, "qor-regsvr: no LIBRARY given"},
        {kTools[4], {"--no-such-option"}, "qorfixtures-demo: Unknown option 'no-such-option'"},
        {kTools[4], {}, "qorfixtures-demo: --app DIR is required"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.tool.name) + " " + c.args.join(' ').toStdString();
        const auto r = run(c.tool.path, c.args);
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_EQ(lines(r.errors), 1u) << what << ": " << r.errors;
        EXPECT_EQ(r.errors.rfind(c.reason, 0), 0u) << what << ": " << r.errors;
        // The host also tells a script reading its output, in its one JSON error line.
        EXPECT_EQ(lines(r.standardOutput), c.tool.path == std::string(QOR_HOST_EXE) ? 1u : 0u) << what << ": " << r.standardOutput;
    }
}

TEST_F(ToolsTest, TheDemoChecksItsFolderAndTheDisplayBeforeQtStarts) {
    const std::string app = dir_.file("app/");
    ASSERT_EQ(run(QOR_DB_EXE, {"sample", QString::fromStdString(app), "--today", "2026-12-20"}).exitCode, 0);
    // Status 1 stands for the folder and 3 for the display, apart from the 2 of a wrong command
    // line. The first case has no display either and still expects the folder's message, which
    // fixes the order of the two checks.
    const struct {
        const char* what;
        std::string folder;
        std::optional<QString> display;
        int status;
        std::string message;
    } cases[] = {
        {"a folder that is none", dir_.file("none/"), std::nullopt, 1,
         "qorfixtures-demo: there is no folder " + dir_.file("none/") + "; `qor-db sample " + dir_.file("none/") +
             "` writes a sample application folder there\n"},
        {"no display", app, std::nullopt, 3,
         "qorfixtures-demo: no display: DISPLAY is not set; qor-host --app " + app + " runs the controls without one\n"},
        {"a display that cannot be opened", app, ":987", 3,
         "qorfixtures-demo: cannot open the display :987; qor-host --app " + app + " runs the controls without one\n"},
    };
    for (const auto& c : cases) {
        // A copy for each case, so that the DISPLAY of one does not reach the next.
        QProcessEnvironment env = env_;
        if (c.display) env.insert("DISPLAY", *c.display);
        const auto r = runChild(QOR_DEMO_EXE, {"--app", QString::fromStdString(c.folder)}, env);
        EXPECT_EQ(r.exitCode, c.status) << c.what << ": " << r.errors;
        // The whole text is compared, so any further line on standard error, such as one from Qt
        // about its platform, fails the test.
        EXPECT_EQ(r.errors, c.message) << c.what;
        EXPECT_EQ(r.standardOutput, "") << c.what;
    }
}

// The same broken text through both tools: each line a strict reader takes,
// the bytes that are not UTF-8 replaced alike, dates in the one form.
TEST_F(ToolsTest, BothJsonWritersGiveTheSameStrictJsonForBrokenText) {
    const std::string app = dir_.file("app/");
    QDir().mkpath(QString::fromStdString(app));
    // A lone E9, the overlong pair C0 AF and the cut-off E2 82 are not UTF-8; C2 B6 is. Every
    // escape is followed by a blank or another escape, because a hex escape swallows all hex
    // digits after it.
    const std::string broken = "caf\xE9 \xC0\xAF del\x7F ctl\x01 tab\t \xE2\x82 ok \xC2\xB6";
    {
        auto db = database::engine::createDatabase(app + "t.qor", database::databasePassword());
        db->execute("CREATE TABLE t (id LONG, name TEXT, [na\xFFme] TEXT, d DATETIME, x DOUBLE, b BIT)");
        db->execute("INSERT INTO t (id, name, [na\xFFme], d, x, b) VALUES (1, '" + broken + "', 'k', #12/20/2026 14:30#, 2.5, -1)");
        // 1e999 is beyond the largest double and JSON has no number for infinity, so x is expected
        // as null, like the two NULL texts. The date without a time is expected with T00:00:00.
        db->execute("INSERT INTO t (id, name, [na\xFFme], d, x, b) VALUES (2, NULL, NULL, #12/21/2026#, 1e999, 0)");
        // Closed before the tools, which are processes of their own, open the same file.
        db->close();
    }
    // Feeds a tool's output to the reader script and returns the lines the script prints, so the
    // comparisons below see its output and not the tool's own bytes. The checks inside are EXPECT
    // because an ASSERT cannot be used where a value is returned; the sizes are asserted by the
    // caller before it indexes.
    const auto strict = [&](const std::string& output) {
        QProcess p;
        p.start("/usr/bin/python3", {QOR_STRICT_JSON});
        p.write(QByteArray::fromStdString(output));
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        std::vector<std::string> out;
        std::istringstream in(p.readAllStandardOutput().toStdString());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };

    const auto db = run(QOR_DB_EXE, {"sql", QString::fromStdString(app + "t.qor"), "SELECT * FROM t ORDER BY id", "--json"});
    ASSERT_EQ(db.exitCode, 0) << db.errors;
    const auto dbRows = strict(db.standardOutput);
    ASSERT_EQ(dbRows.size(), 2u) << db.standardOutput;
    EXPECT_EQ(dbRows[0],
              "{\"id\": 1, \"name\": \"caf\\ufffd \\ufffd\\ufffd del\\u007f ctl\\u0001 tab\\t \\ufffd ok \\u00b6\", "
              "\"na\\ufffdme\": \"k\", \"d\": \"2026-12-20T14:30:00\", \"x\": 2.5, \"b\": true}");
    EXPECT_EQ(dbRows[1], "{\"id\": 2, \"name\": null, \"na\\ufffdme\": null, \"d\": \"2026-12-21T00:00:00\", \"x\": null, \"b\": false}");

    const auto host = run(QOR_HOST_EXE, {"--app", QString::fromStdString(app)},
                          QByteArray::fromStdString("db.start t.qor\ndb.sql SELECT * FROM t ORDER BY id\n" + broken + "\n"));
    // Status 0 although the last line of the input is no command: an unknown command is answered
    // with an error line and does not fail the run.
    ASSERT_EQ(host.exitCode, 0) << host.errors;
    const auto hostLines = strict(host.standardOutput);
    // Three input lines give five output lines: the rows are at 1 and 2 and the error at 4.
    ASSERT_EQ(hostLines.size(), 5u) << host.standardOutput;
    EXPECT_EQ(hostLines[1], "{\"row\": " + dbRows[0] + "}");
    EXPECT_EQ(hostLines[2], "{\"row\": " + dbRows[1] + "}");
    // A command the host does not know, named in its error line as it came.
    const auto error = QJsonDocument::fromJson(QByteArray::fromStdString(hostLines[4])).object()["error"].toObject();
    // The command's name ends at the first blank, so only "caf\xE9" is named. EF BF BD is the
    // replacement character in UTF-8.
    EXPECT_EQ(error["command"].toString(), QString::fromUtf8("caf\xEF\xBF\xBD"));
}

}  // namespace
}  // namespace qor::test
