#pragma once
// The host's output: one JSON object a line, written by the tools' one JSON
// writer. Members keep the order they were added in, so that a line reads the
// way the call that produced it was made.
#include <cstdint>
#include <string>
#include <string_view>

#include "ToolJson.h"
#include "automation/Date.h"
#include "automation/Variant.h"

namespace qor::host {

using tools::Json;

class JsonObject {
public:
    JsonObject& put(std::string_view key, Json value);
    JsonObject& str(std::string_view key, std::string_view utf8) { return put(key, std::string(utf8)); }
    JsonObject& num(std::string_view key, std::int64_t value) { return put(key, value); }
    JsonObject& boolean(std::string_view key, bool value) { return put(key, value); }
    JsonObject& null(std::string_view key) { return put(key, nullptr); }
    JsonObject& date(std::string_view key, automation::Date value) { return put(key, tools::jsonValue(automation::Variant(value))); }
    JsonObject& value(std::string_view key, const automation::Variant& v) { return put(key, tools::jsonValue(v)); }
    JsonObject& object(std::string_view key, const JsonObject& inner) { return put(key, inner.json()); }

    const Json& json() const { return json_; }
    std::string text() const { return tools::jsonText(json_); }

private:
    Json json_ = Json::object();
};

// {"<kind>":{...}}, the form of everything the platform is asked to do.
std::string wrapped(std::string_view kind, const JsonObject& inner);

}  // namespace qor::host
