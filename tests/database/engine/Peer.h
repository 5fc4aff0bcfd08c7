#pragma once
// Runs engine_peer (peer/EnginePeer.cpp), a second process on a database file,
// and talks to it line by line (or runs it to its end through runChild).
// Define QOR_ENGINE_PEER as the program's path.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace qor::test {

class Peer {
public:
    // Starts the peer on file with its steps; busyTimeoutMs is its own wait for
    // locks (the setting, as a host would have it).
    Peer(const std::string& file, const std::vector<std::string>& steps, int busyTimeoutMs = 0) {
        QStringList args{QString::fromStdString(file)};
        for (const auto& s : steps) args << QString::fromStdString(s);
        process_.setProcessEnvironment(environment(busyTimeoutMs));
        process_.start(QStringLiteral(QOR_ENGINE_PEER), args);
        EXPECT_TRUE(process_.waitForStarted(10000)) << "engine_peer did not start";
    }
    ~Peer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(10000)) process_.kill();
            process_.waitForFinished(1000);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The next line it writes, without its newline; empty when it ends first.
    std::string line() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(20000)) break;
        }
        if (!process_.canReadLine()) return process_.readAllStandardOutput().toStdString();
        std::string l = process_.readLine().toStdString();
        if (!l.empty() && l.back() == '\n') l.pop_back();
        return l;
    }
    // Lets a "wait" step go on.
    void proceed() {
        process_.write("\n");
        process_.waitForBytesWritten(5000);
    }
    // Its exit status once it has ended.
    int finish() {
        process_.closeWriteChannel();
        EXPECT_TRUE(process_.waitForFinished(20000)) << "engine_peer did not end";
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    std::string errors() { return process_.readAllStandardError().toStdString(); }

    // Runs steps to their end; the exit status and what the peer wrote.
    static std::pair<int, std::string> run(const std::string& file, const std::vector<std::string>& steps,
                                           int busyTimeoutMs = 0) {
        QStringList args{QString::fromStdString(file)};
        for (const auto& s : steps) args << QString::fromStdString(s);
        const ChildOutcome r = runChild(QStringLiteral(QOR_ENGINE_PEER), args, environment(busyTimeoutMs), 20000);
        return {r.exitCode, r.output};
    }

private:
    static QProcessEnvironment environment(int busyTimeoutMs) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_DATABASE_BUSY_TIMEOUT_MS", QString::number(busyTimeoutMs));
        return env;
    }

    QProcess process_;
};

}  // namespace qor::test
