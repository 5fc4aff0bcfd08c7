/*
 * Keeps a per-thread table from window handle to procedure and dispatches messages through it as
 * direct calls. A window starts with a procedure that answers 0, setWindowProc() swaps it, and a
 * replacement can pass messages on to the earlier one through callWindowProc().
 */
#include "windows/trap/TrapWindow.h"

#include <unordered_map>

namespace qor::windows::trap {
namespace {

LRESULT defaultWindowProc(HWND, std::uint32_t, WPARAM, LPARAM) { return 0; }

struct Windows {
    std::unordered_map<HWND, WindowProc> procs;
    HWND last = 0;
};

// Each thread counts its handles from 1, so a handle means nothing on another thread.
Windows& windows() {
    thread_local Windows w;
    return w;
}

}  // namespace

HWND createWindow() {
    Windows& w = windows();
    HWND h = ++w.last;
    // No window gets handle 0, even when the counter wraps past 0xFFFFFFFF.
    if (h == 0) h = ++w.last;
    w.procs[h] = &defaultWindowProc;
    return h;
}

void destroyWindow(HWND hWnd) { windows().procs.erase(hWnd); }

bool isWindow(HWND hWnd) { return windows().procs.count(hWnd) != 0; }

WindowProc setWindowProc(HWND hWnd, WindowProc proc) {
    auto it = windows().procs.find(hWnd);
    if (it == windows().procs.end()) return nullptr;
    WindowProc previous = it->second;
    it->second = proc;
    return previous;
}

LRESULT callWindowProc(WindowProc proc, HWND hWnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hWnd, uMsg, wParam, lParam) : 0;
}

LRESULT sendMessage(HWND hWnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    auto it = windows().procs.find(hWnd);
    if (it == windows().procs.end()) return 0;
    // A copy: the procedure may subclass or destroy the window while it runs.
    const WindowProc proc = it->second;
    return proc(hWnd, uMsg, wParam, lParam);
}

}  // namespace qor::windows::trap
