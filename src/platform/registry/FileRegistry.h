#pragma once
// The registry store on Linux: one .reg text file per hive.
//   HKEY_CURRENT_USER:  $QOR_REGISTRY_HKCU, else $XDG_CONFIG_HOME (or ~/.config)
//                       /qor/registry/HKEY_CURRENT_USER.reg
//   HKEY_LOCAL_MACHINE: $QOR_REGISTRY_HKLM, else /etc/qor/registry/HKEY_LOCAL_MACHINE.reg
// The paths are looked up at every call, so a changed environment takes effect
// at once. Reading never writes; every change rewrites its file atomically.
//
// A hive read from its file is kept and used again while the file stays the
// same: same device and inode, size, modification and change times (to the
// nanosecond). A file changed within the file system's clock step of being read
// (or written here) could show the same times afterwards, so until its times
// are older than that the file is read again at each lookup, and parsed again
// only when its bytes differ from those the kept hive came from.
#include <cstdint>
#include <map>
#include <string>

#include "platform/registry/StoreRegistry.h"

namespace qor::platform::regstore {

class FileRegistry : public StoreRegistry {
public:
    // The file of a hive, or empty for a root that has none.
    static std::string hiveFile(std::uint32_t hive);
    // The largest hive file that is read. A larger one reads as a hive without
    // keys, and changes to it are refused, so it is never replaced.
    static constexpr std::int64_t kMaxFileSize = 64LL * 1024 * 1024;

    // How many times a hive file's text has been parsed by this store.
    int fileReads() const { return fileReads_; }

protected:
    HivePtr loadHive(std::uint32_t hive) const override;
    std::int32_t saveHive(std::uint32_t hive, HivePtr h) override;
    bool canWrite(std::uint32_t hive, const std::vector<std::string>& path) const override;

private:
    struct Stamp {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = -1;
        std::int64_t modified = 0, changed = 0;  // nanoseconds since the epoch
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct Cached {
        std::string file;
        Stamp stamp;
        bool settled = false;  // the file's times are old enough to tell any later change
        std::size_t textHash = 0;  // of the bytes the hive was read from or written as
        HivePtr hive;
    };
    mutable std::map<std::uint32_t, Cached> cache_;
    mutable int fileReads_ = 0;
};

const char* hiveName(std::uint32_t hive);

// Why the last write of a hive file on this thread was refused or failed: the
// file and the system's reason, so that a tool can say more than "access
// denied". Taking it forgets it; a write that succeeds forgets it too.
struct WriteFailure {
    std::string file;  // empty: no failure since the last take
    std::string reason;
};
WriteFailure takeWriteFailure();

}  // namespace qor::platform::regstore
