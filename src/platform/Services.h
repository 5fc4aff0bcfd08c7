#pragma once
// Where the library's code finds the outside world. Each interface has an
// accessor declared beside it (platform::clock() in Clock.h, platform::registry()
// in Registry.h, ...), so a user of one includes only that one. This header is
// for whoever replaces them: a test, a benchmark or a host puts its own in
// place for a scope with ScopedServices (or for the process with set()) and
// gets the real ones back when the scope ends. The layers above replace their
// own parts the same way (companion/Services.h, windows/Services.h).
#include "platform/Seams.h"

namespace qor::platform {

class Clock;
class TimeZone;
class Locale;
class Registry;
class MessageBoxes;
class Shell;
class Screen;
class Pictures;

struct Services {
    Clock* clock = nullptr;
    TimeZone* timeZone = nullptr;
    Locale* locale = nullptr;
    Registry* registry = nullptr;
    MessageBoxes* messageBoxes = nullptr;
    Shell* shell = nullptr;
    Screen* screen = nullptr;
    Pictures* pictures = nullptr;

    static constexpr auto members = std::tuple{&Services::clock,        &Services::timeZone, &Services::locale,
                                               &Services::registry,     &Services::messageBoxes,
                                               &Services::shell,        &Services::screen,   &Services::pictures};
};

// Puts the non-null members in force until destroyed, then restores what was there.
using ScopedServices = ScopedOverrides<Services>;

// The replacements in force; null members mean "the real default".
inline Services current() { return overrides<Services>(); }
// Replaces the non-null members of s for the process.
inline void set(const Services& s) { setOverrides(s); }

}  // namespace qor::platform
