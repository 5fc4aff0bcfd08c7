#include "windows/windowsmessages.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "automation/CodePage.h"

namespace qor::windows::windowsmessages {
namespace {

State& threadState() {
    thread_local State s;
    return s;
}

// The procedure each hooked window had before, so that with several traps on a
// thread every window's messages still reach its own previous procedure.
std::unordered_map<HWND, trap::WindowProc>& previousProcs() {
    thread_local std::unordered_map<HWND, trap::WindowProc> procs;
    return procs;
}

}  // namespace

const State& state() { return threadState(); }

void hookWindow(HWND& hWnd, const std::shared_ptr<trap::TextBox>& textBox) {
    State& s = threadState();
    s.lHookedHwnd = hWnd;
    s.tbTarget = textBox;
    trap::WindowProc previous = trap::setWindowProc(hWnd, &messageHookProc);
    // Hooking a window twice would make the hook its own predecessor and loop
    // forever; the window keeps the procedure it had before the first hook.
    if (previous == &messageHookProc) {
        auto it = previousProcs().find(hWnd);
        previous = it != previousProcs().end() ? it->second : nullptr;
    }
    s.lPrevWndProc = previous;
    previousProcs()[hWnd] = previous;
}

void receiveCopyData(LPARAM& lParam) {
    if (lParam == 0) return;
    COPYDATASTRUCT cds;
    std::memcpy(&cds, reinterpret_cast<const void*>(lParam), sizeof cds);

    char buffer[kBufferSize] = {};
    // Never more than the buffer holds, whatever cbData claims.
    const std::size_t count = std::min<std::size_t>(cds.cbData, kBufferSize);
    if (count > 0 && cds.lpData) std::memcpy(buffer, cds.lpData, count);
    // The text ends at the first zero byte; a buffer without one is taken whole.
    const std::size_t length = static_cast<std::size_t>(std::find(buffer, buffer + kBufferSize, '\0') - buffer);
    const std::string text = automation::ansiToUtf8(std::string_view(buffer, length));

    const std::shared_ptr<trap::TextBox> target = threadState().tbTarget;
    if (!target) return;
    // The box still holds a text while its handler runs (a modal box opened by
    // it) or after a handler failed; the same text arriving then would be no
    // change and be lost, so the box is emptied first.
    if (!text.empty() && target->text() == text) target->setText(std::string());
    target->setText(text);
}

LRESULT messageHookProc(HWND hWnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_COPYDATA) receiveCopyData(lParam);
    const auto& procs = previousProcs();
    const auto it = procs.find(hWnd);
    const trap::WindowProc previous = it != procs.end() ? it->second : threadState().lPrevWndProc;
    return trap::callWindowProc(previous, hWnd, uMsg, wParam, lParam);
}

}  // namespace qor::windows::windowsmessages
