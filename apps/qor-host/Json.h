#pragma once
// The host's output: one JSON object a line. Keys keep the order they were
// added in, so that a line reads the way the call that produced it was made.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/Date.h"
#include "automation/Variant.h"

namespace qor::host {

// A JSON string literal. Texts are meant to be UTF-8; a byte sequence that is
// not becomes U+FFFD, so that every line stays valid JSON whatever a database
// field or a command line holds.
std::string jsonString(std::string_view utf8);
// A number; NaN and the infinities, which JSON cannot write, become null.
std::string jsonNumber(double value);
// "YYYY-MM-DDTHH:MM:SS", to the nearest second.
std::string isoDate(automation::Date date);
// Empty and Null are null, Booleans true/false, dates ISO text.
std::string jsonValue(const automation::Variant& value);

class JsonObject {
public:
    JsonObject& raw(std::string_view key, std::string json);
    JsonObject& str(std::string_view key, std::string_view utf8) { return raw(key, jsonString(utf8)); }
    JsonObject& num(std::string_view key, std::int64_t value) { return raw(key, std::to_string(value)); }
    JsonObject& boolean(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    JsonObject& null(std::string_view key) { return raw(key, "null"); }
    JsonObject& date(std::string_view key, automation::Date value) { return raw(key, jsonString(isoDate(value))); }
    JsonObject& value(std::string_view key, const automation::Variant& v) { return raw(key, jsonValue(v)); }
    JsonObject& object(std::string_view key, const JsonObject& inner) { return raw(key, inner.text()); }

    std::string text() const;

private:
    std::vector<std::pair<std::string, std::string>> members_;
};

// {"<kind>":{...}}, the form of everything the platform is asked to do.
std::string wrapped(std::string_view kind, const JsonObject& inner);

}  // namespace qor::host
