#include "Json.h"

#include <cmath>
#include <cstdio>

namespace qor::host {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF are not well formed).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return len;
}

}  // namespace

std::string jsonString(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", c);
                        out += buf;
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const std::size_t len = utf8SequenceLength(utf8, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(utf8.substr(i, len));
            i += len;
        }
    }
    out += '"';
    return out;
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    return automation::formatNumber(value);
}

std::string isoDate(automation::Date date) {
    const auto p = date.parts();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

std::string jsonValue(const automation::Variant& value) {
    using automation::VarType;
    switch (value.type()) {
        case VarType::Empty:
        case VarType::Null: return "null";
        case VarType::Boolean: return value.toBoolean() ? "true" : "false";
        case VarType::Integer:
        case VarType::Long: return std::to_string(value.toLong());
        case VarType::Double: return jsonNumber(value.toDouble());
        case VarType::Date: return jsonString(isoDate(value.toDate()));
        case VarType::String: return jsonString(value.asString());
    }
    return "null";
}

JsonObject& JsonObject::raw(std::string_view key, std::string json) {
    members_.emplace_back(std::string(key), std::move(json));
    return *this;
}

std::string JsonObject::text() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, json] : members_) {
        if (!first) out += ',';
        first = false;
        out += jsonString(key);
        out += ':';
        out += json;
    }
    out += '}';
    return out;
}

std::string wrapped(std::string_view kind, const JsonObject& inner) {
    return JsonObject().object(kind, inner).text();
}

}  // namespace qor::host
