#pragma once
// Values and names written into statement text, so that every character is
// taken as written and none can end the literal or the name.
#include <string>
#include <string_view>

namespace qor::database::engine {

// A text as a literal of the query language ('it''s'), which SQLite reads the same way.
inline std::string quoteText(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + '\'';
}

// A name as a quoted identifier of the SQL handed to SQLite itself ("a""b").
inline std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace qor::database::engine
