#include "system/Environment.h"

#include <windows.h>

#include <cstdlib>

#include "automation/win32/WideText.h"

namespace qor::system {

// The process's own environment block, which programs it starts inherit; the
// C runtime keeps a copy of its own, which is cleared as well.
std::optional<std::string> takeEnvironmentVariable(const std::string& name) {
    const std::wstring wname = automation::win32::widen(name);
    std::optional<std::string> out;
    const DWORD n = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n > 0) {
        std::wstring value(n, L'\0');
        value.resize(::GetEnvironmentVariableW(wname.c_str(), value.data(), n));
        out = automation::win32::narrow(value);
    }
    ::SetEnvironmentVariableW(wname.c_str(), nullptr);
    ::_putenv_s(name.c_str(), "");
    return out;
}

}  // namespace qor::system
