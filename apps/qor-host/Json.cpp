/*
 * Sets members of a JSON object through one function that returns the object, so calls chain.
 */
#include "Json.h"

namespace qor::host {

JsonObject& JsonObject::put(std::string_view key, Json value) {
    json_[std::string(key)] = std::move(value);
    return *this;
}

std::string wrapped(std::string_view kind, const JsonObject& inner) {
    return JsonObject().object(kind, inner).text();
}

}  // namespace qor::host
