#pragma once
// The registry store on Linux: one .reg text file per hive.
//   HKEY_CURRENT_USER:  $QOR_REGISTRY_HKCU, else $XDG_CONFIG_HOME (or ~/.config)
//                       /qor/registry/HKEY_CURRENT_USER.reg
//   HKEY_LOCAL_MACHINE: $QOR_REGISTRY_HKLM, else /etc/qor/registry/HKEY_LOCAL_MACHINE.reg
// The paths are looked up at every call, so a changed environment takes effect
// at once. Reading never writes; every change rewrites its file atomically.
#include <string>

#include "platform/registry/StoreRegistry.h"

namespace qor::platform::regstore {

class FileRegistry : public StoreRegistry {
public:
    // The file of a hive, or empty for a root that has none.
    static std::string hiveFile(std::uint32_t hive);

protected:
    bool loadHive(std::uint32_t hive, Hive& out) const override;
    std::int32_t saveHive(std::uint32_t hive, const Hive& h) override;
    bool canWrite(std::uint32_t hive, const std::vector<std::string>& path) const override;
};

const char* hiveName(std::uint32_t hive);

}  // namespace qor::platform::regstore
