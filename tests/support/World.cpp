/*
 * Builds the fake surroundings of a test from its options and puts them in force through three
 * scoped service sets. The recording fakes are members of World, and the sets only hold pointers
 * to them.
 */
#include "support/World.h"

#include "platform/RealBackends.h"
#include "system/qorRegistry.h"

namespace qor::test {
namespace {

namespace qorRegistry = system::qorRegistry;

std::vector<platform::RegistryValue> registryOf(const WorldOptions& options) {
    std::vector<platform::RegistryValue> values = options.registry;
    // The switch is added after the caller's own values, on a copy, so the options stay unchanged.
    if (options.trap == Trap::Off)
        values.push_back({platform::reg::HKEY_CURRENT_USER, qorRegistry::kProductKey, qorRegistry::kTestingSwitch,
                          qorRegistry::kSwitchOn});
    return values;
}

}  // namespace

// decodedPictures_ has to be declared before platform_, whose initialiser reads it; it stays null
// for blank pictures, which selects blankPictures instead.
World::World(const WorldOptions& options)
    : decodedPictures_(options.pictures == Pictures::Decoded ? platform::makeQtPictures() : nullptr),
      platform_({.now = options.now,
                 .zone = options.zone,
                 .locale = options.locale,
                 .registry = registryOf(options),
                 .messageBoxes = &boxes,
                 .shell = &shell,
                 .pictures = decodedPictures_ ? decodedPictures_.get() : &blankPictures}),
      companion_({.sounds = &sounds}),
      windows_({.dialogs = &dialogs, .messageTraps = options.trap == Trap::Recording ? &traps : nullptr}) {}

void World::setTestingSwitch(const std::string& value) {
    registry().putString(platform::reg::HKEY_CURRENT_USER, qorRegistry::kProductKey, qorRegistry::kTestingSwitch, value);
}

void World::clearTestingSwitch() {
    registry().deleteValue(platform::reg::HKEY_CURRENT_USER, qorRegistry::kProductKey, qorRegistry::kTestingSwitch);
}

}  // namespace qor::test
