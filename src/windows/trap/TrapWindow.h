#pragma once
// Windows of the trap on this platform: a handle per window and the window
// procedure that receives its messages, replaceable as subclassing does it.
// Windows belong to the thread that created them; the table is kept per thread.
#include <cstdint>

namespace qor::windows::trap {

using HWND = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;  // wide enough for an address on every platform
using LRESULT = std::intptr_t;
using WindowProc = LRESULT (*)(HWND, std::uint32_t, WPARAM, LPARAM);

// A new window on this thread whose procedure answers every message with 0.
HWND createWindow();
// Forgets the window; messages to it go nowhere afterwards.
void destroyWindow(HWND hWnd);
bool isWindow(HWND hWnd);
// Installs proc as the window's procedure and returns the one it replaced
// (nullptr when there is no such window).
WindowProc setWindowProc(HWND hWnd, WindowProc proc);
LRESULT callWindowProc(WindowProc proc, HWND hWnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam);
// Runs the window's current procedure at once, on this thread; 0 for no window.
LRESULT sendMessage(HWND hWnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam);

}  // namespace qor::windows::trap
