/*
 * Answers questions about files and creates or deletes them through the wide-character Windows
 * API, widening each path first. Failures that need a reason pass through fromLastError, which
 * sorts the system's code into the engine's file problems; an empty FileResult means success.
 * Handles are closed before a function returns.
 */
#include "database/engine/FileAccess_p.h"

#include <windows.h>

#include "automation/win32/WideText.h"

namespace qor::database::engine::detail {
namespace {

using automation::win32::narrow;
using automation::win32::widen;

// Call this directly after the failed call, because another Windows call may replace the thread's
// last error.
FileResult fromLastError() {
    const DWORD error = ::GetLastError();
    switch (error) {
    case ERROR_ACCESS_DENIED:
    // A file that somebody holds open in a conflicting share mode is reported like one without
    // access rights.
    case ERROR_SHARING_VIOLATION: return {FileProblem::NoPermission, {}};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE: return {FileProblem::NotFound, {}};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return {FileProblem::Exists, {}};
    default: break;
    }
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The system allocates the message text, which is why LocalFree releases it once it is copied.
    // If there is no text, the number serves, as in "error 1234". System messages usually end in a
    // full stop and a line break, and the loop below strips both.
    std::string reason = text ? narrow(text) : "error " + std::to_string(error);
    if (text) ::LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
    return {FileProblem::Other, reason};
}

}  // namespace

FileResult fileInfo(const std::string& path, bool& regularFile, std::uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &info)) return fromLastError();
    // Whatever is neither a directory nor a device counts as a regular file.
    regularFile = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    // The size arrives in two 32-bit halves: high 1 and low 0 make 4294967296. The cast must come
    // before the shift, since a 32-bit value cannot be shifted by 32.
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return {};
}

bool readable(const std::string& path) {
    // Really opens the file, as its attributes do not tell whether this user may read it. Sharing
    // read, write and delete lets the open succeed beside handles that already have such access.
    HANDLE file = ::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

// Directories count as well, since anything with attributes is an entry.
bool entryExists(const std::string& path) {
    return ::GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileResult createExclusive(const std::string& path) {
    // CREATE_NEW fails if the name is taken, so no other process can create the file between a
    // test and the creation.
    HANDLE file = ::CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fromLastError();
    ::CloseHandle(file);
    return {};
}

void removeFile(const std::string& path) { ::DeleteFileW(widen(path).c_str()); }

// The volume serial number and the file index together identify a file, so two paths to the same
// file give equal pairs. On failure identity is left untouched.
bool fileIdentity(const std::string& path, FileIdentity& identity) {
    // A handle that asks only for attributes: Windows keeps byte-range locks per
    // handle, so opening and closing this one drops none of the engine's.
    HANDLE file = ::CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    // Tested only after the handle is closed, so a failed query does not leak it.
    if (!known) return false;
    identity = {info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

}  // namespace qor::database::engine::detail
