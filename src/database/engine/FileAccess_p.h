#pragma once
// Private to the engine: the few file-system calls it makes itself before
// SQLite opens a file (is it there, is it a whole number of pages, its first
// page) and when it creates one. One backend per platform (posix/, win32/);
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
// Up to size bytes from the start of the file.
FileResult readStart(const std::string& path, unsigned char* buffer, std::size_t size, std::size_t& got);
bool readable(const std::string& path);
// Whether anything is there, a dangling link included.
bool entryExists(const std::string& path);
// A new empty file; Exists when anything is there already, also one that appeared just now.
FileResult createExclusive(const std::string& path);
void removeFile(const std::string& path);

}  // namespace qor::database::engine::detail
