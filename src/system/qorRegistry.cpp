#include "system/qorRegistry.h"

#include <vector>

#include "automation/CodePage.h"
#include "platform/Registry.h"

namespace qor::system::qorRegistry {

namespace reg = platform::reg;

std::string toText(const RegValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* n = std::get_if<std::int32_t>(&value)) return std::to_string(*n);
    return {};
}

std::string getHKLMValue(const std::string& valueName, const std::string& keyPath) {
    return toText(getRegValue(reg::HKEY_LOCAL_MACHINE, keyPath, valueName));
}

std::string getHKCUValue(const std::string& valueName, const std::string& keyPath) {
    return toText(getRegValue(reg::HKEY_CURRENT_USER, keyPath, valueName));
}

RegValue getRegValue(std::uint32_t root, const std::string& keyPath, const std::string& valueName) {
    RegValue result;
    platform::Registry& registry = platform::registry();
    platform::Registry::Key key = 0;
    // Reading needs only the read rights. Asking for write rights as well
    // would make a machine-wide value (the installation's team override)
    // unreadable to every user without administrative rights.
    if (registry.openKey(root, automation::utf8ToAnsi(keyPath), reg::KEY_READ, key) != reg::ERROR_SUCCESS) return result;
    queryRegValue(key, valueName, result);
    registry.closeKey(key);
    return result;
}

std::int32_t queryRegValue(platform::Registry::Key key, const std::string& valueName, RegValue& value) {
    platform::Registry& registry = platform::registry();
    const std::string name = automation::utf8ToAnsi(valueName);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::int32_t status = registry.queryValue(key, name, &type, nullptr, &size);
    if (status != reg::ERROR_SUCCESS) return status;

    switch (type) {
    case reg::REG_SZ:
    case reg::REG_EXPAND_SZ: {
        if (size == 0) return status;
        std::vector<std::uint8_t> buffer(size, 0);
        status = registry.queryValue(key, name, &type, buffer.data(), &size);
        if (status != reg::ERROR_SUCCESS) {
            value = RegValue{};
            return status;
        }
        // Up to the first zero. A value stored without its terminating zero
        // keeps its last character, which cutting the size by one would lose;
        // what follows a zero inside the data is no part of the text.
        std::size_t length = 0;
        while (length < size && length < buffer.size() && buffer[length] != 0) ++length;
        value = automation::ansiToUtf8(std::string_view(reinterpret_cast<const char*>(buffer.data()), length));
        return status;
    }
    case reg::REG_BINARY:
    case reg::REG_DWORD: {
        // Data longer than 4 bytes give their first 4: the integer is all the
        // caller can hold, and nothing is written past it.
        std::vector<std::uint8_t> buffer(size, 0);
        status = registry.queryValue(key, name, &type, buffer.empty() ? nullptr : buffer.data(), &size);
        if (status != reg::ERROR_SUCCESS) return status;
        std::uint32_t n = 0;
        for (std::size_t i = 0; i < 4 && i < buffer.size() && i < size; ++i) n |= static_cast<std::uint32_t>(buffer[i]) << (8 * i);
        value = static_cast<std::int32_t>(n);
        return status;
    }
    default:
        return status;
    }
}

}  // namespace qor::system::qorRegistry
