#pragma once
// The outside world of a fixture list test: 20 December 2026 12:00 UTC standing
// still, a zone one hour east of UTC without daylight time, US formats, message
// boxes, registry and shell in memory, and sound players that only record.
#include <string>

#include "companion/fake/RecordingSound.h"
#include "platform/Services.h"
#include "platform/fake/Fakes.h"

namespace qor::test::fixturelist {

struct TestServices {
    platform::SettableClock clock{automation::Date::fromParts(2026, 12, 20, 12, 0, 0)};
    platform::fake::FixedTimeZone zone{3600};
    platform::qt::NamedLocale locale{"en_US"};
    platform::fake::RecordingMessageBoxes boxes;
    platform::fake::MemoryRegistry registry;
    platform::fake::RecordingShell shell;
    platform::ScopedServices scope{{&clock, &zone, &locale, &registry, &boxes, &shell, nullptr, nullptr}};
    companion::fake::ScopedRecordingSounds sounds;

    void setTesting(const std::string& value) {
        registry.putString(platform::reg::HKEY_CURRENT_USER, "Software\\Velmora Rovezu", "Testing", value);
    }
    void clearTesting() {
        registry.deleteValue(platform::reg::HKEY_CURRENT_USER, "Software\\Velmora Rovezu", "Testing");
    }
};

}  // namespace qor::test::fixturelist
