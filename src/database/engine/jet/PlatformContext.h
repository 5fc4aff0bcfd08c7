#pragma once
// The functions' context from the platform's seams, as the engine passes it
// to registerFunctions: "now" is the clock's time in the user's zone, the
// formats are the user's locale's. The seams stay Qt's business; this file
// only calls their interfaces.
#include <memory>

#include "database/engine/jet/Functions.h"
#include "database/engine/jet/LocaleFormats.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/TimeZone.h"

namespace qor::database::engine::jet {

// The short date exactly as the locale writes it (so that Format's "Short
// Date" agrees with every other date text the library shows); names,
// separators, the long formats and the week rules from ICU's data for the
// locale's name.
LocaleFormats formatsOf(const platform::Locale& locale);

// clock and zone must outlive the context: "now" reads them at every call.
std::shared_ptr<const Context> contextOf(const platform::Clock& clock, const platform::TimeZone& zone,
                                         const platform::Locale& locale);

}  // namespace qor::database::engine::jet
