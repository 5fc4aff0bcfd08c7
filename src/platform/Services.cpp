/*
 * Looks up the service in force on each call: the shared overrides are read anew, and a real
 * backend is made only when a call first finds no replacement. A reference kept across a change of
 * overrides still names the earlier object.
 */
#include "platform/Services.h"

#include "platform/RealBackends.h"

namespace qor::platform {

Clock& clock() { return replacementOrReal(overrides<Services>().clock, &makeSystemClock); }
TimeZone& timeZone() { return replacementOrReal(overrides<Services>().timeZone, &makeSystemTimeZone); }
Locale& locale() { return replacementOrReal(overrides<Services>().locale, &makeSystemLocale); }
Registry& registry() { return replacementOrReal(overrides<Services>().registry, &makeFileRegistry); }
MessageBoxes& messageBoxes() { return replacementOrReal(overrides<Services>().messageBoxes, &makeQtMessageBoxes); }
Shell& shell() { return replacementOrReal(overrides<Services>().shell, &makeSystemShell); }
Screen& screen() { return replacementOrReal(overrides<Services>().screen, &makeQtScreen); }
Pictures& pictures() { return replacementOrReal(overrides<Services>().pictures, &makeQtPictures); }

}  // namespace qor::platform
