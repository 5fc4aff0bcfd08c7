#pragma once
// The registry as the system offers it: keys opened with access rights, values
// read with the two-call size protocol. Key paths, value names and REG_SZ data
// cross this interface in the ANSI code page, as they do on Windows; the
// conversion to UTF-8 is the caller's (src/system/qorRegistry).
#include <cstdint>
#include <string>
#include <vector>

namespace qor::platform {

namespace reg {
inline constexpr std::uint32_t HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr std::uint32_t HKEY_CURRENT_USER = 0x80000001;
inline constexpr std::uint32_t HKEY_LOCAL_MACHINE = 0x80000002;

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_NOTIFY = 0x0010;
inline constexpr std::uint32_t KEY_CREATE_LINK = 0x0020;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;
// Rights that change a key: anything asking for one needs a writable store.
inline constexpr std::uint32_t kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000 /*DELETE*/ |
                                              0x00040000 /*WRITE_DAC*/ | 0x00080000 /*WRITE_OWNER*/;

inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;
}  // namespace reg

class Registry {
public:
    using Key = std::uint32_t;
    virtual ~Registry() = default;

    virtual std::int32_t openKey(std::uint32_t root, const std::string& path, std::uint32_t access, Key& key) = 0;
    // RegQueryValueEx: with data == nullptr only type and size are reported; a
    // buffer smaller than the value gives ERROR_MORE_DATA and the needed size.
    virtual std::int32_t queryValue(Key key, const std::string& name, std::uint32_t* type, std::uint8_t* data,
                                    std::uint32_t* size) = 0;
    virtual std::int32_t closeKey(Key key) = 0;

    // Writing, for registration. setValue creates the key and its parents.
    virtual std::int32_t setValue(std::uint32_t root, const std::string& path, const std::string& name,
                                  std::uint32_t type, const std::vector<std::uint8_t>& data) = 0;
    virtual std::int32_t deleteValue(std::uint32_t root, const std::string& path, const std::string& name) = 0;
    // Removes the key with all its subkeys and values.
    virtual std::int32_t deleteKey(std::uint32_t root, const std::string& path) = 0;
    // Removes the key only when it holds neither subkeys nor values
    // (ERROR_ACCESS_DENIED when it does): a parent shared with others goes
    // once the last of them has gone.
    virtual std::int32_t deleteKeyIfEmpty(std::uint32_t root, const std::string& path) = 0;
};

// The registry in force: a replacement put in place through platform/Services.h, else the real one.
Registry& registry();

}  // namespace qor::platform
