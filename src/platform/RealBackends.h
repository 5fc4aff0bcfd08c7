#pragma once
// The real backends behind Services, created on first use.
#include <memory>

#include "platform/Services.h"

namespace qor::platform {

std::unique_ptr<Clock> makeSystemClock();
std::unique_ptr<TimeZone> makeSystemTimeZone();      // follows TZ
std::unique_ptr<Locale> makeSystemLocale();          // follows LANG / LC_TIME
std::unique_ptr<Registry> makeFileRegistry();        // the .reg store, paths from the environment
std::unique_ptr<MessageBoxes> makeQtMessageBoxes();
std::unique_ptr<Shell> makeSystemShell();
std::unique_ptr<Screen> makeQtScreen();
std::unique_ptr<Pictures> makeQtPictures();

}  // namespace qor::platform
