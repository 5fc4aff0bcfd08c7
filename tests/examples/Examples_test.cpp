// The example hosts under examples/, run as a user runs them: on a sample
// folder, in a process of their own without a display or XDG_RUNTIME_DIR.
// They are real hosts on the real clock, so the sample is written around
// today and the checks hold whatever day it is.
#include <gtest/gtest.h>

#include <QDate>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <string>

#include "Sample.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace qor::test {
namespace {

using Outcome = ChildOutcome;

class ExampleHosts : public ::testing::Test {
protected:
    Outcome run(const char* program, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_REGISTRY_HKCU", QString::fromStdString(dir.file("HKEY_CURRENT_USER.reg")));
        env.insert("QOR_REGISTRY_HKLM", QString::fromStdString(dir.file("HKEY_LOCAL_MACHINE.reg")));
        env.insert("QOR_RUNTIME_DIR", QString::fromStdString(dir.file("runtime")));
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) env.remove(name);
        return runChild(program, args, env);
    }

    TempDir dir;
};

// The lines between a heading and the next blank line.
QStringList section(const std::string& output, const QString& heading) {
    const QStringList lines = QString::fromStdString(output).split('\n');
    const qsizetype from = lines.indexOf(heading);
    if (from < 0) return {};
    QStringList out;
    for (qsizetype i = from + 1; i < lines.size() && !lines[i].isEmpty(); ++i) out << lines[i];
    return out;
}

TEST_F(ExampleHosts, ShowWhatTheControlsReportOnTheSample) {
    const std::string app = dir.file("sample");
    dbtool::sample::writeSampleFolder(app, QDate::currentDate());

    const Outcome c = run(QOR_C_HOST_EXE, {QString::fromStdString(app + "/")});
    ASSERT_EQ(c.exitCode, 0) << c.errors;
    EXPECT_EQ(c.errors, "") << "no warning, not even Qt's about its runtime folder";
    // The same calls through the C++ wrappers show the same, folder given without its separator.
    const Outcome cpp = run(QOR_CPP_HOST_EXE, {QString::fromStdString(app)});
    ASSERT_EQ(cpp.exitCode, 0) << cpp.errors;
    EXPECT_EQ(cpp.errors, "");
    EXPECT_EQ(cpp.standardOutput, c.standardOutput);

    // The selector's default selection, handed to the list: two full pages of
    // the team's fixtures, the second starting where the first ended.
    EXPECT_EQ(QString::fromStdString(c.standardOutput).split('\n').first(),
              QString("Selection: ") + dbtool::sample::kTeamName + ": all fixtures")
        << c.standardOutput;
    const QRegularExpression row(QString(R"(^ +(\d)  \d+ \w+ \d{4} \d\d:\d\d  .+ v .+  .+, .+  \[(home|away|neutral)\]$)"));
    const QStringList first = section(c.standardOutput, "Fixtures:");
    const QStringList next = section(c.standardOutput, "Next page:");
    ASSERT_EQ(first.size(), 8) << c.standardOutput;
    ASSERT_EQ(next.size(), 8) << c.standardOutput;
    for (int i = 0; i < 8; ++i) {
        for (const QString& line : {first[i], next[i]}) {
            const auto m = row.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            EXPECT_EQ(m.captured(1).toInt(), i + 1) << line.toStdString();
            EXPECT_TRUE(line.contains(dbtool::sample::kTeamName)) << line.toStdString();
        }
    }
    EXPECT_NE(first[0].mid(3), next[0].mid(3));

    const QStringList countdown = QString::fromStdString(c.standardOutput).split('\n').filter("Countdown: ");
    ASSERT_EQ(countdown.size(), 1) << c.standardOutput;
    EXPECT_TRUE(countdown[0].contains(dbtool::sample::kTeamName)) << c.standardOutput;
}

TEST_F(ExampleHosts, AnswerHelpAndRefuseWrongCommandLines) {
    struct Case {
        QStringList args;
        int exitCode;
        bool toStdout;
    };
    const Case cases[] = {
        {{"--help"}, 0, true},
        {{}, 2, false},
        {{"a", "b"}, 2, false},
        {{"--bogus"}, 2, false},
        {{QString::fromStdString(dir.file("no-such-folder"))}, 1, false},
    };
    for (const char* host : {QOR_C_HOST_EXE, QOR_CPP_HOST_EXE}) {
        for (const Case& k : cases) {
            const Outcome r = run(host, k.args);
            const std::string what = std::string(host) + " " + k.args.join(' ').toStdString();
            EXPECT_EQ(r.exitCode, k.exitCode) << what;
            const std::string& said = k.toStdout ? r.standardOutput : r.errors;
            EXPECT_FALSE(said.empty()) << what;
            EXPECT_EQ((k.toStdout ? r.errors : r.standardOutput), "") << what;
            if (!k.toStdout) {
                EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << what << ": " << said;
            }
        }
    }
}

}  // namespace
}  // namespace qor::test
