/*
 * Turns an automation::Error into a message box, with a variant for callers that cannot let an
 * exception out.
 */
#include "system/ErrorReport.h"

#include "platform/MessageBoxes.h"

namespace qor::system {

void reportUnexpectedError(const automation::Error& error, const std::string& context) {
    platform::MessageBoxRequest request;
    request.text = error.description();
    request.title = "Unexpected Error " + std::to_string(error.number()) + ", " + context;
    request.buttons = platform::MessageBoxButtons::Ok;
    request.icon = platform::MessageBoxIcon::Critical;
    platform::messageBoxes().show(request);
}

namespace detail {

void reportQuietly(const automation::Error& error, const std::string& context) noexcept {
    // reportingErrors calls this from its own handlers and is noexcept, so an exception escaping
    // here would end the program.
    try {
        reportUnexpectedError(error, context);
    } catch (...) {
        // The box itself failing leaves nothing more to do.
    }
}

}  // namespace detail
}  // namespace qor::system
