#pragma once
// A registry held in memory with the file store's semantics (the same .reg text
// form, case-insensitive paths, the merged HKEY_CLASSES_ROOT), whose keys can be
// marked read-only to stand for a machine hive that the user may only read.
// The helpers below take UTF-8 texts; the Registry interface itself speaks ANSI.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/StoreRegistry.h"

namespace qor::platform::fake {

class MemoryRegistry : public regstore::StoreRegistry {
public:
    // Replaces the hive with the keys of a .reg text written under that hive's name.
    void loadText(std::uint32_t hive, const std::string& regText);
    // The hive as .reg text.
    std::string text(std::uint32_t hive) const;

    void putString(std::uint32_t hive, const std::string& path, const std::string& name, const std::string& utf8,
                   std::uint32_t type = reg::REG_SZ);
    void putDword(std::uint32_t hive, const std::string& path, const std::string& name, std::uint32_t value);
    void putBytes(std::uint32_t hive, const std::string& path, const std::string& name, std::uint32_t type,
                  std::vector<std::uint8_t> data);

    // The key and everything below it refuse write rights and changes; an empty path marks the whole hive.
    void setReadOnly(std::uint32_t hive, const std::string& path, bool readOnly = true);

    // How many changes were stored through the Registry interface.
    int writes() const { return writes_; }

protected:
    HivePtr loadHive(std::uint32_t hive) const override;
    std::int32_t saveHive(std::uint32_t hive, HivePtr h) override;
    bool canWrite(std::uint32_t hive, const std::vector<std::string>& path) const override;

private:
    // The helpers change a hive in place; what loadHive handed out stays as it was.
    regstore::Hive& own(std::uint32_t hive);

    std::map<std::uint32_t, HivePtr> hives_;
    std::vector<std::pair<std::uint32_t, std::vector<std::string>>> readOnly_;
    int writes_ = 0;
};

}  // namespace qor::platform::fake
