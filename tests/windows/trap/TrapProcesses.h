#pragma once
// Traps and senders in programs of their own, and a user other than the one the
// tests run as, for the cases that only several programs or users show.
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace qor::test {

// A program with one trap window (peer/TrapPeer.cpp), started listening.
class TrapPeerProcess {
public:
    explicit TrapPeerProcess(const std::string& caption = "QORMessageTrap") {
        process_.setProgram(QStringLiteral(QOR_TRAP_PEER_PATH));
        process_.setArguments({QString::fromStdString(caption)});
        process_.start();
        while (lines_.empty() && process_.waitForReadyRead(20000)) read();
    }
    ~TrapPeerProcess() {
        if (process_.state() != QProcess::NotRunning) kill();
    }
    TrapPeerProcess(const TrapPeerProcess&) = delete;
    TrapPeerProcess& operator=(const TrapPeerProcess&) = delete;

    // "listening", or "deaf <why>".
    std::string state() const { return lines_.empty() ? std::string() : lines_.front(); }
    // The texts it raised since the last call. A text is printed before its
    // sender is answered, so after an answered send it is already in the pipe.
    std::vector<std::string> takeReceived() {
        while (process_.waitForReadyRead(0)) {
        }
        read();
        std::vector<std::string> texts;
        for (std::size_t i = taken_; i < lines_.size(); ++i)
            if (lines_[i].rfind("received ", 0) == 0) texts.push_back(lines_[i].substr(9));
        taken_ = lines_.size();
        return texts;
    }
    // Unloads its window and ends, as a program closing does.
    void end() {
        process_.closeWriteChannel();
        process_.waitForFinished(20000);
    }
    // Ends at once, leaving its socket behind, as a program that crashed does.
    void kill() {
        process_.kill();
        process_.waitForFinished(20000);
    }

private:
    void read() {
        buffer_ += process_.readAllStandardOutput().toStdString();
        std::size_t end;
        while ((end = buffer_.find('\n')) != std::string::npos) {
            lines_.push_back(buffer_.substr(0, end));
            buffer_.erase(0, end + 1);
        }
    }

    QProcess process_;
    std::string buffer_;
    std::vector<std::string> lines_;
    std::size_t taken_ = 1;  // the state line
};

struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// A user of its own for these tests, made on first use (which needs root) and
// left in place for the next run.
inline std::optional<OtherUser> otherUser() {
    static const char* kName = "qor-trap-test";
    const auto find = []() -> std::optional<OtherUser> {
        if (const passwd* pw = ::getpwnam(kName)) return OtherUser{pw->pw_uid, pw->pw_gid};
        return std::nullopt;
    };
    if (::geteuid() != 0) return std::nullopt;
    if (auto user = find()) return user;
    // Another run may make it at the same moment; either way it is there afterwards.
    QProcess::execute("useradd", {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kName});
    return find();
}

// Runs a command as that user; its exit status.
inline int runAs(const OtherUser& user, const QStringList& command) {
    QStringList arguments = {QString("--reuid=%1").arg(user.uid), QString("--regid=%1").arg(user.gid),
                             "--clear-groups", "--"};
    arguments += command;
    return QProcess::execute("setpriv", arguments);
}

}  // namespace qor::test
