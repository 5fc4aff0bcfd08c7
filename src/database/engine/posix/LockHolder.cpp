// Who holds a file's write lock, for the text of error 3260, on Linux. SQLite
// takes its locks with fcntl on a few bytes at the 1 GiB offset; the kernel
// lists every such lock with its owner's process in /proc/locks. The file is
// never opened here: closing any descriptor of a file drops every fcntl lock
// this process holds on it, SQLite's included.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "database/engine/Engine.h"
#include "database/engine/EngineError.h"
#include "database/engine/Sqlite_p.h"

namespace qor::database::engine::detail {

namespace {

// SQLite's lock bytes: PENDING, RESERVED, then the 510 bytes of SHARED locks.
constexpr unsigned long long kPendingByte = 0x40000000ull;
constexpr unsigned long long kLockBytesEnd = kPendingByte + 2 + 510;

std::optional<long> writerOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    const long self = static_cast<long>(::getpid());
    while (std::getline(locks, line)) {
        // "12: POSIX  ADVISORY  WRITE 4711 08:02:1234 1073741824 1073741825"; waiters carry "->".
        if (line.find("->") != std::string::npos) continue;
        std::istringstream in(line);
        std::string id, kind, advisory, mode, where, start, end;
        long pid = 0;
        if (!(in >> id >> kind >> advisory >> mode >> pid >> where >> start >> end)) continue;
        if (mode != "WRITE" || where != device || pid <= 0 || pid == self) continue;
        const unsigned long long from = std::stoull(start);
        const unsigned long long to = end == "EOF" ? ~0ull : std::stoull(end);
        if (from < kLockBytesEnd && to >= kPendingByte) return pid;
    }
    return std::nullopt;
}

std::string userOf(long pid) {
    struct stat info {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0) return {};
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(info.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return std::to_string(info.st_uid);
}

std::string machine() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

automation::Error lockedError(const std::string& path) {
    std::string user;
    if (const auto pid = writerOf(path)) user = userOf(*pid);
    if (user.empty()) user = "unknown";
    return engineError(err::Locked, "Couldn't update; currently locked by user '" + user + "' on machine '" + machine() + "'.");
}

}  // namespace qor::database::engine::detail
