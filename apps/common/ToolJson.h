#pragma once
// The one JSON writer of the tools (qor-db --json, qor-host): objects keep
// their members in the order they were added, so that a line reads the way
// the call or the row that produced it runs; every line is valid UTF-8.
#include <nlohmann/json.hpp>
#include <string>

#include "automation/Date.h"
#include "automation/Variant.h"

namespace qor::tools {

using Json = nlohmann::ordered_json;

// "YYYY-MM-DDTHH:MM:SS", to the nearest second, with no zone: the one form of
// a date in every tool's JSON.
std::string isoDate(automation::Date date);

// Empty and Null are null, Booleans true/false, numbers numbers, dates ISO
// texts, texts strings. NaN and the infinities, which a REAL column can hold
// and JSON cannot write, become null; a date outside the calendar's range is
// the library's error 6 (Overflow), as wherever it is read.
Json jsonValue(const automation::Variant& value);

// The value on one line, as UTF-8. Texts are meant to be UTF-8; each byte
// sequence in a text or a name that is not becomes U+FFFD, so that no field or
// argument can make a line that a JSON reader refuses.
std::string jsonText(const Json& value);

}  // namespace qor::tools
