/*
 * Gives the Windows tests their folders, environment variables, child processes and files through
 * direct Windows calls. Text is UTF-8 outside and is widened just before a call and narrowed after
 * it. TempDir and ScopedEnv undo their work when they are destroyed, while runProcess collects a
 * child's output on a second thread as the calling thread waits and pumps messages.
 */
#include "support/win32/WinTestSupport.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "automation/win32/WideText.h"

namespace qor::test {
namespace {

using automation::win32::narrow;
using automation::win32::widen;

// A command-line argument quoted as the C runtime splits them again.
std::wstring quoted(const std::wstring& arg) {
    // An empty argument needs quotes as well, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        // Backslashes are only counted here, since their meaning depends on what follows: they are
        // plain text unless they stand before a quote.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 1 * 2 + 1 = 3: two for the backslash itself and one
        // to escape the quote.
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Doubled because the closing quote follows: a folder ending in one backslash gets two, or the
    // quote would count as text.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

}  // namespace

TempDir::TempDir() {
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // GetTempPathW ends its path with a backslash, so the name follows directly.
        const std::wstring candidate = std::wstring(base) + L"qor-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(attempt);
        // Fails when the name is taken, so success means that the folder is new and belongs to
        // this object.
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = narrow(candidate) + "\\";
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form does not throw for a file that cannot be removed, which would end the
    // program from a destructor.
    std::filesystem::remove_all(std::filesystem::path(widen(path_)), ignored);
}

std::optional<std::string> environmentVariable(const std::string& name) {
    const std::wstring wname = widen(name);
    // The size counts the closing zero, the second call's result does not: "ab" gives 3, then 2. A
    // variable set to empty text gives 1 here, so 0 means there is none.
    const DWORD n = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring value(n, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(got);
    return narrow(value);
}

// Windows and the C runtime each keep an environment, so both are set, after the earlier value is
// saved.
ScopedEnv::ScopedEnv(const std::string& name, const std::optional<std::string>& value)
    : name_(name), saved_(environmentVariable(name)) {
    ::SetEnvironmentVariableW(widen(name).c_str(), value ? widen(*value).c_str() : nullptr);
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

ScopedEnv::~ScopedEnv() {
    ::SetEnvironmentVariableW(widen(name_).c_str(), saved_ ? widen(*saved_).c_str() : nullptr);
    ::_putenv_s(name_.c_str(), saved_ ? saved_->c_str() : "");
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments) {
    // CreateProcessW gets no separate program name and takes it from the start of this line, so a
    // path with spaces must be quoted.
    std::wstring command = quoted(widen(program));
    for (const auto& a : arguments) command += L" " + quoted(widen(a));

    // Lets the child inherit the pipe's write end. The read end is taken out of inheritance, and
    // our copy of the write end is closed after the start; otherwise the reader would never see
    // the end of the output.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ::CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    // Errors go to our own standard error, so the result's output holds standard output alone.
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    ProcessResult result;
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ::CloseHandle(readEnd);
        ::CloseHandle(writeEnd);
        // A program that cannot be started is reported through the untouched default result, not
        // an exception.
        return result;
    }
    ::CloseHandle(writeEnd);
    // Read on a thread of its own, so that a full pipe never blocks the child
    // while this thread pumps the messages it sends.
    struct Reader {
        HANDLE pipe;
        std::string data;
    } reader{readEnd, {}};
    HANDLE thread = ::CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* r = static_cast<Reader*>(p);
            char buffer[4096];
            DWORD n = 0;
            while (::ReadFile(r->pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) r->data.append(buffer, n);
            return 0;
        },
        &reader, 0, nullptr);
    for (;;) {
        // Wakes when the child ends or a message arrives; after 60 seconds with neither, the child
        // is ended with exit code 124.
        const DWORD w = ::MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 60000, QS_ALLINPUT);
        if (w == WAIT_OBJECT_0) break;
        if (w == WAIT_TIMEOUT) {
            ::TerminateProcess(pi.hProcess, 124);
            break;
        }
        MSG msg;
        // Empties the queue each time, because the wait above wakes only for messages that have
        // arrived since the last look.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    ::CloseHandle(readEnd);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    result.exitCode = static_cast<int>(code);
    // Read only after the thread has ended, so the text is complete and no longer shared.
    result.output = reader.data;
    return result;
}

std::string programFolder() {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    // Keeps the last separator, so a file name can be added directly.
    return narrow(p.substr(0, p.find_last_of(L"\\/") + 1));
}

std::string readFile(const std::string& path) {
    HANDLE file = ::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Throwing keeps an unreadable file apart from an empty one, which returns empty text.
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
    std::string out;
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    ::CloseHandle(file);
    return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS replaces a file that is already there, and no one else can open it during the
    // write.
    HANDLE file = ::CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path + ": error " + std::to_string(::GetLastError()));
    DWORD n = 0;
    const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(file);
    // A short write counts as a failure too, even when the call itself succeeds.
    if (!ok || n != bytes.size()) throw std::runtime_error("cannot write " + path);
}

}  // namespace qor::test
