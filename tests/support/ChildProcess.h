#pragma once
// Runs one of our programs as a user would, in a process of its own, and
// gives back what it said and how it ended.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>

namespace qor::test {

struct ChildOutcome {
    int exitCode = -1;   // -1: it crashed or was killed
    std::string output;          // standard output, then standard error
    std::string standardOutput;  // standard output alone
    std::string errors;          // standard error alone
};

// A child that has not ended after timeoutMs is killed; output then starts with "timed out".
inline ChildOutcome runChild(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                             int timeoutMs = 90000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ChildOutcome r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.output = "timed out\n";
    }
    r.standardOutput = p.readAllStandardOutput().toStdString();
    r.errors = p.readAllStandardError().toStdString();
    r.output += r.standardOutput + r.errors;
    if (p.exitStatus() == QProcess::NormalExit) r.exitCode = p.exitCode();
    return r;
}

}  // namespace qor::test
