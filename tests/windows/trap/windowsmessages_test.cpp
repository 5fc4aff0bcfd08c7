// The subclassing module: one state per thread, the hooked-last rule, and each
// window's own previous procedure.
#include <gtest/gtest.h>

#include <thread>

#include "TrapTestSupport.h"
#include "windows/windowsmessages.h"

namespace qor::test {
namespace {

using namespace windows;
using windowsmessages::COPYDATASTRUCT;
using windowsmessages::WM_COPYDATA;

// Tests the hooking layer directly, mostly with bare windows and text boxes instead of a whole
// trap. A message to a hooked window takes two paths: copied text goes to the box hooked last on
// the thread, while the message itself goes on to the procedure that window had before. The fixed
// answers 11 and 22 tell which procedure ran. Procedures are set before hooking, since hooking
// keeps the one it finds.
trap::LRESULT procA(trap::HWND, std::uint32_t, trap::WPARAM, trap::LPARAM) { return 11; }
trap::LRESULT procB(trap::HWND, std::uint32_t, trap::WPARAM, trap::LPARAM) { return 22; }

trap::LRESULT sendText(trap::HWND hWnd, const std::string& bytes) {
    COPYDATASTRUCT cds;
    // The size counts just the bytes given, so a terminator is sent only when the caller puts one
    // in.
    cds.cbData = static_cast<std::uint32_t>(bytes.size());
    cds.lpData = bytes.data();
    return trap::sendMessage(hWnd, WM_COPYDATA, 0, reinterpret_cast<trap::LPARAM>(&cds));
}

TEST(WindowsMessages, TextToAnyHookedWindowReachesTheBoxHookedLastAndEachWindowItsOwnProcedure) {
    trap::HWND a = trap::createWindow();
    trap::HWND b = trap::createWindow();
    trap::setWindowProc(a, &procA);
    trap::setWindowProc(b, &procB);
    auto boxA = std::make_shared<trap::TextBox>();
    auto boxB = std::make_shared<trap::TextBox>();
    std::vector<std::string> seenA, seenB;
    boxA->setOnChange([&] { seenA.push_back(boxA->text()); });
    boxB->setOnChange([&] { seenB.push_back(boxB->text()); });

    windowsmessages::hookWindow(a, boxA);
    windowsmessages::hookWindow(b, boxB);
    EXPECT_EQ(windowsmessages::state().lHookedHwnd, b);
    // The length 5 keeps the zero byte in the string; the box must still show "to a" without it.
    EXPECT_EQ(sendText(a, std::string("to a\0", 5)), 11);
    EXPECT_EQ(sendText(b, "to b"), 22);
    EXPECT_TRUE(seenA.empty());
    EXPECT_EQ(seenB, (std::vector<std::string>{"to a", "to b"}));
    // Every message, not only WM_COPYDATA, is passed on.
    EXPECT_EQ(trap::sendMessage(a, 0x000F, 0, 0), 11);

    // Hooked again, a window keeps its earlier procedure instead of calling itself.
    windowsmessages::hookWindow(a, boxA);
    // Hooking again also makes this window the last one hooked, so the text now lands in boxA
    // while the answer is still 11.
    EXPECT_EQ(sendText(a, "again"), 11);
    EXPECT_EQ(seenA, (std::vector<std::string>{"again"}));
    trap::destroyWindow(a);
    trap::destroyWindow(b);
}

TEST(WindowsMessages, EachThreadHasItsOwnState) {
    TrapEnvironment env;
    RecordingTrap here("Thread test");
    windowsmessages::State there;
    // Starts as true, so the check below passes only if the thread really ran and stored false.
    bool otherThreadSawAWindow = true;
    std::thread other([&] {
        there = windowsmessages::state();
        otherThreadSawAWindow = trap::isWindow(here.trap.hWnd());
    });
    // Both variables are written by the other thread, so they may be read only after the join.
    other.join();
    EXPECT_EQ(there.lHookedHwnd, 0u);
    EXPECT_EQ(there.tbTarget, nullptr);
    EXPECT_FALSE(otherThreadSawAWindow);
    EXPECT_EQ(windowsmessages::state().lHookedHwnd, here.trap.hWnd());
}

TEST(WindowsMessages, ACopyDataBlockClaimingMoreThanTheBufferIsReadOnlyToTheBuffer) {
    // Only 255 readable bytes behind a cbData of four gigabytes: a copy of cbData
    // bytes would read far past them.
    auto box = std::make_shared<trap::TextBox>();
    trap::HWND h = trap::createWindow();
    windowsmessages::hookWindow(h, box);
    std::vector<char> bytes(255, 'q');
    COPYDATASTRUCT cds;
    // The claimed size is 4294967295 bytes against 255 real ones, so the copy has to be limited
    // before it reads, not after.
    cds.cbData = 0xFFFFFFFFu;
    cds.lpData = bytes.data();
    trap::LPARAM lParam = reinterpret_cast<trap::LPARAM>(&cds);
    // Called directly, without a window message: the text goes to the box that this thread hooked
    // last.
    windowsmessages::receiveCopyData(lParam);
    EXPECT_EQ(box->text(), std::string(255, 'q'));
    trap::destroyWindow(h);
}

}  // namespace
}  // namespace qor::test
