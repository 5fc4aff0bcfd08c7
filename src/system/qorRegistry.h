#pragma once
// Single registry values read as text. Every failure reads as the empty text,
// which callers take as "not set". Texts are UTF-8 here and ANSI at the
// Registry interface.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/Registry.h"

namespace qor::system::qorRegistry {

// The current user's key of the product, and its switch: "Yes" there starts
// the fixture list without its message trap, so that no other program can
// reach a test installation.
inline constexpr const char* kProductKey = "Software\\Velmora Rovezu";
inline constexpr const char* kTestingSwitch = "Testing";
inline constexpr const char* kSwitchOn = "Yes";
// The values under the machine's key that "registrypath" names, overriding the user's team.
inline constexpr const char* kRealTeamName = "RealTeamName";
inline constexpr const char* kRealTeamID = "RealTeamID";

// Nothing read, a text, or a 32-bit signed integer.
using RegValue = std::variant<std::monostate, std::string, std::int32_t>;

// Empty gives "", an integer its decimal digits ("-1" for 0xFFFFFFFF), a text itself.
std::string toText(const RegValue& value);

std::string getHKLMValue(const std::string& valueName, const std::string& keyPath);
std::string getHKCUValue(const std::string& valueName, const std::string& keyPath);

RegValue getRegValue(std::uint32_t root, const std::string& keyPath, const std::string& valueName);
// Reads the value of an open key into value; the status of the last registry
// call (0 on success). value keeps what it held when nothing could be read.
std::int32_t queryRegValue(platform::Registry::Key key, const std::string& valueName, RegValue& value);

}  // namespace qor::system::qorRegistry
