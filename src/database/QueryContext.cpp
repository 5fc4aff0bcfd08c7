#include <map>
#include <mutex>

#include "database/QORDatabase.h"
#include "database/engine/jet/PlatformContext.h"
#include "database/engine/jet/Text.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/TimeZone.h"

namespace qor::database {

std::shared_ptr<const engine::jet::Context> queryContext() {
    // A session opens its file for every operation of a control: the formats
    // and the collator are read from the locale's data once per set of the
    // locale's answers, not at every open.
    const platform::Locale& locale = platform::locale();
    const std::string key = locale.name() + '\n' + locale.formatShortDate(2033, 11, 22) + '\n' +
                            locale.formatShortDate(2033, 1, 2) + '\n' + locale.formatTime24(13, 45);
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const engine::jet::Context>> made;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = made.find(key); it != made.end()) return it->second;
    auto context = std::make_shared<engine::jet::Context>();
    context->formats = engine::jet::formatsOf(locale);
    context->collator = std::make_shared<const engine::jet::TextCollator>(context->formats.name);
    // The seams in force when the function runs, not when the file opened: a
    // test or host that replaces the clock later is still the one asked.
    context->now = [] {
        const automation::Date utc = platform::clock().utcNow();
        return utc.addSeconds(platform::timeZone().offsetAt(utc).offsetSeconds);
    };
    if (made.size() >= 16) made.clear();
    return made.emplace(key, std::move(context)).first->second;
}

}  // namespace qor::database
