#pragma once
// One registry hive in memory and its text form, the .reg format
// ("Windows Registry Editor Version 5.00"). Names are kept in UTF-8 with their
// original case and matched without regard to case, as the system does. Value
// data are kept as the Registry interface hands them out: string types
// (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) in the ANSI code page with their
// terminating zeros, every other type as raw bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::platform::regstore {

struct RegValue {
    std::string name;  // empty: the key's default value, "@" in the file
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct RegKey {
    std::string name;
    std::vector<RegValue> values;
    std::vector<RegKey> subkeys;

    RegKey* subkey(std::string_view name);
    const RegKey* subkey(std::string_view name) const;
    RegValue* value(std::string_view name);
    const RegValue* value(std::string_view name) const;
};

// Key path components; "Software\\\\Velmora\\" gives {"Software", "Velmora"}.
std::vector<std::string> splitKeyPath(std::string_view path);
bool sameName(std::string_view a, std::string_view b);

class Hive {
public:
    RegKey& root() { return root_; }
    const RegKey& root() const { return root_; }
    RegKey* find(const std::vector<std::string>& path);
    const RegKey* find(const std::vector<std::string>& path) const;
    RegKey& ensure(const std::vector<std::string>& path);
    // False when there is no such key; the root itself is never removed.
    bool remove(const std::vector<std::string>& path);

private:
    RegKey root_;
};

// Reads the text of a .reg file (UTF-8, or UTF-16LE with its byte-order mark)
// whose keys are written under hiveName ("HKEY_CURRENT_USER"). Broken lines and
// keys under another hive are skipped: what cannot be read is simply absent.
Hive parseRegText(std::string_view bytes, std::string_view hiveName);
// The UTF-8 text of the hive, readable by parseRegText.
std::string writeRegText(const Hive& hive, std::string_view hiveName);

}  // namespace qor::platform::regstore
