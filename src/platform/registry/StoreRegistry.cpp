/*
 * Carries out the registry calls on whole hives that loadHive and saveHive supply. Each call first
 * has locate turn a root and an ANSI path into a hive and a UTF-8 key path. Opening a key ties the
 * handle to the hive as it was loaded, and queries through the handle read from that one. A change
 * never touches a loaded hive: it is made in a full copy, which is then handed to saveHive.
 */
#include "platform/registry/StoreRegistry.h"

#include <algorithm>
#include <cstring>

#include "automation/CodePage.h"

namespace qor::platform::regstore {
namespace {

// Converted before it is split: in code pages such as 932 the byte of a backslash can also be the
// second half of a character, and splitting first would cut that character in two.
std::vector<std::string> utf8Path(const std::string& ansiPath) { return splitKeyPath(automation::ansiToUtf8(ansiPath)); }

bool isHive(std::uint32_t root) { return root == reg::HKEY_CURRENT_USER || root == reg::HKEY_LOCAL_MACHINE; }

// Names that cannot stand on a line of the text form.
bool writableName(const std::string& s) { return s.find('\n') == std::string::npos; }

}  // namespace

// The root may be an open key, one of the two hives, or HKEY_CLASSES_ROOT, which merges
// Software\Classes of both. For reading, the user's key hides the machine's, and the machine's is
// chosen only when the user has none. Writing goes to the user's hive, and so does a key that
// neither has. nullopt means an unknown root.
std::optional<StoreRegistry::Location> StoreRegistry::locate(std::uint32_t root, const std::string& ansiPath,
                                                             bool forReading) const {
    std::vector<std::string> path = utf8Path(ansiPath);
    if (auto it = open_.find(root); it != open_.end()) {
        // A copy, so that adding the path leaves the open key's own location as it was.
        Location where = it->second.where;
        where.path.insert(where.path.end(), path.begin(), path.end());
        return where;
    }
    if (isHive(root)) return Location{root, std::move(path)};
    if (root != reg::HKEY_CLASSES_ROOT) return std::nullopt;
    std::vector<std::string> classes{"Software", "Classes"};
    classes.insert(classes.end(), path.begin(), path.end());
    if (forReading) {
        const HivePtr user = loadHive(reg::HKEY_CURRENT_USER);
        if (!(user && user->find(classes))) {
            const HivePtr machine = loadHive(reg::HKEY_LOCAL_MACHINE);
            if (machine && machine->find(classes)) return Location{reg::HKEY_LOCAL_MACHINE, std::move(classes)};
        }
    }
    return Location{reg::HKEY_CURRENT_USER, std::move(classes)};
}

std::int32_t StoreRegistry::openKey(std::uint32_t root, const std::string& path, std::uint32_t access, Key& key) {
    auto where = locate(root, path, true);
    if (!where) return reg::ERROR_INVALID_HANDLE;
    HivePtr hive = loadHive(where->hive);
    if (!hive) return reg::ERROR_INVALID_HANDLE;
    const RegKey* found = hive->find(where->path);
    if (!found) return reg::ERROR_FILE_NOT_FOUND;
    // Checked after the search, so a missing key is reported as not found even to a caller without
    // write rights.
    if ((access & reg::kWriteRights) != 0 && !canWrite(where->hive, where->path)) return reg::ERROR_ACCESS_DENIED;
    key = nextKey_++;
    // The handle holds the hive together with the pointer into it, which keeps the key alive.
    // Later changes go into copies, so this handle goes on showing the state at opening.
    open_[key] = OpenKey{std::move(*where), std::move(hive), found};
    return reg::ERROR_SUCCESS;
}

std::int32_t StoreRegistry::queryValue(Key key, const std::string& name, std::uint32_t* type, std::uint8_t* data,
                                       std::uint32_t* size) {
    auto it = open_.find(key);
    if (it == open_.end()) return reg::ERROR_INVALID_HANDLE;
    // A buffer without its size cannot be filled within bounds.
    if (data && !size) return reg::ERROR_INVALID_PARAMETER;
    const RegValue* v = it->second.key->value(automation::ansiToUtf8(name));
    if (!v) return reg::ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    const auto needed = static_cast<std::uint32_t>(v->data.size());
    // Without a buffer this is a question for the size, and possibly the type, and it succeeds.
    if (!data) {
        if (size) *size = needed;
        return reg::ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        // The buffer is left untouched and the caller learns the size to retry with: 3 offered for
        // 5 bytes gives 5 back.
        return reg::ERROR_MORE_DATA;
    }
    // An empty value may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (needed) std::memcpy(data, v->data.data(), needed);
    *size = needed;
    return reg::ERROR_SUCCESS;
}

// Erasing also lets go of the hive the handle held. A second close of the same key finds nothing
// and reports an invalid handle.
std::int32_t StoreRegistry::closeKey(Key key) { return open_.erase(key) ? reg::ERROR_SUCCESS : reg::ERROR_INVALID_HANDLE; }

std::int32_t StoreRegistry::setValue(std::uint32_t root, const std::string& path, const std::string& name,
                                     std::uint32_t type, const std::vector<std::uint8_t>& data) {
    auto where = locate(root, path, false);
    if (!where) return reg::ERROR_INVALID_HANDLE;
    const std::string utf8Name = automation::ansiToUtf8(name);
    // A line break in a name would split its line in the file, and the rest would be read as
    // something else, so it is refused before anything is loaded.
    if (!writableName(utf8Name) || !std::all_of(where->path.begin(), where->path.end(), writableName)) {
        return reg::ERROR_INVALID_PARAMETER;
    }
    const HivePtr current = loadHive(where->hive);
    if (!current) return reg::ERROR_INVALID_HANDLE;
    if (!canWrite(where->hive, where->path)) return reg::ERROR_ACCESS_DENIED;
    // The loaded hive may be shared with open keys, so the change is made in a copy.
    auto hive = std::make_shared<Hive>(*current);
    // Missing keys on the way are created, so a value can be set without making its key first.
    hive->ensure(where->path).setValue(utf8Name, type, data);
    return saveHive(where->hive, std::move(hive));
}

std::int32_t StoreRegistry::deleteValue(std::uint32_t root, const std::string& path, const std::string& name) {
    auto where = locate(root, path, true);
    if (!where) return reg::ERROR_INVALID_HANDLE;
    const HivePtr current = loadHive(where->hive);
    if (!current) return reg::ERROR_INVALID_HANDLE;
    const RegKey* key = current->find(where->path);
    if (!key) return reg::ERROR_FILE_NOT_FOUND;
    const std::string utf8Name = automation::ansiToUtf8(name);
    // Looked up before the copy is made, so deleting an absent value costs no copy and no save.
    if (!key->value(utf8Name)) return reg::ERROR_FILE_NOT_FOUND;
    if (!canWrite(where->hive, where->path)) return reg::ERROR_ACCESS_DENIED;
    auto hive = std::make_shared<Hive>(*current);
    // The copy has the same keys as current, where this path was just found, so find cannot return
    // null here.
    hive->find(where->path)->removeValue(utf8Name);
    return saveHive(where->hive, std::move(hive));
}

std::int32_t StoreRegistry::deleteKey(std::uint32_t root, const std::string& path) {
    auto where = locate(root, path, true);
    if (!where) return reg::ERROR_INVALID_HANDLE;
    // A hive's root, or Software\Classes behind the merged view, is not the caller's to remove.
    if (where->path.empty() || utf8Path(path).empty()) return reg::ERROR_ACCESS_DENIED;
    const HivePtr current = loadHive(where->hive);
    if (!current) return reg::ERROR_INVALID_HANDLE;
    // Tested first because remove's own result is not looked at below.
    if (!current->find(where->path)) return reg::ERROR_FILE_NOT_FOUND;
    if (!canWrite(where->hive, where->path)) return reg::ERROR_ACCESS_DENIED;
    auto hive = std::make_shared<Hive>(*current);
    hive->remove(where->path);
    return saveHive(where->hive, std::move(hive));
}

std::int32_t StoreRegistry::deleteKeyIfEmpty(std::uint32_t root, const std::string& path) {
    auto where = locate(root, path, true);
    if (!where) return reg::ERROR_INVALID_HANDLE;
    const HivePtr current = loadHive(where->hive);
    if (!current) return reg::ERROR_INVALID_HANDLE;
    const RegKey* key = current->find(where->path);
    if (!key) return reg::ERROR_FILE_NOT_FOUND;
    // One value or one subkey is enough to refuse.
    if (!key->subkeys().empty() || !key->values().empty()) return reg::ERROR_ACCESS_DENIED;
    // deleteKey locates the key again and adds its own checks, so a hive's root is refused here
    // too, even when it is empty.
    return deleteKey(root, path);
}

}  // namespace qor::platform::regstore
