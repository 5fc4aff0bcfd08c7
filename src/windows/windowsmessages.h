#pragma once
// Subclassing of the trap window: its procedure is replaced by messageHookProc,
// which takes the text out of every WM_COPYDATA block into the hooked text box
// before passing the message on. The state is one set per thread, so a second
// hookWindow on the same thread redirects every trap's text to the box hooked
// last, while each window's messages still reach that window's own procedure.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "windows/trap/TextBox.h"
#include "windows/trap/TrapWindow.h"

namespace qor::windows::windowsmessages {

using trap::HWND;
using trap::LPARAM;
using trap::LRESULT;
using trap::WPARAM;

inline constexpr std::uint32_t WM_COPYDATA = 0x4A;
// The receiving buffer: a text of at most 254 bytes and its zero byte always fits.
inline constexpr std::size_t kBufferSize = 255;

// Laid out as the system lays it out: dwData is as wide as an address (8 bytes
// on 64-bit Windows, where cbData follows at offset 8 and lpData at 16).
struct COPYDATASTRUCT {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;
    const void* lpData = nullptr;
};

struct State {
    trap::WindowProc lPrevWndProc = nullptr;
    HWND lHookedHwnd = 0;
    std::shared_ptr<trap::TextBox> tbTarget;
};

void hookWindow(HWND& hWnd, const std::shared_ptr<trap::TextBox>& textBox);
// lParam holds the address of a COPYDATASTRUCT.
void receiveCopyData(LPARAM& lParam);
LRESULT messageHookProc(HWND hWnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam);

// This thread's set, for inspection.
const State& state();

}  // namespace qor::windows::windowsmessages
