#pragma once
// The process environment, for settings that must not outlive their reading
// (the database password): one backend per platform (posix/, win32/).
#include <optional>
#include <string>

namespace qor::system {

// The variable's value, and the variable removed from the process environment,
// so that no program started afterwards inherits it. Nothing when it is unset.
std::optional<std::string> takeEnvironmentVariable(const std::string& name);

}  // namespace qor::system
