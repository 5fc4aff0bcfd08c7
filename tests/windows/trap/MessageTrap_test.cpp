// The trap end to end: the real sender in a second process, the trap on this
// thread's event loop.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <optional>
#include <cstring>
#include <thread>

#include "TrapTestSupport.h"
#include "windows/MessageTrap.h"
#include "windows/Services.h"
#include "windows/trap/TrapListener.h"
#include "windows/trap/TrapSender.h"
#include "windows/trap/TrapSocket.h"

namespace qor::test {
namespace {

using windows::trap::SendStatus;

// fromStdString reads its input as UTF-8, so the accented cases reach the sender as real
// characters. An empty string stays in the list as an argument of its own: args({""}) gives the
// sender an empty TEXT, args({}) gives it none, and the tests expect different exit statuses for
// the two.
QStringList args(std::initializer_list<std::string> items) {
    QStringList list;
    for (const auto& s : items) list << QString::fromStdString(s);
    return list;
}

// The expected list is compared with everything the trap recorded, so an empty one means that the
// block must raise nothing at all, not that it raises an empty text.
struct BlockCase {
    const char* name;
    QStringList arguments;
    std::vector<std::string> expected;
};

// Every block is answered with exit status 0, also those that raise nothing. The text ends at the
// first zero byte or at the end of the block, whichever comes first: 61 62 00 63 64 arrives as
// "ab", while the seven bytes 55 50 44 41 54 45 44 have no zero and still arrive as "UPDATED".
TEST(MessageTrapEndToEnd, BlocksArriveAsTheTextBeforeTheFirstZeroByte) {
    // 253 + 1 = 254 characters, one below the 255 that the oversized case is cut to. The differing
    // last letter shows if the final byte is lost or replaced.
    const std::string text254 = std::string(253, 'x') + "y";
    std::string hex300;
    // Two hex digits make one byte, so this is a block of 300 times 'a', of which 255 may arrive.
    for (int i = 0; i < 300; ++i) hex300 += "61";
    // In the code page case 80, E9, FF and 9F become the euro sign, e acute, y diaeresis and
    // capital Y diaeresis. Windows-1252 assigns no character to 81, which must come through as
    // U+0081 instead of being dropped. The expected strings are UTF-8.
    const BlockCase cases[] = {
        {"terminated, cbData 8", args({"UPDATED"}), {"UPDATED"}},
        {"cbData 7, no terminator", args({"--bytes-hex", "55504441544544"}), {"UPDATED"}},
        {"zero byte inside", args({"--bytes-hex", "6162006364"}), {"ab"}},
        {"254 bytes arrive whole", args({"--", text254}), {text254}},
        {"bytes from 0x80 in the code page", args({"--bytes-hex", "80E9FF9F8100"}), {"\u20AC\u00E9\u00FF\u0178\u0081"}},
        {"UTF-8 argument sent as 1252", args({"Caf\u00E9 \u20AC"}), {"Caf\u00E9 \u20AC"}},
        {"dwData all ones", args({"--dwdata", "4294967295", "UPDATED"}), {"UPDATED"}},
        {"dwData negative", args({"--dwdata", "-1", "UPDATED"}), {"UPDATED"}},
        {"dwData hex", args({"--dwdata", "0x4A", "UPDATED"}), {"UPDATED"}},
        {"oversized block cut to the buffer", args({"--bytes-hex", hex300}), {std::string(255, 'a')}},
        {"empty text raises nothing", args({""}), {}},
        {"cbData 0 raises nothing", args({"--bytes-hex", ""}), {}},
        {"zero first byte raises nothing", args({"--bytes-hex", "0041"}), {}},
    };
    TrapEnvironment env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new trap for each case starts with nothing recorded, so a text raised by one case
        // cannot be counted for the next.
        RecordingTrap t;
        ASSERT_EQ(t.trap.listenError(), "");
        const NotifyOutcome out = runNotify(c.arguments);
        EXPECT_EQ(out.exitCode, 0) << out.stderrText;
        EXPECT_EQ(out.stderrText, "");
        EXPECT_EQ(t.received, c.expected);
    }
}

// The handler gets the text by reference and overwrites it. Neither that nor the equal text of the
// first send may keep the second from being recorded as "UPDATED".
TEST(MessageTrapEndToEnd, TheSameTextTwiceRaisesTwiceWhateverTheHandlerDidToIt) {
    TrapEnvironment env;
    RecordingTrap t;
    t.trap.messageReceived.connect([](std::string& text) { text = "changed by the handler"; });
    EXPECT_EQ(runNotify(args({"UPDATED"})).exitCode, 0);
    EXPECT_EQ(runNotify(args({"UPDATED"})).exitCode, 0);
    EXPECT_EQ(t.received, (std::vector<std::string>{"UPDATED", "UPDATED"}));
    // The box has to be empty again after the handlers. If it kept the last text, the same text
    // sent again would be no change to it.
    EXPECT_EQ(t.trap.tbMessage->text(), "");
}

// A listener that never takes a connection: its senders wait in the backlog.
class StalledListener {
public:
    // Goes through the same folder functions as the trap code, runtime directory first because the
    // caption's folder is then prepared for use. The socket is named "1" like that of a first
    // trap, so a sender looking for this caption finds it. The kernel completes a connection as
    // soon as it fits in the backlog, so the sender connects although accept is never called.
    explicit StalledListener(const std::string& caption) {
        EXPECT_EQ(windows::trap::prepareRuntimeDirectory(), "");
        const std::string folder = windows::trap::captionFolderPath(caption);
        EXPECT_EQ(windows::trap::preparePrivateFolder(folder), "");
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, (folder + "/1").c_str());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
    }
    ~StalledListener() { ::close(fd_); }

private:
    // Opened by the initializer, so the constructor body can bind it at once. Close-on-exec keeps
    // the sender programs started by the test from inheriting the listening socket.
    int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
};

// Status 1 means that nothing was delivered, 2 that the command line was wrong, and 3 that the
// text was delivered but not answered in time. Standard error is compared as a whole, so an extra
// line fails the test too.
TEST(MessageTrapEndToEnd, EachOutcomeHasItsExitStatusAndOneLineOnStandardError) {
    TrapEnvironment env;
    StalledListener stalled("Stalled");
    RecordingTrap busy("Busy");
    // A pointer, because the handler is connected before any sender exists. The loop below sets it
    // for each case.
    NotifyProcess* waiting = nullptr;
    // As the update notice does: a box of its own, here open until the sender gave up.
    busy.trap.messageReceived.connect([&](std::string&) { spinUntil([&] { return !waiting->running(); }); });

    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        std::string line;
    };
    const Case cases[] = {
        {"no window", args({"--caption", "Nobody", "UPDATED"}), 1, "qor-notify: no window with the caption \"Nobody\"\n"},
        {"a window that never takes it", args({"--caption", "Stalled", "--timeout", "0.2", "UPDATED"}), 1,
         "qor-notify: \"Stalled\" did not take the notice within 0.2 seconds; nothing was delivered\n"},
        {"a window still busy with it", args({"--caption", "Busy", "--timeout", "1", "UPDATED"}), 3,
         "qor-notify: \"Busy\" got the notice but has not answered within 1 second: it is still busy with it (a "
         "box waiting for OK, for example)\n"},
        {"a wrong number", args({"--dwdata", "x", "UPDATED"}), 2,
         "qor-notify: --dwdata takes a 32-bit number, not \"x\" (see qor-notify --help)\n"},
        {"no text", args({}), 2, "qor-notify: no TEXT given (see qor-notify --help)\n"},
        {"two texts", args({"A", "B"}), 2, "qor-notify: one TEXT only (see qor-notify --help)\n"},
        {"an unknown option", args({"--loud", "A"}), 2, "qor-notify: Unknown option 'loud' (see qor-notify --help)\n"},
        {"a missing value", args({"A", "--timeout"}), 2,
         "qor-notify: Missing value after '--timeout' (see qor-notify --help)\n"},
        {"a bad timeout", args({"--timeout", "-1", "A"}), 2,
         "qor-notify: --timeout takes seconds, not \"-1\" (see qor-notify --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotifyProcess sender(c.arguments);
        // Has to be set before finish(): the busy trap's handler runs while this thread waits
        // there, and it reads the pointer.
        waiting = &sender;
        const NotifyOutcome out = sender.finish();
        EXPECT_EQ(out.exitCode, c.exitCode);
        EXPECT_EQ(out.stderrText, c.line);
    }
    // Only the "Busy" case may show up here. The notice for "Stalled" and the wrong command lines
    // must not have reached this trap.
    EXPECT_EQ(busy.received, (std::vector<std::string>{"UPDATED"}));
}

TEST(MessageTrapEndToEnd, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        // No trap takes part, so waiting without running this thread's event loop is fine here. A
        // sender that needs an answer from a trap on this thread could not be waited for like
        // this.
        QProcess p;
        p.start(QStringLiteral(QOR_NOTIFY_PATH), {option});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(p.readAllStandardError(), "");
        const std::string out = p.readAllStandardOutput().toStdString();
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        if (std::string(option) == "--version") {
            EXPECT_EQ(out.rfind("qor-notify ", 0), 0u) << out;
        } else {
            for (const char* part : {"--caption", "--timeout", "--dwdata", "--bytes-hex", "Exit status:", "  3  delivered"})
                EXPECT_NE(out.find(part), std::string::npos) << part;
        }
    }
}

// The handler for FIRST sends SECOND and waits for it, which makes the trap call the same handler
// again inside the first call. SECOND skips the branch, so the nesting stops at two levels.
TEST(MessageTrapEndToEnd, ABlockArrivingWhileAHandlerRunsIsHandledNestedAndTheFirstSenderWaits) {
    TrapEnvironment env;
    RecordingTrap t;
    std::vector<std::string> order;
    bool firstSenderWaitedThroughout = false;
    NotifyProcess* first = nullptr;
    t.trap.messageReceived.connect([&](std::string& text) {
        order.push_back("begin " + text);
        if (text == "FIRST") {
            // As a modal notice does: a loop of its own while the handler runs.
            NotifyOutcome second = runNotify(args({"SECOND"}));
            EXPECT_EQ(second.exitCode, 0);
            // Read after SECOND has been answered and while FIRST is still being handled: a sender
            // still running at this point has not been answered early.
            firstSenderWaitedThroughout = first->running();
        }
        order.push_back("end " + text);
    });
    NotifyProcess sender(args({"FIRST"}));
    // Set before finish(), since the handler that uses the pointer runs during that wait.
    first = &sender;
    EXPECT_EQ(sender.finish().exitCode, 0);
    EXPECT_TRUE(firstSenderWaitedThroughout);
    EXPECT_EQ(order, (std::vector<std::string>{"begin FIRST", "begin SECOND", "end SECOND", "end FIRST"}));
}

// Regression: the box still holds the text while its handler runs, so the same
// text arriving nested was no change and was lost.
TEST(MessageTrapEndToEnd, TheSameTextNestedInsideItsHandlerIsStillRaised) {
    // Counts how many calls of the handler are open. The first makes it 1 and sends the same text
    // again; the nested one makes it 2 and sends nothing, which keeps the test from recursing
    // without end.
    TrapEnvironment env;
    RecordingTrap t;
    int depth = 0;
    t.trap.messageReceived.connect([&](std::string&) {
        if (++depth == 1) {
            EXPECT_EQ(runNotify(args({"UPDATED"})).exitCode, 0);
        }
        --depth;
    });
    EXPECT_EQ(runNotify(args({"UPDATED"})).exitCode, 0);
    EXPECT_EQ(t.received, (std::vector<std::string>{"UPDATED", "UPDATED"}));
}

// BAD is sent twice on purpose: the second one is recorded only if the trap cleared up after the
// first exception. Each sender gets status 0, so a handler's failure is not reported to it.
TEST(MessageTrapEndToEnd, AHandlerThatFailsStillAnswersTheSenderAndTheTrapGoesOn) {
    TrapEnvironment env;
    RecordingTrap t;
    t.trap.messageReceived.connect([](std::string& text) {
        if (text == "BAD") throw std::runtime_error("handler failed");
    });
    EXPECT_EQ(runNotify(args({"BAD"})).exitCode, 0);
    EXPECT_EQ(runNotify(args({"BAD"})).exitCode, 0);
    EXPECT_EQ(runNotify(args({"GOOD"})).exitCode, 0);
    EXPECT_EQ(t.received, (std::vector<std::string>{"BAD", "BAD", "GOOD"}));
}

TEST(MessageTrapEndToEnd, DeliverTakesTheSamePathAsASender) {
    TrapEnvironment env;
    RecordingTrap t("Deliver only");
    // The length is needed because a plain literal would end at its zero byte: 7 letters, the zero
    // and 4 more letters make 12. Only the part before the zero may be raised.
    t.trap.deliver(7, std::string("UPDATED\0junk", 12));
    t.trap.deliver(0, std::string(300, 'b'));
    t.trap.deliver(0, "");
    // Three deliveries give two texts: the 300 bytes are cut to 255, and the empty one raises
    // nothing, as with blocks from a sender.
    EXPECT_EQ(t.received, (std::vector<std::string>{"UPDATED", std::string(255, 'b')}));
    // A handler's error reaches whoever delivered.
    t.trap.messageReceived.connect([](std::string&) { throw std::runtime_error("x"); });
    EXPECT_THROW(t.trap.deliver(0, "again"), std::runtime_error);
}

// (Two windows on one thread share the thread's hook, so which window a text
// reaches is shown with traps in programs of their own, in TrapProcesses_test.)
TEST(MessageTrapLifecycle, EachWindowListensOnASocketOfItsOwnAndUnloadRemovesOnlyThatOne) {
    TrapEnvironment env;
    {
        // The order of these two matters. The older trap takes socket 1 and the newer one 2, and
        // the sender goes to the newer.
        RecordingTrap older;
        RecordingTrap newer;
        EXPECT_EQ(socketsOf(), (QStringList{"1", "2"}));
        EXPECT_EQ(runNotify(args({"UPDATED"})).exitCode, 0);
        older.trap.unload();
        // The remaining socket keeps its number, so the sender still finds the newer trap after
        // the older one has gone.
        EXPECT_EQ(socketsOf(), QStringList{"2"});
        EXPECT_EQ(runNotify(args({"AGAIN"})).exitCode, 0);
        EXPECT_EQ(newer.received, (std::vector<std::string>{"UPDATED", "AGAIN"}));
        EXPECT_TRUE(older.received.empty());
        newer.trap.unload();
        EXPECT_EQ(socketsOf(), QStringList{});
        // With no socket left the sender finds no window. The unloaded trap also ignores a direct
        // deliver, so its count stays at two.
        EXPECT_EQ(runNotify(args({"LOST"})).exitCode, 1);
        newer.trap.deliver(0, "LOST");
        EXPECT_EQ(newer.received.size(), 2u);
        // Loaded again, the window listens and raises again.
        newer.trap.setCaption("QORMessageTrap");
        // The numbering starts from 1 again because the folder had become empty.
        EXPECT_EQ(socketsOf(), QStringList{"1"});
        EXPECT_EQ(runNotify(args({"BACK"})).exitCode, 0);
        EXPECT_EQ(newer.received.back(), "BACK");
    }
    // The factory gives the real trap unless told otherwise, and again once the replacement's scope ends.
    auto made = windows::createMessageTrap();
    EXPECT_NE(dynamic_cast<windows::frmMessageTrap*>(made.get()), nullptr);
    // Declared outside the inner scope because ScopedServices is given only a pointer to it, so
    // the factory has to outlive that scope.
    struct NoTraps : windows::MessageTrapFactory {
        std::unique_ptr<windows::MessageTrap> create() override { return nullptr; }
    } none;
    {
        windows::ScopedServices scope{{.messageTraps = &none}};
        EXPECT_EQ(windows::createMessageTrap(), nullptr);
    }
    made = windows::createMessageTrap();
    EXPECT_NE(dynamic_cast<windows::frmMessageTrap*>(made.get()), nullptr);
}

TEST(MessageTrapLifecycle, AHandlerMayDestroyItsTrap) {
    TrapEnvironment env;
    // Held by a unique_ptr so that the handler can destroy the trap while its own signal is being
    // raised.
    auto trap = std::make_unique<windows::frmMessageTrap>();
    int raised = 0;
    trap->messageReceived.connect([&](std::string&) {
        // Counted before the reset, which destroys the signal this handler is connected to while
        // the handler is still running.
        ++raised;
        trap.reset();
    });
    trap->setCaption("QORMessageTrap");
    const NotifyOutcome out = runNotify(args({"UPDATED"}));
    EXPECT_EQ(raised, 1);
    // The window went with its handler: the sender learns that it got the text
    // but that no answer came.
    EXPECT_EQ(out.exitCode, 3);
    EXPECT_EQ(out.stderrText, "qor-notify: \"QORMessageTrap\" got the notice but ended without answering\n");
    EXPECT_EQ(trap, nullptr);
}

// Setting a new caption must also take the old one out of use: the sender to "Before" finds no
// window, and only "y" is recorded.
TEST(MessageTrapLifecycle, RenamingTheWindowMovesItToTheNewCaption) {
    TrapEnvironment env;
    RecordingTrap t("Before");
    t.trap.setCaption("After");
    EXPECT_EQ(runNotify(args({"--caption", "Before", "x"})).exitCode, 1);
    EXPECT_EQ(runNotify(args({"--caption", "After", "y"})).exitCode, 0);
    EXPECT_EQ(t.received, (std::vector<std::string>{"y"}));
}

// A raw peer in this process, for what no honest sender does.
class RawPeer {
public:
    // Close-on-exec: a sender program started meanwhile must not keep its connection open.
    explicit RawPeer(const std::string& caption) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, newestSocket(caption).c_str());
        // connect returns once the connection is in the backlog, without the trap having accepted
        // it. That lets one thread play both sides. The result is kept for the test to check,
        // since a constructor cannot return it.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawPeer() { ::close(fd_); }
    bool connected() const { return connected_; }
    // Announces a size without sending any data, so a test can declare more than it delivers.
    // MSG_NOSIGNAL turns a write to a closed connection into a failed check instead of a SIGPIPE
    // that would end the test program.
    void sendHeader(std::uint32_t cbData) {
        std::uint8_t head[windows::trap::kHeaderSize];
        windows::trap::encodeHeader({0, cbData, 0}, head);
        ASSERT_EQ(::send(fd_, head, sizeof head, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof head));
    }
    void sendBytes(const std::string& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // True once the trap has closed its end.
    bool closedByTrap() {
        char c;
        // Must not block, because the trap runs on this same thread and could then never close its
        // end. A result of 0 is the end of the stream; -1 with nothing to read yet counts as still
        // open. A byte that did arrive is consumed.
        const ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT);
        return n == 0;
    }
    // The trap's answer, once all four bytes have come; hungUp() once the trap
    // closed the connection instead.
    std::optional<std::int32_t> answer() {
        // The answer may come in pieces, so each call reads only what is still missing and got_
        // carries the count to the next call. With one byte in, the next call asks for three.
        const ssize_t n = ::recv(fd_, answer_ + got_, sizeof answer_ - got_, MSG_DONTWAIT);
        if (n > 0) got_ += static_cast<std::size_t>(n);
        if (n == 0) hungUp_ = true;
        if (got_ < sizeof answer_) return std::nullopt;
        return windows::trap::decodeResult(answer_);
    }
    bool hungUp() const { return hungUp_; }

private:
    int fd_;
    bool connected_ = false;
    std::uint8_t answer_[windows::trap::kResultSize] = {};
    std::size_t got_ = 0;
    bool hungUp_ = false;
};

// The time limit is static and so shared by every trap in the program. It is saved and put back,
// or later tests would run with the short one.
class ShortBlockTimeLimit : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = windows::trap::TrapListener::blockTimeLimit();
        windows::trap::TrapListener::setBlockTimeLimit(200);
    }
    void TearDown() override { windows::trap::TrapListener::setBlockTimeLimit(saved_); }
    int saved_ = 0;
};

TEST_F(ShortBlockTimeLimit, ADeclaredSizeLargerThanSentNeitherHangsNorRaises) {
    TrapEnvironment env;
    RecordingTrap t;
    RawPeer liar("QORMessageTrap");
    ASSERT_TRUE(liar.connected());
    // Declares 1,000,000,000 bytes, of which 8 follow. Those 8 hold a whole terminated text, but
    // it must not be raised because the block is never completed.
    liar.sendHeader(1000000000u);
    liar.sendBytes(std::string("UPDATED\0", 8));
    // The trap keeps serving others meanwhile...
    EXPECT_EQ(runNotify(args({"OTHER"})).exitCode, 0);
    // ...and drops the unfinished block at its time limit.
    EXPECT_TRUE(spinUntil([&] { return liar.closedByTrap(); }, 5000));
    EXPECT_EQ(t.received, (std::vector<std::string>{"OTHER"}));
}

TEST_F(ShortBlockTimeLimit, APeerThatSendsNothingIsClosedAndTooManyWaitTheirTurn) {
    TrapEnvironment env;
    RecordingTrap t;
    std::vector<std::unique_ptr<RawPeer>> idle;
    // Five more than the trap serves at once. The surplus waits in the backlog until the time
    // limit closes earlier connections and frees their places.
    for (std::size_t i = 0; i < windows::trap::TrapListener::kMaxConnections + 5; ++i)
        idle.push_back(std::make_unique<RawPeer>("QORMessageTrap"));
    EXPECT_TRUE(spinUntil([&] {
        for (auto& p : idle)
            if (!p->closedByTrap()) return false;
        return true;
    }, 5000));
    EXPECT_EQ(runNotify(args({"STILL HERE"})).exitCode, 0);
    EXPECT_EQ(t.received, (std::vector<std::string>{"STILL HERE"}));
}

constexpr std::size_t kMaxConnections = windows::trap::TrapListener::kMaxConnections;

// Regression: senders that had already gone, but whose hang-up the trap had not
// read yet, took places, so the next sender was turned away unheard.
TEST(TrapConnectionLimit, SendersThatHaveGoneTakeNoPlace) {
    TrapEnvironment env;
    RecordingTrap t;
    // Each peer connects and hangs up within one turn of the loop, and the event loop does not run
    // in between. The trap therefore meets a full set of dead connections at once, all ahead of
    // the live sender.
    for (std::size_t i = 0; i < kMaxConnections; ++i) {
        RawPeer gone("QORMessageTrap");
        ASSERT_TRUE(gone.connected());
    }
    RawPeer sender("QORMessageTrap");
    // 8 is the seven letters of UPDATED and the zero byte. Header and data can be sent before the
    // trap accepts, as the kernel buffers them.
    sender.sendHeader(8);
    sender.sendBytes(std::string("UPDATED\0", 8));
    std::optional<std::int32_t> answer;
    // Stops on either outcome, so being turned away fails the check below at once instead of
    // running into the wait's time limit.
    ASSERT_TRUE(spinUntil([&] {
        answer = sender.answer();
        return answer || sender.hungUp();
    }));
    EXPECT_TRUE(answer.has_value());
    EXPECT_EQ(t.received, (std::vector<std::string>{"UPDATED"}));
}

// Senders that keep every place taken: each has begun a block and waits.
class TrapAtItsLimit : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = windows::trap::TrapListener::blockTimeLimit();
        // Long enough that the held connections are not dropped during a test, which would free
        // places by itself.
        windows::trap::TrapListener::setBlockTimeLimit(120000);
        for (std::size_t i = 0; i < kMaxConnections; ++i) {
            held.push_back(std::make_unique<RawPeer>("QORMessageTrap"));
            // One byte starts a header but does not complete it, so the trap keeps the connection
            // and waits for the rest.
            held.back()->sendBytes("\x01");
        }
        // Connecting only puts the peers in the backlog. The tests may start only once the trap
        // has accepted all of them, or a place could still be free.
        ASSERT_TRUE(spinUntil([&] { return t.trap.listener()->connectionCount() == kMaxConnections; }));
    }
    void TearDown() override { windows::trap::TrapListener::setBlockTimeLimit(saved_); }

    // The order of these members counts: they are destroyed in reverse, so the peers hang up
    // first, then the trap goes, and the environment it was built in goes last.
    TrapEnvironment env;
    RecordingTrap t;
    std::vector<std::unique_ptr<RawPeer>> held;
    int saved_ = 0;
};

TEST_F(TrapAtItsLimit, ASenderWaitsForAPlaceAndIsServedWhenOneFrees) {
    NotifyProcess waiting(args({"--timeout", "60", "WAITED"}));
    // Not turned away: still waiting a while later.
    EXPECT_FALSE(spinUntil([&] { return !waiting.running(); }, 300));
    EXPECT_TRUE(t.received.empty());
    // Destroying one peer closes its connection, which frees exactly one place.
    held.pop_back();
    const NotifyOutcome out = waiting.finish();
    EXPECT_EQ(out.exitCode, 0) << out.stderrText;
    EXPECT_EQ(t.received, (std::vector<std::string>{"WAITED"}));
}

TEST_F(TrapAtItsLimit, ASenderThatGaveUpWaitingIsToldNothingArrivedAndNothingIsRaised) {
    const NotifyOutcome late = runNotify(args({"--timeout", "0.3", "LATE"}));
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_EQ(late.stderrText,
              "qor-notify: \"QORMessageTrap\" did not take the notice within 0.3 seconds; nothing was delivered\n");
    // Frees every place, so the trap works through its backlog, where the connection of the sender
    // that gave up is still queued.
    held.clear();
    EXPECT_EQ(runNotify(args({"AFTER"})).exitCode, 0);
    // The abandoned block came before AFTER in the backlog; give it time to show.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(t.received, (std::vector<std::string>{"AFTER"}));
}

TEST(MessageTrapEndToEnd, AHugeBlockIsDrainedAndCutToTheBuffer) {
    TrapEnvironment env;
    RecordingTrap t;
    // 4 MiB is far more than the 255 bytes kept. The trap has to read and discard the rest, or the
    // sender could not finish writing.
    const std::string huge(4 * 1024 * 1024, 'z');
    std::atomic<bool> done{false};
    windows::trap::SendResult result;
    // sendBlock waits for the trap's answer, and the trap answers from this thread's event loop,
    // so the call needs a thread of its own.
    std::thread sender([&] {
        result = windows::trap::sendBlock("QORMessageTrap", 0, huge, 20000);
        done = true;
    });
    spinUntil([&] { return done.load(); });
    // Joined before result is read: it is a plain variable written by the other thread.
    sender.join();
    EXPECT_EQ(result.status, SendStatus::Answered) << result.message;
    EXPECT_EQ(t.received, (std::vector<std::string>{std::string(255, 'z')}));
}

TEST(MessageTrapEndToEnd, AFloodOfTenThousandSendsArrivesWholeAndInOrder) {
    TrapEnvironment env;
    RecordingTrap t;
    constexpr int kSends = 10000;
    std::atomic<int> sent{0};
    std::atomic<bool> failed{false};
    std::thread sender([&] {
        for (int i = 0; i < kSends; ++i) {
            // Number 42 is sent as "n42" and a zero byte. Every text is different, so a lost,
            // repeated or misplaced one shows in the comparison below.
            const auto r = windows::trap::sendBlock("QORMessageTrap", static_cast<std::uint32_t>(i),
                                                    'n' + std::to_string(i) + '\0', 20000);
            if (r.status != SendStatus::Answered) {
                // Ends the wait below at the first failure instead of letting it run to its limit.
                failed = true;
                return;
            }
            ++sent;
        }
    });
    spinUntil([&] { return sent.load() == kSends || failed.load(); }, 110000);
    // Comes before the ASSERTs, which return from the test on failure: destroying a thread that
    // was not joined ends the whole program.
    sender.join();
    ASSERT_FALSE(failed.load());
    // An ASSERT because the loop below indexes up to kSends and must not read past a shorter list.
    ASSERT_EQ(t.received.size(), static_cast<std::size_t>(kSends));
    for (int i = 0; i < kSends; ++i) ASSERT_EQ(t.received[static_cast<std::size_t>(i)], 'n' + std::to_string(i));
}

}  // namespace
}  // namespace qor::test
