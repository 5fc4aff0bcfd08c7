// The database password is a setting of the library, not a constant of the code.
//
// An installation changes it by setting the environment variable
// QOR_DATABASE_PASSWORD in the environment of the host process (for example in
// the launcher or a systemd unit's Environment= line); a host may also set it
// with setDatabasePassword. When the variable is unset or empty the shipped
// value is used, so the existing data files keep opening.
//
// The variable is read once, as the library is loaded, and removed from the
// process environment there and then: every program started afterwards (the
// shell's opener for the update page, and whatever that starts) would otherwise
// inherit it. The password is only ever handed to the engine as the key: it is
// never logged, shown in a message or put on a command line, and the tools that
// open the files (qor-db) read it from this same setting.
#include "database/QORDatabase.h"
#include "system/Environment.h"

namespace qor::database {
namespace {

constexpr const char* kPasswordVariable = "QOR_DATABASE_PASSWORD";
constexpr const char* kShippedPassword = "r482kvu";

// An empty key would make the engine open the file unencrypted, which is never
// what a blank setting means; it falls back to the shipped value instead.
std::string orShipped(const std::string& value) { return value.empty() ? std::string(kShippedPassword) : value; }

// Never freed, so that a session opened from a late destructor still finds it.
std::string& setting() {
    static std::string* const value = [] {
        return new std::string(orShipped(system::takeEnvironmentVariable(kPasswordVariable).value_or("")));
    }();
    return *value;
}

// At load, before a host or a tool could start anything.
[[maybe_unused]] const bool kReadAtLoad = (setting(), true);

}  // namespace

std::string databasePassword() { return setting(); }

void setDatabasePassword(const std::string& password) { setting() = orShipped(password); }

std::string connectString() { return "MS ACCESS;pwd=" + databasePassword(); }

}  // namespace qor::database
