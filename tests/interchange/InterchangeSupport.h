#pragma once
// What the import and export tests share: files written from text, the real
// seasons, the tool as a second process and the Python checks.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

#include "support/Seasons.h"
#include "support/TempDir.h"

namespace qor::test::interchange {

inline void writeText(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

inline QByteArray fileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ProcessOutcome {
    int exitCode = -1;
    std::string out, err;
};

// Runs a program with its own runtime and registry folders under dir.
inline ProcessOutcome runProgram(const QString& program, const QStringList& args, const TempDir& dir) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_RUNTIME_DIR", QString::fromStdString(dir.file("run")));
    env.insert("QOR_REGISTRY_HKCU", QString::fromStdString(dir.file("hkcu.reg")));
    env.insert("QOR_REGISTRY_HKLM", QString::fromStdString(dir.file("hklm.reg")));
    env.insert("TZ", "UTC");
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    ProcessOutcome o;
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = p.readAllStandardOutput().toStdString();
    o.err = p.readAllStandardError().toStdString();
    return o;
}

inline ProcessOutcome runDbTool(const QStringList& args, const TempDir& dir) {
    return runProgram(QStringLiteral(QOR_DBTOOL_PATH), args, dir);
}

// Debian's own Python, where python3-icalendar is installed, whatever else is on PATH.
inline ProcessOutcome runPython(const char* script, const QStringList& args, const TempDir& dir) {
    QStringList all{QString::fromStdString(std::string(QOR_INTERCHANGE_TESTS) + "/" + script)};
    all << args;
    return runProgram(QStringLiteral("/usr/bin/python3"), all, dir);
}

}  // namespace qor::test::interchange
