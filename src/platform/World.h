#pragma once
// The outside world a process runs against, chosen in one place: each platform
// service is the machine's own or a stand-in built from the options, and the
// choice is in force while the World lives (the earlier one comes back after).
// The scriptable host builds one from its command line; tests and benchmarks
// build theirs through test::World (tests/support/World.h), which adds the
// companion and window doubles.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/Date.h"
#include "platform/Services.h"

namespace qor::platform {

class SettableClock;
namespace fake {
class MemoryRegistry;
}

// A text value (REG_SZ, UTF-8) of the registry held in memory.
struct RegistryValue {
    std::uint32_t hive = 0;  // reg::HKEY_CURRENT_USER or reg::HKEY_LOCAL_MACHINE
    std::string key;         // "Software\\..."
    std::string name;
    std::string text;
};

// Every part left unset is the machine's own.
struct WorldOptions {
    // A settable clock standing at this UTC time until it is moved.
    std::optional<automation::Date> now = {};
    // A zone of the zone database ("Europe/London"), or "UTC+01:00" for a fixed
    // offset that never keeps daylight time. Unknown names are std::invalid_argument.
    std::optional<std::string> zone = {};
    // A locale's formats by name ("en_GB").
    std::optional<std::string> locale = {};
    // A registry held in memory with these values, instead of the .reg files.
    std::optional<std::vector<RegistryValue>> registry = {};
    // Objects of the caller's own, used as they are.
    MessageBoxes* messageBoxes = nullptr;
    Shell* shell = nullptr;
    Screen* screen = nullptr;
    Pictures* pictures = nullptr;
};

class World {
public:
    explicit World(const WorldOptions& options);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The settable clock, or null when the machine's clock is in force.
    SettableClock* clock() const { return clock_.get(); }
    // The registry in memory, or null when the .reg files are in force.
    fake::MemoryRegistry* registry() const { return registry_.get(); }

private:
    Services services(const WorldOptions& options) const;

    std::unique_ptr<SettableClock> clock_;
    std::unique_ptr<TimeZone> zone_;
    std::unique_ptr<Locale> locale_;
    std::unique_ptr<fake::MemoryRegistry> registry_;
    ScopedServices scope_;  // last: put in force once the parts above exist
};

// The zone named as WorldOptions::zone takes it.
std::unique_ptr<TimeZone> makeTimeZone(const std::string& name);

}  // namespace qor::platform
