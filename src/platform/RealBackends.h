#pragma once
// The real backends behind the platform's accessors, created on first use.
#include <memory>

#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/MessageBoxes.h"
#include "platform/Pictures.h"
#include "platform/Registry.h"
#include "platform/Screen.h"
#include "platform/Shell.h"
#include "platform/TimeZone.h"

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
