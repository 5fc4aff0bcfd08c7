#include "platform/Services.h"

#include <memory>

#include "platform/RealBackends.h"

namespace qor::platform {
namespace {

Services& overrides() {
    static Services s;
    return s;
}

template <typename T>
T& realDefault(std::unique_ptr<T> (*make)()) {
    // One per interface for the process; never destroyed before exit, so that
    // objects torn down late can still reach it.
    static T* instance = make().release();
    return *instance;
}

}  // namespace

Clock& clock() { return overrides().clock ? *overrides().clock : realDefault(&makeSystemClock); }
TimeZone& timeZone() { return overrides().timeZone ? *overrides().timeZone : realDefault(&makeSystemTimeZone); }
Locale& locale() { return overrides().locale ? *overrides().locale : realDefault(&makeSystemLocale); }
Registry& registry() { return overrides().registry ? *overrides().registry : realDefault(&makeFileRegistry); }
MessageBoxes& messageBoxes() {
    return overrides().messageBoxes ? *overrides().messageBoxes : realDefault(&makeQtMessageBoxes);
}
Shell& shell() { return overrides().shell ? *overrides().shell : realDefault(&makeSystemShell); }
Screen& screen() { return overrides().screen ? *overrides().screen : realDefault(&makeQtScreen); }
Pictures& pictures() { return overrides().pictures ? *overrides().pictures : realDefault(&makeQtPictures); }

Services current() { return overrides(); }

void set(const Services& s) {
    Services& o = overrides();
    if (s.clock) o.clock = s.clock;
    if (s.timeZone) o.timeZone = s.timeZone;
    if (s.locale) o.locale = s.locale;
    if (s.registry) o.registry = s.registry;
    if (s.messageBoxes) o.messageBoxes = s.messageBoxes;
    if (s.shell) o.shell = s.shell;
    if (s.screen) o.screen = s.screen;
    if (s.pictures) o.pictures = s.pictures;
}

ScopedServices::ScopedServices(const Services& s) : saved_(overrides()) { set(s); }
ScopedServices::~ScopedServices() { overrides() = saved_; }

}  // namespace qor::platform
