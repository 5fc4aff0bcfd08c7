#pragma once
// The Registry interface over hives kept as RegHive trees. HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE are hives of their own; HKEY_CLASSES_ROOT is the merged
// view the system gives: the user's Software\Classes first, then the machine's,
// and writes go to the user's. Subclasses say where hives live and who may
// write them.
//
// A hive is handed out whole and never changed in place: a change is made to a
// copy that replaces it once stored, so an open key keeps reading the values
// it was opened with, and a lookup costs a search, not a copy.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Registry.h"
#include "platform/registry/RegHive.h"

namespace qor::platform::regstore {

class StoreRegistry : public Registry {
public:
    std::int32_t openKey(std::uint32_t root, const std::string& path, std::uint32_t access, Key& key) override;
    std::int32_t queryValue(Key key, const std::string& name, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* size) override;
    std::int32_t closeKey(Key key) override;
    std::int32_t setValue(std::uint32_t root, const std::string& path, const std::string& name, std::uint32_t type,
                          const std::vector<std::uint8_t>& data) override;
    std::int32_t deleteValue(std::uint32_t root, const std::string& path, const std::string& name) override;
    std::int32_t deleteKey(std::uint32_t root, const std::string& path) override;
    std::int32_t deleteKeyIfEmpty(std::uint32_t root, const std::string& path) override;

protected:
    using HivePtr = std::shared_ptr<const Hive>;
    // The hive as stored now; null when root names no hive of this store.
    virtual HivePtr loadHive(std::uint32_t hive) const = 0;
    // ERROR_SUCCESS, or the error that kept it from being stored; once stored,
    // h is what loadHive gives.
    virtual std::int32_t saveHive(std::uint32_t hive, HivePtr h) = 0;
    virtual bool canWrite(std::uint32_t hive, const std::vector<std::string>& path) const = 0;

private:
    struct Location {
        std::uint32_t hive = 0;
        std::vector<std::string> path;  // UTF-8 components
    };
    struct OpenKey {
        Location where;
        HivePtr hive;        // as it was when the key was opened
        const RegKey* key;   // inside hive
    };
    // Where root\path lives (the first existing one of a merged view when
    // forReading), or nullopt for an unknown root.
    std::optional<Location> locate(std::uint32_t root, const std::string& ansiPath, bool forReading) const;

    std::map<Key, OpenKey> open_;
    Key nextKey_ = 0x1000;
};

}  // namespace qor::platform::regstore
