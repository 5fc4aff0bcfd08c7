// platform/Registry.h names its constants as the system does; <windows.h>
// makes those names macros, so it comes after, and this file uses the
// system's macros, whose values are the same.
#include "platform/win32/Win32Registry.h"

#include <windows.h>

namespace qor::platform::win32 {
namespace {

// Only the predefined roots the library uses; anything else is no key.
HKEY rootKey(std::uint32_t root) {
    // The roots are mapped rather than cast because the system's constants are pointer-sized and
    // sign-extended on 64-bit Windows, unlike these 32-bit numbers. Callers turn the null into
    // ERROR_INVALID_HANDLE.
    switch (root) {
    case 0x80000000u: return HKEY_CLASSES_ROOT;
    case 0x80000001u: return HKEY_CURRENT_USER;
    case 0x80000002u: return HKEY_LOCAL_MACHINE;
    default: return nullptr;
    }
}

}  // namespace

Win32Registry::~Win32Registry() {
    // Closes what callers left open; closeKey removes its entries, so no handle is closed twice.
    for (auto& [key, handle] : open_) ::RegCloseKey(static_cast<HKEY>(handle));
}

std::int32_t Win32Registry::openKey(std::uint32_t root, const std::string& path, std::uint32_t access, Key& key) {
    // Set first, so that a failed open leaves 0, which is below the first number handed out,
    // 0x1000.
    key = 0;
    const HKEY base = rootKey(root);
    if (!base) return ERROR_INVALID_HANDLE;
    HKEY opened = nullptr;
    const LSTATUS rc = ::RegOpenKeyExA(base, path.c_str(), 0, access, &opened);
    if (rc != ERROR_SUCCESS) return rc;
    key = nextKey_++;
    open_[key] = opened;
    return ERROR_SUCCESS;
}

std::int32_t Win32Registry::queryValue(Key key, const std::string& name, std::uint32_t* type, std::uint8_t* data,
                                       std::uint32_t* size) {
    const auto it = open_.find(key);
    if (it == open_.end()) return ERROR_INVALID_HANDLE;
    DWORD t = 0;
    // On entry size is the room in data, on return the length of the value. With null data the
    // call only reports the length; with too little room it returns ERROR_MORE_DATA and the length
    // needed.
    DWORD n = size ? *size : 0;
    const LSTATUS rc = ::RegQueryValueExA(static_cast<HKEY>(it->second), name.c_str(), nullptr, &t, data, size ? &n : nullptr);
    if (type) *type = t;
    if (size) *size = n;
    return rc;
}

std::int32_t Win32Registry::closeKey(Key key) {
    const auto it = open_.find(key);
    if (it == open_.end()) return ERROR_INVALID_HANDLE;
    const LSTATUS rc = ::RegCloseKey(static_cast<HKEY>(it->second));
    // The number is dropped whatever RegCloseKey returned, so closing it again gives
    // ERROR_INVALID_HANDLE.
    open_.erase(it);
    return rc;
}

std::int32_t Win32Registry::setValue(std::uint32_t root, const std::string& path, const std::string& name,
                                     std::uint32_t type, const std::vector<std::uint8_t>& data) {
    const HKEY base = rootKey(root);
    if (!base) return ERROR_INVALID_HANDLE;
    HKEY key = nullptr;
    // Opens the key, or creates it along with any missing parents.
    LSTATUS rc = ::RegCreateKeyExA(base, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                                   nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    // An empty name means the key's default value. The bytes are stored as given, so a text must
    // already include its terminating zero.
    rc = ::RegSetValueExA(key, name.empty() ? nullptr : name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    ::RegCloseKey(key);
    return rc;
}

std::int32_t Win32Registry::deleteValue(std::uint32_t root, const std::string& path, const std::string& name) {
    const HKEY base = rootKey(root);
    if (!base) return ERROR_INVALID_HANDLE;
    HKEY key = nullptr;
    // Opens without creating, so a missing key is reported as an error and not made just to delete
    // from it.
    LSTATUS rc = ::RegOpenKeyExA(base, path.c_str(), 0, KEY_SET_VALUE, &key);
    if (rc != ERROR_SUCCESS) return rc;
    rc = ::RegDeleteValueA(key, name.empty() ? nullptr : name.c_str());
    ::RegCloseKey(key);
    return rc;
}

std::int32_t Win32Registry::deleteKey(std::uint32_t root, const std::string& path) {
    const HKEY base = rootKey(root);
    if (!base) return ERROR_INVALID_HANDLE;
    // An empty path would empty the whole root.
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    // Removes the key itself along with its values and everything below it.
    return ::RegDeleteTreeA(base, path.c_str());
}

std::int32_t Win32Registry::deleteKeyIfEmpty(std::uint32_t root, const std::string& path) {
    const HKEY base = rootKey(root);
    if (!base) return ERROR_INVALID_HANDLE;
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    LSTATUS rc = ::RegOpenKeyExA(base, path.c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key);
    if (rc != ERROR_SUCCESS) return rc;
    DWORD subkeys = 0, values = 0;
    // Only the two counts are wanted; the other results are declined with nulls.
    rc = ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return rc;
    // A default value that is set counts among the values, so it too keeps the key from being
    // deleted.
    if (subkeys != 0 || values != 0) return ERROR_ACCESS_DENIED;
    return ::RegDeleteKeyA(base, path.c_str());
}

}  // namespace qor::platform::win32
