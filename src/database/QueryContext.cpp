#include "database/QORDatabase.h"
#include "database/engine/jet/PlatformContext.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/TimeZone.h"

namespace qor::database {

std::shared_ptr<const engine::jet::Context> queryContext() {
    auto context = std::make_shared<engine::jet::Context>();
    context->formats = engine::jet::formatsOf(platform::locale());
    // The seams in force when the function runs, not when the file opened: a
    // test or host that replaces the clock later is still the one asked.
    context->now = [] {
        const automation::Date utc = platform::clock().utcNow();
        return utc.addSeconds(platform::timeZone().offsetAt(utc).offsetSeconds);
    };
    return context;
}

}  // namespace qor::database
