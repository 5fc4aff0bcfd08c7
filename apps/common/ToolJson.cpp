/*
 * Turns the library's dates and variants into JSON values, and a JSON value into one line of text.
 */
#include "ToolJson.h"

#include <cmath>
#include <cstdio>

namespace qor::tools {

std::string isoDate(automation::Date date) {
    const auto p = date.parts();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

Json jsonValue(const automation::Variant& value) {
    using automation::VarType;
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null: return nullptr;
    case VarType::Boolean: return value.toBoolean();
    case VarType::Integer:
    case VarType::Long: return value.toLong();
    case VarType::Double: {
        const double d = value.toDouble();
        return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case VarType::Date: return isoDate(value.toDate());
    case VarType::String: return value.asString();
    }
    return nullptr;
}

std::string jsonText(const Json& value) {
    // The indent of -1 keeps everything on one line, and false leaves non-ASCII characters
    // unescaped. Without the replace handler dump() would throw on a text that is not UTF-8.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace qor::tools
