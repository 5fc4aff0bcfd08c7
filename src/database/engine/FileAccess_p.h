#pragma once
// Private to the engine: the few file-system calls it makes itself before
// SQLite opens a file (is it there, is it a whole number of pages) and when it
// creates one. Its first page is read through SQLite's own handle
// (Connection::readRaw): opening and closing the file here would drop the
// locks this process holds on it. One backend per platform (posix/, win32/);
// paths are UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::database::engine::detail {

enum class FileProblem { None, NotFound, NoPermission, Exists, Other };

struct FileResult {
    FileProblem problem = FileProblem::None;
    std::string reason;  // the system's words, for Other
    explicit operator bool() const { return problem == FileProblem::None; }
};

// What the path names, following links.
FileResult fileInfo(const std::string& path, bool& regularFile, std::uint64_t& size);
bool readable(const std::string& path);
// Whether anything is there, a dangling link included.
bool entryExists(const std::string& path);
// A new empty file; Exists when anything is there already, also one that appeared just now.
FileResult createExclusive(const std::string& path);
void removeFile(const std::string& path);

// Which file a path names (its device and file number), following links, so
// that a database can tell whether another file has since been put at its path.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
// False when nothing is there (or it cannot be asked); never opens the file on
// POSIX, where closing a descriptor would drop the process's locks on it.
bool fileIdentity(const std::string& path, FileIdentity& identity);

}  // namespace qor::database::engine::detail
