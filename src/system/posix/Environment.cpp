/*
 * Hands over an environment variable once, copying its text before unsetenv can invalidate the
 * pointer from getenv.
 */
#include "system/Environment.h"

#include <cstdlib>

namespace qor::system {

std::optional<std::string> takeEnvironmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    std::optional<std::string> out;
    if (value) out = value;
    ::unsetenv(name.c_str());
    return out;
}

}  // namespace qor::system
