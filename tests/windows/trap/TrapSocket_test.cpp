// Where the trap's sockets live and who may talk to them.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <cstring>

#include "TrapProcesses.h"
#include "TrapTestSupport.h"
#include "windows/trap/TrapSocket.h"

namespace qor::test {
namespace {

using namespace windows::trap;

// Checks the socket side of the trap against a real file system and real processes: which runtime
// folder is picked and when it is refused, how a caption becomes a name inside it, how header and
// result are laid out in bytes, and whose connection is heard. Tests that need a folder build a
// TrapEnvironment first, because it points QOR_RUNTIME_DIR at a temp folder and records error
// reports; a RecordingTrap made after it starts listening there once its caption is set. Senders
// run as separate processes while this thread serves its event loop. Tests that need a second user
// skip themselves without root.
TEST(TrapRuntimeFolder, ChosenFromTheEnvironmentInOrder) {
    ScopedEnv own("QOR_RUNTIME_DIR", "/somewhere/own");
    ScopedEnv xdg("XDG_RUNTIME_DIR", "/run/user/1234");
    EXPECT_EQ(runtimeDirectory(), "/somewhere/own");
    {
        ScopedEnv unset("QOR_RUNTIME_DIR", "");
        EXPECT_EQ(runtimeDirectory(), "/run/user/1234/qor");
        // The last choice carries the effective user id, so users sharing /tmp get different
        // folders: user 1000 gets /tmp/qor-1000.
        ScopedEnv noXdg("XDG_RUNTIME_DIR", "");
        EXPECT_EQ(runtimeDirectory(), "/tmp/qor-" + std::to_string(::geteuid()));
    }
}

TEST(TrapRuntimeFolder, IsCreatedPrivateAndAnOpenOneOfOursIsTightened) {
    TrapEnvironment env;
    ASSERT_EQ(prepareRuntimeDirectory(), "");
    struct stat st {};
    // lstat does not follow links, so the mode read is that of the entry itself.
    ASSERT_EQ(::lstat(env.folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::chmod(env.folder().c_str(), 0777), 0);
    // The second call meets a folder that already exists: it must accept it and also take the
    // extra permissions away again.
    ASSERT_EQ(prepareRuntimeDirectory(), "");
    ASSERT_EQ(::lstat(env.folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TrapRuntimeFolder, ALinkOrAFileIsRefusedAndTheTrapThenListensNowhere) {
    TrapEnvironment env;
    const std::string elsewhere = env.tempFile("elsewhere");
    // The link's target is a private folder of our own, so only the link itself can be the reason
    // for the refusal.
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), env.folder().c_str()), 0);
    EXPECT_NE(prepareRuntimeDirectory(), "");
    RecordingTrap t;
    EXPECT_NE(t.trap.listenError(), "");
    // The direct call above only returns its error; the single report comes from the trap that
    // tried to listen.
    EXPECT_EQ(env.reports().size(), 1u);
    // A caption folder made through the link would show up here.
    EXPECT_TRUE(QDir(QString::fromStdString(elsewhere)).isEmpty());
    // Still a window inside the process.
    t.trap.deliver(0, "UPDATED");
    EXPECT_EQ(t.received, (std::vector<std::string>{"UPDATED"}));

    // unlink removes the link and not its target, which frees the same path for a plain file.
    ASSERT_EQ(::unlink(env.folder().c_str()), 0);
    FILE* f = std::fopen(env.folder().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_NE(prepareRuntimeDirectory(), "");
}

TEST(TrapRuntimeFolder, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the right to give a folder away";
    TrapEnvironment env;
    ASSERT_EQ(::mkdir(env.folder().c_str(), 0700), 0);
    // The mode stays 0700, so the owner is the one thing wrong with the folder.
    ASSERT_EQ(::chown(env.folder().c_str(), 65534, 65534), 0);
    EXPECT_NE(prepareRuntimeDirectory().find("another user"), std::string::npos);
}

// When XDG_RUNTIME_DIR is unset the folder is /tmp/qor-<uid>, which another
// user may make first; here in a folder as open as /tmp.
TEST(TrapRuntimeFolder, AFolderAnotherUserMadeIsReportedOnceAndNothingGoesInIt) {
    const auto other = otherUser();
    if (!other) GTEST_SKIP() << "needs root to make a user of its own";
    TrapEnvironment env;
    // Mode 0711 lets the other user pass through to the shared folder below without listing what
    // is here.
    ASSERT_EQ(::chmod(env.tempFile("").c_str(), 0711), 0);
    const std::string shared = env.tempFile("tmp");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // The umask cuts the mode given to mkdir, so chmod sets it in full. The sticky bit stops users
    // from removing each other's entries, as in /tmp.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string planted = shared + "/qor-" + std::to_string(::geteuid());
    ScopedEnv runtime("QOR_RUNTIME_DIR", planted);

    // Each mode is used as trace text, as the argument of mkdir and, read in base 8, as the
    // expected permissions. Even 777, where we could write, must be refused.
    for (const char* mode : {"700", "755", "777"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(runAs(*other, {"mkdir", "-m", mode, QString::fromStdString(planted)}), 0);
        // The environment outlives the rounds and its reports add up, so each round counts from
        // here.
        const std::size_t before = env.reports().size();
        {
            // The inner block ends the trap before the folder is inspected and removed.
            RecordingTrap t;
            EXPECT_NE(t.trap.listenError().find("belongs to another user"), std::string::npos) << t.trap.listenError();
            ASSERT_EQ(env.reports().size(), before + 1);
            const platform::MessageBoxRequest& report = env.reports().back();
            EXPECT_EQ(report.title, "Unexpected Error 75, listen QORMessageTrap");
            EXPECT_EQ(report.text, "Other programs cannot send notices to \"QORMessageTrap\": the folder " + planted +
                                       " belongs to another user. Set QOR_RUNTIME_DIR to a folder of your own.");
            EXPECT_EQ(report.icon, platform::MessageBoxIcon::Critical);
            EXPECT_EQ(report.buttons, platform::MessageBoxButtons::Ok);
            // Once for the window, not again when it is renamed.
            t.trap.setCaption("Renamed");
            EXPECT_EQ(env.reports().size(), before + 1);
            // Still a window inside the process.
            t.trap.deliver(0, "UPDATED");
            EXPECT_EQ(t.received, (std::vector<std::string>{"UPDATED"}));
            // Senders do not go in either.
            const NotifyOutcome out = runNotify({"--caption", "Renamed", "UPDATED"});
            EXPECT_EQ(out.exitCode, 1);
            EXPECT_NE(out.stderrText.find("belongs to another user"), std::string::npos) << out.stderrText;
        }
        struct stat st {};
        ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, other->uid);
        // Unlike an open folder of our own, this one must not be tightened: owner and mode stay as
        // the other user left them.
        EXPECT_EQ(st.st_mode & 0777, std::stoul(mode, nullptr, 8));
        EXPECT_TRUE(QDir(QString::fromStdString(planted)).isEmpty());
        // rmdir succeeds only on an empty folder, so it also rules out entries that QDir leaves
        // out by default, such as sockets. It frees the path for the next round's mkdir.
        ASSERT_EQ(::rmdir(planted.c_str()), 0);
    }
}

TEST(TrapSocketNames, NoCaptionNamesAPathOutsideTheFolder) {
    const std::string captions[] = {"QORMessageTrap", "../../etc/passwd", "/abs", "..", ".", "", "a b%c",
                                    "Caf\xC3\xA9", std::string(200, '/')};
    std::vector<std::string> names;
    for (const std::string& c : captions) {
        const std::string name = captionFolderName(c);
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
        // The limit holds for the 200 slashes too, which would take 600 characters if each were
        // written as %2F.
        EXPECT_LE(name.size(), 80u);
        names.push_back(name);
    }
    // These two go by position, so they must come before the sort changes the order.
    EXPECT_EQ(names[0], "trap-QORMessageTrap");
    EXPECT_EQ(names[1], "trap-%2E%2E%2F%2E%2E%2Fetc%2Fpasswd");
    // Different captions, different names: a sender reaches only the window it named.
    std::sort(names.begin(), names.end());
    // adjacent_find compares neighbours only, which finds every duplicate just because the names
    // are sorted.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    // Both captions are longer than a name may be and differ only in length, so plain cutting
    // would give them the same name.
    EXPECT_NE(captionFolderName(std::string(100, 'a')), captionFolderName(std::string(101, 'a')));
}

TEST(TrapSocketNames, ACaptionWithSeparatorsListensInsideTheFolder) {
    TrapEnvironment env;
    RecordingTrap t("../escape");
    ASSERT_EQ(t.trap.listenError(), "");
    // QDir::System makes the listing include sockets, so a socket placed directly in the runtime
    // folder would fail the comparison.
    EXPECT_EQ(QDir(QString::fromStdString(env.folder())).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"trap-%2E%2E%2Fescape"});
    EXPECT_EQ(socketsOf("../escape"), QStringList{"1"});
    EXPECT_EQ(runNotify({"--caption", "../escape", "x"}).exitCode, 0);
    EXPECT_EQ(t.received, (std::vector<std::string>{"x"}));
}

TEST(TrapWire, HeaderAndResultAreLittleEndian) {
    std::uint8_t head[kHeaderSize];
    // The bytes within each value differ, so a wrong order shows: 0x01020304 must come out as 4,
    // 3, 2, 1.
    encodeHeader({0x01020304u, 0xA0B0C0D0u, 0}, head);
    const std::uint8_t expected[kHeaderSize] = {4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(head, expected, kHeaderSize), 0);
    EXPECT_EQ(decodeHeader(head).cbData, 0xA0B0C0D0u);
    std::uint8_t result[kResultSize];
    // -2 is 0xFFFFFFFE in 32 bits, so the low byte FE comes first and decoding has to bring the
    // sign back.
    encodeResult(-2, result);
    EXPECT_EQ(result[0], 0xFE);
    EXPECT_EQ(result[3], 0xFF);
    EXPECT_EQ(decodeResult(result), -2);
}

TEST(TrapPeers, OnlyTheSameUserIsAPeer) {
    int pair[2];
    // Both ends belong to this process, so the peer's user is our own effective one.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(peerIsUser(pair[0], ::geteuid()));
    EXPECT_FALSE(peerIsUser(pair[0], ::geteuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    // With no valid descriptor the peer's user cannot be learned, and that counts as a refusal.
    EXPECT_FALSE(peerIsUser(-1, ::geteuid()));
}

// A child that connects as another user but may still reach the file (its file
// system identity stays ours), sends a block and reports whether it got an answer.
int sendAsOtherUser(const std::string& path, uid_t uid) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The peer's user is taken from the effective id. Changing that id also moves the file
        // system id, so setfsuid has to come afterwards.
        if (::setresuid(0, uid, 0) != 0) ::_exit(10);
        ::setfsuid(0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(11);
        // Twelve header bytes, with 8 as the little-endian cbData in the second field, then the 8
        // bytes of "UPDATED" and its zero.
        std::uint8_t block[kHeaderSize + 8] = {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 'U', 'P', 'D', 'A', 'T', 'E', 'D', 0};
        // The trap may already have closed the connection; that counts as no answer. MSG_NOSIGNAL
        // turns it into an error instead of a signal that would kill the child.
        if (::send(fd, block, sizeof block, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof block)) ::_exit(0);
        std::uint8_t answer[kResultSize];
        ::_exit(::recv(fd, answer, sizeof answer, MSG_WAITALL) == static_cast<ssize_t>(sizeof answer) ? 1 : 0);
    }
    int status = 0;
    // The trap lives on this thread, so a blocking waitpid would keep it from serving the child.
    // WNOHANG polls between rounds of the event loop.
    spinUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TrapPeers, AnotherUsersConnectionIsClosedUnheard) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the right to connect as another user";
    TrapEnvironment env;
    RecordingTrap t;
    const std::string path = newestSocket();
    // 0 means connected but not answered; 10 or 11 would mean that the child failed before it
    // could send.
    EXPECT_EQ(sendAsOtherUser(path, 65534), 0);
    EXPECT_TRUE(t.received.empty());
    // The same child as ourselves is heard: the refusal was the user's.
    EXPECT_EQ(sendAsOtherUser(path, ::geteuid()), 1);
    EXPECT_EQ(t.received, (std::vector<std::string>{"UPDATED"}));
}

}  // namespace
}  // namespace qor::test
