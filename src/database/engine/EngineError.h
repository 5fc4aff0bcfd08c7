#pragma once
// The engine's errors: its own numbers, one source, and the standard texts.
#include <cstdint>
#include <string>

#include "automation/Error.h"

namespace qor::database::engine {

inline constexpr const char* kEngineSource = "QORCommonFixtures.engine";

inline automation::Error engineError(std::int32_t number, std::string description) {
    return automation::Error(number, std::move(description), kEngineSource);
}

automation::Error noCurrentRecord();
automation::Error itemNotFound();
automation::Error objectClosed();
automation::Error tooFewParameters(std::size_t expected);
automation::Error syntaxError(const std::string& detail);

}  // namespace qor::database::engine
