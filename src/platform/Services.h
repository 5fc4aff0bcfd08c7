#pragma once
// Where the library's code finds the outside world. Each service has a real
// default, created on first use; tests and hosts put their own in place with
// ScopedServices (or set() for the whole process) and get the real one back
// when the scope ends. Everything runs on the one user-interface thread.
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/MessageBoxes.h"
#include "platform/Pictures.h"
#include "platform/Registry.h"
#include "platform/Screen.h"
#include "platform/Shell.h"
#include "platform/TimeZone.h"

namespace qor::platform {

struct Services {
    Clock* clock = nullptr;
    TimeZone* timeZone = nullptr;
    Locale* locale = nullptr;
    Registry* registry = nullptr;
    MessageBoxes* messageBoxes = nullptr;
    Shell* shell = nullptr;
    Screen* screen = nullptr;
    Pictures* pictures = nullptr;
};

Clock& clock();
TimeZone& timeZone();
Locale& locale();
Registry& registry();
MessageBoxes& messageBoxes();
Shell& shell();
Screen& screen();
Pictures& pictures();

// The services in force; null members mean "the real default".
Services current();
// Replaces the non-null members of s for the process.
void set(const Services& s);

// Puts the non-null members of s in force until destroyed, then restores what was there.
class ScopedServices {
public:
    explicit ScopedServices(const Services& s);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services saved_;
};

}  // namespace qor::platform
