#pragma once
// The outside world of a test, a benchmark or a demo window under test, built
// in one line and in force while it lives (what was there before comes back
// after):
//
//     test::World world;  // the defaults below
//     test::World world{{.zone = "Europe/London", .locale = "en_GB", .trap = test::Trap::Off}};
//
// The clock stands still at `now` until the test moves it, the zone and the
// locale are the named ones whatever the machine's are, the registry is held
// in memory with the values given, and message boxes, shell, sounds and the
// library's own windows only record. It is built on platform::World and links
// no test framework, so a benchmark can build it too.
#include <string>
#include <vector>

#include "automation/Date.h"
#include "companion/Services.h"
#include "companion/fake/RecordingSound.h"
#include "platform/SettableClock.h"
#include "platform/World.h"
#include "platform/fake/FakePictures.h"
#include "platform/fake/MemoryRegistry.h"
#include "platform/fake/RecordingMessageBoxes.h"
#include "platform/fake/RecordingShell.h"
#include "windows/Services.h"
#include "windows/fake/RecordingDialogs.h"
#include "windows/fake/RecordingMessageTraps.h"

namespace qor::test {

// The fixture list's trap window.
enum class Trap {
    Recording,  // windows that listen nowhere; the test delivers to them (traps.created())
    Off,        // the user's "Testing" switch is "Yes": the fixture list makes none
    Real,       // the real window, reached by another program through its socket
};

// How pictures load: blank ones of any file that exists, or decoded by Qt.
enum class Pictures { Blank, Decoded };

struct WorldOptions {
    automation::Date now = automation::Date::fromParts(2026, 12, 20, 12, 0, 0);  // UTC
    std::string zone = "UTC+01:00";  // or a zone of the zone database, "Europe/London"
    std::string locale = "en_US";
    std::vector<platform::RegistryValue> registry = {};
    Trap trap = Trap::Recording;
    Pictures pictures = Pictures::Blank;
};

class World {
public:
    explicit World(const WorldOptions& options = {});
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Sets the user's "Testing" switch to value (any text), or removes it.
    void setTestingSwitch(const std::string& value);
    void clearTestingSwitch();

    platform::SettableClock& clock() { return *platform_.clock(); }
    platform::fake::MemoryRegistry& registry() { return *platform_.registry(); }

    platform::fake::RecordingMessageBoxes boxes;
    platform::fake::RecordingShell shell;
    platform::fake::FakePictures blankPictures;  // the loader in force with Pictures::Blank
    companion::fake::RecordingSounds sounds;
    windows::fake::RecordingDialogs dialogs;
    windows::fake::RecordingMessageTraps traps;  // the maker in force with Trap::Recording

private:
    std::unique_ptr<platform::Pictures> decodedPictures_;
    platform::World platform_;
    companion::ScopedServices companion_;
    windows::ScopedServices windows_;
};

}  // namespace qor::test
