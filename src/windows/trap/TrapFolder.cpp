/*
 * Finds, tests and clears the sockets that trap windows bind in a caption's folder. listReceivers
 * orders them by number, probe classifies one by trying to connect, and the two removal functions
 * unlink only what probe calls Stale. TrapListener binds and starts listening under the same
 * FolderLock, because a socket bound but not yet listening refuses connections and would pass for
 * a dead one.
 */
#include "windows/trap/TrapFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qor::windows::trap {
namespace {

// A trap's socket is named by its number in decimal, nothing else.
bool parseOrder(const char* name, std::uint64_t& order) {
    const std::size_t length = std::strlen(name);
    // Nineteen digits stay below 10^19, which fits in 64 bits, so the sum below cannot overflow.
    if (length == 0 || length > 19) return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    order = value;
    return true;
}

}  // namespace

std::vector<Receiver> listReceivers(const std::string& folder) {
    std::vector<Receiver> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        Receiver r;
        if (!parseOrder(entry->d_name, r.order)) continue;
        r.path = folder + "/" + entry->d_name;
        found.push_back(std::move(r));
    }
    ::closedir(dir);
    // Compared as numbers, since by name "9" would come before "10"; TrapListener takes the front
    // entry's order plus one.
    std::sort(found.begin(), found.end(), [](const Receiver& a, const Receiver& b) { return a.order > b.order; });
    return found;
}

Probe probe(const std::string& path) {
    struct stat st {};
    // lstat judges a symbolic link itself, so a link to a socket is Foreign.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Probe::Missing : Probe::Foreign;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return Probe::Foreign;
    sockaddr_un addr{};
    // The terminating zero must fit too, hence >=.
    if (path.size() >= sizeof addr.sun_path) return Probe::Foreign;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Probe::Foreign;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR) rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // Saved before close, which may overwrite errno.
    const int error = rc == 0 ? 0 : errno;
    ::close(fd);
    switch (error) {
    case 0:
    case EAGAIN:  // a full backlog: alive, only busy
        return Probe::Live;
    case ECONNREFUSED: return Probe::Stale;
    case ENOENT: return Probe::Missing;
    default: return Probe::Foreign;  // whatever it is, it is not known to be dead
    }
}

FolderLock::FolderLock(const std::string& folder, int timeoutMs) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) return;
    // Held only for a few system calls at a time; a holder that stopped must not
    // stop everyone else for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    while (true) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        // Tested after the attempt, so a timeout of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline) return;
        ::poll(nullptr, 0, 1);
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

bool removeIfStale(const std::string& folder, const std::string& path) {
    // Must not be called with the lock already held: flock treats a second open of the folder as a
    // rival even within one process, so this would wait out its second and return false.
    FolderLock lock(folder, 1000);
    if (!lock.held() || probe(path) != Probe::Stale) return false;
    return ::unlink(path.c_str()) == 0;
}

void removeStaleLocked(const std::string& folder) {
    for (const Receiver& r : listReceivers(folder))
        if (probe(r.path) == Probe::Stale) ::unlink(r.path.c_str());
}

}  // namespace qor::windows::trap
