#pragma once
// The shell's open action: xdg-open started directly, without a shell.
#include <QStringList>
#include <optional>

#include "platform/Shell.h"

namespace qor::platform::qt {

// ShellExecute's failure codes (success is any value above 32).
inline constexpr std::int32_t kShellFileNotFound = 2;
inline constexpr std::int32_t kShellNoAssociation = 31;
inline constexpr std::int32_t kShellOk = 42;

// The arguments for xdg-open, or nullopt for a request it cannot carry out.
// A target beginning with '-' would be read as an option: it is made a path
// ("./-x"); a web address never begins with '-'.
std::optional<QStringList> openArguments(const ShellRequest& request);

}  // namespace qor::platform::qt
