// The trap's windows on Windows: real hidden top-level windows, which other
// programs find by caption (FindWindow) and send WM_COPYDATA to. Each has one
// system window procedure, which hands every message to the procedure the
// trap has installed for it, so that the trap's subclassing works the same
// way on every platform; the first procedure passes messages to the system's
// default handling.
#include "windows/trap/TrapWindow.h"

#include <windows.h>

#include <unordered_map>

namespace qor::windows::trap {
namespace {

constexpr const wchar_t* kWindowClass = L"QORCommonFixtures.MessageTrap";

struct Window {
    ::HWND system = nullptr;
    WindowProc proc = nullptr;
};

// Windows belong to the thread that created them, and so does this table.
std::unordered_map<HWND, Window>& windows() {
    thread_local std::unordered_map<HWND, Window> w;
    return w;
}

// Window handles are 32 bits wide on every Windows, also on 64-bit Windows,
// where the system guarantees they fit.
HWND handleOf(::HWND system) { return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(system)); }

LRESULT defaultWindowProc(HWND hWnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    const auto it = windows().find(hWnd);
    if (it == windows().end()) return 0;
    return ::DefWindowProcW(it->second.system, uMsg, wParam, lParam);
}

LRESULT CALLBACK systemWindowProc(::HWND system, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const auto it = windows().find(handleOf(system));
    // Messages of the window's creation arrive before it is in the table.
    if (it == windows().end() || !it->second.proc) return ::DefWindowProcW(system, uMsg, wParam, lParam);
    // A copy: the procedure may subclass or destroy the window while it runs.
    const WindowProc proc = it->second.proc;
    return proc(handleOf(system), uMsg, wParam, lParam);
}

HINSTANCE thisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&systemWindowProc), &module);
    return module;
}

bool registerClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &systemWindowProc;
        wc.hInstance = thisModule();
        wc.lpszClassName = kWindowClass;
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

HWND createWindow() {
    if (!registerClass()) return 0;
    // Top-level and never shown: a message-only window could not be found by its caption.
    ::HWND system = ::CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      thisModule(), nullptr);
    if (!system) return 0;
    const HWND h = handleOf(system);
    windows()[h] = Window{system, &defaultWindowProc};
    return h;
}

void destroyWindow(HWND hWnd) {
    const auto it = windows().find(hWnd);
    if (it == windows().end()) return;
    const ::HWND system = it->second.system;
    windows().erase(it);
    ::DestroyWindow(system);
}

bool isWindow(HWND hWnd) { return windows().count(hWnd) != 0; }

WindowProc setWindowProc(HWND hWnd, WindowProc proc) {
    const auto it = windows().find(hWnd);
    if (it == windows().end()) return nullptr;
    const WindowProc previous = it->second.proc;
    it->second.proc = proc;
    return previous;
}

LRESULT callWindowProc(WindowProc proc, HWND hWnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hWnd, uMsg, wParam, lParam) : 0;
}

LRESULT sendMessage(HWND hWnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    const auto it = windows().find(hWnd);
    if (it == windows().end()) return 0;
    return ::SendMessageW(it->second.system, uMsg, wParam, lParam);
}

// The caption other programs find the window by, in the ANSI code page as
// FindWindowA compares it.
bool setCaption(HWND hWnd, const char* ansiCaption) {
    const auto it = windows().find(hWnd);
    return it != windows().end() && ::SetWindowTextA(it->second.system, ansiCaption);
}

}  // namespace qor::windows::trap
