#include "platform/World.h"

#include <cstdio>
#include <stdexcept>

#include "platform/SettableClock.h"
#include "platform/fake/FixedTimeZone.h"
#include "platform/fake/MemoryRegistry.h"
#include "platform/qt/NamedLocale.h"
#include "platform/qt/NamedTimeZone.h"

namespace qor::platform {

std::unique_ptr<TimeZone> makeTimeZone(const std::string& name) {
    // "UTC+hh:mm" / "UTC-hh:mm", as FixedTimeZone names itself.
    int hours = 0, minutes = 0, used = 0;
    char sign = 0;
    // %n stores the characters consumed without adding to the count of 3, so trailing text fails
    // the length test and the name is tried as a named zone. "UTC-05:30" gives -(5 * 60 + 30) * 60
    // = -19800 seconds.
    if (std::sscanf(name.c_str(), "UTC%c%2d:%2d%n", &sign, &hours, &minutes, &used) == 3 &&
        static_cast<std::size_t>(used) == name.size() && (sign == '+' || sign == '-') && minutes < 60) {
        const int seconds = (hours * 60 + minutes) * 60;
        return std::make_unique<fake::FixedTimeZone>(sign == '-' ? -seconds : seconds);
    }
    return std::make_unique<qt::NamedTimeZone>(name);
}

World::World(const WorldOptions& options)
    : clock_(options.now ? std::make_unique<SettableClock>(*options.now) : nullptr),
      zone_(options.zone ? makeTimeZone(*options.zone) : nullptr),
      locale_(options.locale ? std::make_unique<qt::NamedLocale>(*options.locale) : nullptr),
      registry_(options.registry ? std::make_unique<fake::MemoryRegistry>() : nullptr),
      scope_(services(options)) {
    if (registry_) {
        for (const auto& v : *options.registry) registry_->putString(v.hive, v.key, v.name, v.text);
    }
}

World::~World() = default;

// Runs while members are still being initialised, so the parts it reads must be declared before
// scope_.
Services World::services(const WorldOptions& options) const {
    return Services{.clock = clock_.get(),
                    .timeZone = zone_.get(),
                    .locale = locale_.get(),
                    .registry = registry_.get(),
                    .messageBoxes = options.messageBoxes,
                    .shell = options.shell,
                    .screen = options.screen,
                    .pictures = options.pictures};
}

}  // namespace qor::platform
