#pragma once
// What the import and export tests share: files written from text, the real
// seasons, the tool as a second process and the Python checks.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

#include "automation/Date.h"
#include "automation/Variant.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/Seasons.h"
#include "support/TempDir.h"

namespace qor::test::interchange {

// A stored date as "2026-12-20 15:00:00", as the Python checks print instants.
inline std::string utcText(const automation::Variant& v) {
    const auto p = v.toDate().parts();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return buf;
}

// Runs a program with its own runtime and registry folders under dir.
inline ChildOutcome runProgram(const QString& program, const QStringList& args, const TempDir& dir) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_RUNTIME_DIR", QString::fromStdString(dir.file("run")));
    env.insert("QOR_REGISTRY_HKCU", QString::fromStdString(dir.file("hkcu.reg")));
    env.insert("QOR_REGISTRY_HKLM", QString::fromStdString(dir.file("hklm.reg")));
    env.insert("TZ", "UTC");
    env.insert("LC_ALL", "C.UTF-8");
    return runChild(program, args, env, 120000);
}

inline ChildOutcome runDbTool(const QStringList& args, const TempDir& dir) {
    return runProgram(QStringLiteral(QOR_DBTOOL_PATH), args, dir);
}

// Debian's own Python, where python3-icalendar is installed, whatever else is on PATH.
inline ChildOutcome runPython(const char* script, const QStringList& args, const TempDir& dir) {
    QStringList all{QString::fromStdString(std::string(QOR_INTERCHANGE_TESTS) + "/" + script)};
    all << args;
    return runProgram(QStringLiteral("/usr/bin/python3"), all, dir);
}

}  // namespace qor::test::interchange
