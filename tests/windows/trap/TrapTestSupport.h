#pragma once
// Shared pieces of the trap tests: a private runtime folder, a trap that records
// what it raised, the sender run as a second process while this thread keeps
// serving its event loop, and waiting on that loop for a condition.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/fake/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "windows/frmMessageTrap.h"
#include "windows/trap/TrapFolder.h"
#include "windows/trap/TrapSocket.h"

namespace qor::test {

inline std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Every trap test gets a runtime folder of its own inside a fresh temp folder,
// and the unexpected-error reports of its traps are recorded, not shown.
class TrapEnvironment {
public:
    TrapEnvironment() : folder_(withoutTrailingSlash(dir_.path()) + "/run"), env_("QOR_RUNTIME_DIR", folder_) {}
    const std::string& folder() const { return folder_; }
    std::string tempFile(const std::string& name) const { return dir_.file(name); }
    const std::vector<platform::MessageBoxRequest>& reports() const { return boxes_.requests(); }

private:
    TempDir dir_;
    std::string folder_;
    ScopedEnv env_;
    platform::fake::RecordingMessageBoxes boxes_;
    platform::ScopedServices services_{{.messageBoxes = &boxes_}};
};

struct RecordingTrap {
    explicit RecordingTrap(const std::string& caption = "QORMessageTrap") {
        trap.messageReceived.connect([this](std::string& text) { received.push_back(text); });
        trap.setCaption(caption);
    }
    windows::frmMessageTrap trap;
    std::vector<std::string> received;
};

// The socket of the newest trap of a caption (empty when there is none).
inline std::string newestSocket(const std::string& caption = windows::trap::kDefaultCaption) {
    const auto receivers = windows::trap::listReceivers(windows::trap::captionFolderPath(caption));
    return receivers.empty() ? std::string() : receivers.front().path;
}

// The names in a caption's folder, sorted.
inline QStringList socketsOf(const std::string& caption = windows::trap::kDefaultCaption) {
    QDir dir(QString::fromStdString(windows::trap::captionFolderPath(caption)));
    QStringList names = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

// Runs the event loop until done() holds or about 20 seconds passed; true when done.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    QTimer tick;  // wakes the wait below even when nothing else happens
    tick.start(5);
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

struct NotifyOutcome {
    int exitCode = -1;
    std::string stderrText;
};

class NotifyProcess {
public:
    explicit NotifyProcess(const QStringList& args) {
        process_.setProgram(QStringLiteral(QOR_NOTIFY_PATH));
        process_.setArguments(args);
        process_.start();
    }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Serves this thread's events while the sender runs, as a host's loop would.
    NotifyOutcome finish() {
        spinUntil([this] { return !running(); });
        NotifyOutcome o;
        o.exitCode = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
        o.stderrText = process_.readAllStandardError().toStdString();
        return o;
    }

private:
    QProcess process_;
};

inline NotifyOutcome runNotify(const QStringList& args) { return NotifyProcess(args).finish(); }

}  // namespace qor::test
