/*
 * Builds the errors that engine code throws. The named helpers go through engineError, which sets
 * the engine's source on each one. The functions only return the error, so a caller has to write
 * throw itself.
 */
#pragma once
// The engine's errors: its own numbers, one source, and the standard texts.
#include <cstdint>
#include <string>

#include "automation/Error.h"
#include "database/engine/Engine.h"

namespace qor::database::engine {

inline constexpr const char* kEngineSource = "QORCommonFixtures.engine";

inline automation::Error engineError(std::int32_t number, std::string description) {
    return automation::Error(number, std::move(description), kEngineSource);
}
// With the number's standard text.
inline automation::Error engineError(std::int32_t number) {
    return engineError(number, automation::Error::standardDescription(number));
}

inline automation::Error noCurrentRecord() { return engineError(err::NoCurrentRecord); }
inline automation::Error itemNotFound() { return engineError(err::ItemNotFound); }
inline automation::Error objectClosed() { return engineError(err::ObjectClosed); }
// The text is built here because it carries the count: an expected of 2 gives "Too few parameters.
// Expected 2.".
inline automation::Error tooFewParameters(std::size_t expected) {
    return engineError(err::TooFewParameters, "Too few parameters. Expected " + std::to_string(expected) + ".");
}
// The detail becomes the whole description and the standard text is not added, so pass a complete
// message.
inline automation::Error syntaxError(const std::string& detail) { return engineError(err::SyntaxError, detail); }
inline automation::Error recordDeleted() { return engineError(err::RecordDeleted); }
inline automation::Error notSupported() { return engineError(err::NotSupported); }

}  // namespace qor::database::engine
