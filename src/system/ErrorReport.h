#pragma once
// The library's one way of telling the user about an error nobody expected:
// the modal "Unexpected Error <number>, <context>" box, and the boundary that
// every entry point called from Qt's event loop runs its work inside.
#include <exception>
#include <string>

#include "automation/Error.h"

namespace qor::system {

// The modal box titled "Unexpected Error <number>, <context>" with the error's
// description, critical icon, OK only. It goes through platform::messageBoxes(),
// the system's modal box in a windowed host, so it returns once the user has
// closed it; the error itself is left as it was.
void reportUnexpectedError(const automation::Error& error, const std::string& context);

namespace detail {
// Reports error under context, swallowing any failure of the report itself.
void reportQuietly(const automation::Error& error, const std::string& context) noexcept;
}  // namespace detail

// Runs f where no caller waits for an error and none may pass: a click, a key,
// a timer or a message arriving from Qt's event loop. Whatever f throws stops
// here and is shown with reportUnexpectedError under context; an exception that
// is no automation::Error is shown as error 51, "Internal error".
template <class F>
void reportingErrors(const std::string& context, F&& f) noexcept {
    try {
        f();
    } catch (const automation::Error& e) {
        detail::reportQuietly(e, context);
    } catch (const std::exception& e) {
        detail::reportQuietly(automation::Error(automation::errc::InternalError, e.what()), context);
    } catch (...) {
        detail::reportQuietly(automation::Error::standard(automation::errc::InternalError), context);
    }
}

}  // namespace qor::system
