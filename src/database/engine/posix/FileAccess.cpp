/*
 * Answers questions about files by path through POSIX calls and turns errno into the engine's file
 * problems, with an empty FileResult for success. The lookups never open the file, which matters
 * because closing any descriptor of a file drops the fcntl locks this process holds on it.
 */
#include "database/engine/FileAccess_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qor::database::engine::detail {
namespace {

FileResult fromErrno(int error) {
    if (error == EACCES || error == EPERM) return {FileProblem::NoPermission, {}};
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG) return {FileProblem::NotFound, {}};
    if (error == EEXIST) return {FileProblem::Exists, {}};
    return {FileProblem::Other, std::strerror(error)};
}

}  // namespace

// Follows symbolic links. Both outputs are written only on success.
FileResult fileInfo(const std::string& path, bool& regularFile, std::uint64_t& size) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return fromErrno(errno);
    regularFile = S_ISREG(info.st_mode);
    size = static_cast<std::uint64_t>(info.st_size);
    return {};
}

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool entryExists(const std::string& path) {
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is gone still counts as an entry.
    return ::lstat(path.c_str(), &info) == 0;
}

FileResult createExclusive(const std::string& path) {
    // O_EXCL makes the test and the creation one step: if the name is taken, the call fails with
    // EEXIST.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fromErrno(errno);
    ::close(fd);
    return {};
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

bool fileIdentity(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

}  // namespace qor::database::engine::detail
