// Several programs with trap windows of the same caption, and many senders at
// once: which window a notice reaches, what is left of programs that died, and
// a flood from many sending programs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "TrapProcesses.h"
#include "TrapTestSupport.h"

namespace qor::test {
namespace {

std::uint64_t numberOf(const std::string& socketPath) {
    return std::stoull(socketPath.substr(socketPath.rfind('/') + 1));
}

// A scenario is a line of steps: "+A" starts trap A, "-A" ends it, "!A" kills
// it, ">A" sends a notice that must reach A and no one else, ">-" one that must
// reach no one, "#2" checks that two sockets are left in the caption's folder.
struct Scenario {
    const char* name;
    const char* steps;
};

TEST(TrapProcesses, ANoticeAlwaysReachesTheNewestLiveTrap) {
    const Scenario scenarios[] = {
        {"the newest, then each earlier one as the later ones end", "+A +B +C >C -C >B -B >A -A >- #0"},
        {"the oldest and the middle ending change nothing", "+A +B +C -A >C -B >C -C >- #0"},
        {"a trap started after others ended is the newest", "+A +B -B +C >C -C >A +B >B -A >B"},
        {"killed traps are passed over and their sockets removed", "+A +B +C #3 !C >B #2 !A >B #2 !B >- #0"},
        {"a trap starting among dead ones clears them away", "+A +B +C !B !C !A +B #1 >B -B #0"},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        TrapEnvironment env;
        std::map<char, std::unique_ptr<TrapPeerProcess>> traps;
        std::map<char, std::uint64_t> numbers;
        std::istringstream steps(scenario.steps);
        std::string step;
        int sent = 0;
        while (steps >> step) {
            SCOPED_TRACE(step);
            const char op = step[0];
            const char who = step[1];
            if (op == '+') {
                traps[who] = std::make_unique<TrapPeerProcess>();
                ASSERT_EQ(traps[who]->state(), "listening");
                numbers[who] = numberOf(newestSocket());
            } else if (op == '-') {
                traps[who]->end();
                traps.erase(who);
            } else if (op == '!') {
                traps[who]->kill();
                traps.erase(who);
            } else if (op == '#') {
                EXPECT_EQ(socketsOf().size(), static_cast<std::size_t>(who - '0')) << socketsOf().join(' ').toStdString();
            } else {
                const std::string text = "notice " + std::to_string(++sent);
                const NotifyOutcome out = runNotify({"--timeout", "20", QString::fromStdString(text)});
                EXPECT_EQ(out.exitCode, who == '-' ? 1 : 0) << out.stderrText;
                for (auto& [name, trap] : traps)
                    EXPECT_EQ(trap->takeReceived(), name == who ? std::vector<std::string>{text}
                                                                : std::vector<std::string>{})
                        << "trap " << name;
                // The sender removed every dead socket it passed on the way.
                if (who != '-') {
                    for (const QString& socket : socketsOf())
                        EXPECT_LE(socket.toULongLong(), numbers[who]) << socket.toStdString();
                }
            }
        }
    }
}

// A socket bound and closed again: what a program that died leaves behind.
void leaveStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

TEST(TrapProcesses, OnlyTheUsersOwnSocketsThatRefuseConnectionsAreRemoved) {
    TrapEnvironment env;
    ASSERT_EQ(windows::trap::prepareRuntimeDirectory(), "");
    const std::string folder = windows::trap::captionFolderPath(windows::trap::kDefaultCaption);
    ASSERT_EQ(windows::trap::preparePrivateFolder(folder), "");
    leaveStaleSocket(folder + "/6");
    std::ofstream(folder + "/7") << "not a socket";
    leaveStaleSocket(folder + "/not-a-number");
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // Another user's socket, dead too: not this user's to remove.
        leaveStaleSocket(folder + "/8");
        ASSERT_EQ(::lchown((folder + "/8").c_str(), 65534, 65534), 0);
    }
    const QStringList others = asRoot ? QStringList{"7", "8", "not-a-number"} : QStringList{"7", "not-a-number"};

    const NotifyOutcome none = runNotify({"UPDATED"});
    EXPECT_EQ(none.exitCode, 1) << none.stderrText;
    EXPECT_EQ(socketsOf(), others);

    // A new trap numbers itself after everything there and reaches its senders.
    TrapPeerProcess trap;
    ASSERT_EQ(trap.state(), "listening");
    EXPECT_EQ(numberOf(newestSocket()), asRoot ? 9u : 8u);
    EXPECT_EQ(runNotify({"UPDATED"}).exitCode, 0);
    EXPECT_EQ(trap.takeReceived(), std::vector<std::string>{"UPDATED"});
    // A trap starting clears dead sockets away and keeps the live ones.
    leaveStaleSocket(folder + "/3");
    TrapPeerProcess second;
    QStringList both = others + (asRoot ? QStringList{"9", "10"} : QStringList{"8", "9"});
    both.sort();
    EXPECT_EQ(socketsOf(), both);
    trap.end();
    second.end();
    EXPECT_EQ(socketsOf(), others);
}

TEST(TrapProcesses, SixtyFourSendingProgramsOfTwoHundredNoticesEachAllArrive) {
    constexpr int kSenders = 64;
    constexpr int kNotices = 200;
    TrapEnvironment env;
    RecordingTrap t;
    std::vector<std::unique_ptr<QProcess>> senders;
    for (int s = 0; s < kSenders; ++s) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(QOR_TRAP_FLOOD_PATH),
                 {"QORMessageTrap", QString::number(kNotices), QString("s%1").arg(s)});
        senders.push_back(std::move(p));
    }
    const auto allDone = [&] {
        for (auto& p : senders)
            if (p->state() != QProcess::NotRunning) return false;
        return true;
    };
    ASSERT_TRUE(spinUntil(allDone, 110000));
    for (auto& p : senders) {
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    // Each sender's notices arrived, once each and in the order it sent them.
    ASSERT_EQ(t.received.size(), static_cast<std::size_t>(kSenders * kNotices));
    std::map<std::string, int> next;
    for (const std::string& text : t.received) {
        const auto dash = text.find('-');
        ASSERT_NE(dash, std::string::npos) << text;
        const std::string tag = text.substr(0, dash);
        EXPECT_EQ(std::stoi(text.substr(dash + 1)), next[tag]++) << text;
    }
    EXPECT_EQ(next.size(), static_cast<std::size_t>(kSenders));
}

}  // namespace
}  // namespace qor::test
