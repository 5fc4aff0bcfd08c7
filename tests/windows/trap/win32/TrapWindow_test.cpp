// The message trap on Windows end to end: a hidden top-level window captioned
// "QORMessageTrap", a second process that finds it with FindWindow and sends
// WM_COPYDATA, and messageReceived raised on this thread while it pumps messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/win32/WinTestSupport.h"
#include "windows/MessageTrap.h"

#include <windows.h>

namespace qor::test {
namespace {

// Drives the Windows trap from outside: each text is written as hex, handed to trap-sender.exe on
// its command line, and sent from there as WM_COPYDATA to the window found by caption. The trap
// decodes it and raises messageReceived, which RecordingTrap stores for comparison. A trap must
// have its caption before a send, since the sender has nothing else to find it by. Hex lets zero
// bytes and bytes from 0x80 survive the command line.
std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // With a signed char, bytes from 0x80 would shift to a negative index. Unsigned, 0xE9 gives
    // digits 14 and 9, "E9".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The handler captures this, so a RecordingTrap must stay where it was built.
struct RecordingTrap {
    RecordingTrap() : trap(windows::createMessageTrap()) {
        trap->messageReceived.connect([this](std::string& text) { received.push_back(text); });
        trap->setCaption("QORMessageTrap");
    }
    std::unique_ptr<windows::MessageTrap> trap;
    std::vector<std::string> received;
};

// An empty cbData is left off the command line, and the sender then uses the byte count.
// SendMessage returns only once the window has handled the block, so the text is recorded by the
// time the exit code is back.
int send(const std::string& hexBytes, const std::string& dwData = "0", const std::string& cbData = "") {
    std::vector<std::string> args{"QORMessageTrap", dwData, hexBytes};
    if (!cbData.empty()) args.push_back(cbData);
    return runProcess(programFolder() + "trap-sender.exe", args).exitCode;
}

TEST(Win32MessageTrap, ASecondProcessFindsTheWindowAndItsTextIsRaised) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string dwData;
        std::string cbData;
        std::vector<std::string> expected;
    };
    // 253 and 1 make 254 characters; the different last one shows that the end was not lost.
    const std::string text254 = std::string(253, 'x') + "y";
    // Expected texts are UTF-8, so byte 0xE9 comes back as C3 A9. Text ends at the first zero byte
    // or after 255 bytes, whichever comes first: 300 bytes arrive as 255.
    const Case cases[] = {
        {"UPDATED with its zero byte, cbData 8", std::string("UPDATED") + '\0', "0", "", {"UPDATED"}},
        {"cbData 7, no terminator", "UPDATED", "0", "", {"UPDATED"}},
        {"a zero byte inside", std::string("ab") + '\0' + "cd", "0", "", {"ab"}},
        {"254 bytes arrive whole", text254 + '\0', "0", "", {text254}},
        {"bytes from 0x80 in code page 1252", "\x80\xE9\xFF\x9F", "0", "", {"\xE2\x82\xAC\xC3\xA9\xC3\xBF\xC5\xB8"}},
        {"any dwData", std::string("UPDATED") + '\0', "0xFFFFFFFFFFFFFFFF", "", {"UPDATED"}},
        {"more than the buffer holds is cut to it", std::string(300, 'a'), "0", "", {std::string(255, 'a')}},
        {"cbData 0 raises nothing", "", "0", "", {}},
        {"a zero first byte raises nothing", std::string(1, '\0') + "A", "0", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new trap for each case starts with nothing received and leaves one window with the
        // caption.
        RecordingTrap t;
        EXPECT_EQ(send(hexOf(c.bytes), c.dwData, c.cbData), 0);
        EXPECT_EQ(t.received, c.expected);
    }
}

TEST(Win32MessageTrap, TheSameTextTwiceIsRaisedTwiceAndUnloadingEndsIt) {
    RecordingTrap t;
    const std::string updated = hexOf(std::string("UPDATED") + '\0');
    EXPECT_EQ(send(updated), 0);
    EXPECT_EQ(send(updated), 0);
    EXPECT_EQ(t.received, (std::vector<std::string>{"UPDATED", "UPDATED"}));
    EXPECT_EQ(::FindWindowA(nullptr, "QORMessageTrap") != nullptr, true);
    t.trap->unload();
    EXPECT_EQ(::FindWindowA(nullptr, "QORMessageTrap"), nullptr);
    // The sender's exit code 1 means that FindWindow found nothing, so no block was sent.
    EXPECT_EQ(send(updated), 1) << "no window is there to find";
    EXPECT_EQ(t.received.size(), 2u);
}

TEST(Win32MessageTrap, TheWindowIsHiddenAndTopLevel) {
    RecordingTrap t;
    HWND window = ::FindWindowA(nullptr, "QORMessageTrap");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(::GetParent(window), nullptr);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // FindWindow searches the whole desktop, so this confirms that the window is ours and not
    // another program's with the same caption.
    EXPECT_EQ(pid, ::GetCurrentProcessId());
}

// Several traps on one thread: the text reaches the one hooked last.
TEST(Win32MessageTrap, TheTrapHookedLastOnAThreadReceives) {
    RecordingTrap first;
    auto second = windows::createMessageTrap();
    std::vector<std::string> secondReceived;
    second->messageReceived.connect([&](std::string& text) { secondReceived.push_back(text); });
    second->setCaption("QORMessageTrap second");
    // The block is addressed to the first trap's window, yet the second trap raises it, because
    // hooking is tracked per thread and not per window.
    EXPECT_EQ(runProcess(programFolder() + "trap-sender.exe", {"QORMessageTrap", "0", hexOf("x")}).exitCode, 0);
    EXPECT_EQ(first.received, std::vector<std::string>{});
    EXPECT_EQ(secondReceived, std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace qor::test
