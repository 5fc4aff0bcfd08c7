// The database password is a setting of the library, not a constant of the code.
//
// An installation changes it by setting the environment variable
// QOR_DATABASE_PASSWORD in the environment of the host process (for example in
// the launcher or a systemd unit's Environment= line). When the variable is
// unset or empty the shipped value is used, so the existing data files keep
// opening. The password is only ever handed to the engine as the key: it is
// never logged, shown in a message or put on a command line, and the tools that
// open the files (qor-db) read it from this same setting.
#include <cstdlib>

#include "database/QORDatabase.h"

namespace qor::database {
namespace {

constexpr const char* kPasswordVariable = "QOR_DATABASE_PASSWORD";
constexpr const char* kShippedPassword = "r482kvu";

}  // namespace

std::string databasePassword() {
    // An empty key would make the engine open the file unencrypted, which is never
    // what a blank setting means; it falls back to the shipped value instead.
    const char* value = std::getenv(kPasswordVariable);
    if (value && *value) return value;
    return kShippedPassword;
}

std::string connectString() { return "MS ACCESS;pwd=" + databasePassword(); }

}  // namespace qor::database
