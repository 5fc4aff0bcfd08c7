#include "database/engine/jet/Types.h"

#include <cctype>
#include <string>

namespace qor::database::engine::jet {

namespace {

std::string normalised(std::string_view declared) {
    std::string d;
    for (char c : declared) d += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const auto paren = d.find('('); paren != std::string::npos) d.resize(paren);
    while (!d.empty() && d.back() == ' ') d.pop_back();
    while (!d.empty() && d.front() == ' ') d.erase(0, 1);
    return d;
}

bool hasWord(const std::string& d, std::string_view word) {
    for (std::size_t at = d.find(word); at != std::string::npos; at = d.find(word, at + 1)) {
        const bool startOk = at == 0 || !std::isalnum(static_cast<unsigned char>(d[at - 1]));
        const std::size_t end = at + word.size();
        const bool endOk = end == d.size() || !std::isalnum(static_cast<unsigned char>(d[end]));
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace

Storage storageOfDeclared(std::string_view declared) {
    const std::string d = normalised(declared);
    if (d.empty()) return Storage::Any;
    if (d == "DATETIME" || d == "DATE" || d == "TIME" || d == "TIMESTAMP") return Storage::Date;
    if (d == "YESNO" || d == "BIT" || d == "BOOLEAN" || d == "BOOL" || d == "LOGICAL" || d == "LOGICAL1") {
        return Storage::Boolean;
    }
    if (d == "BYTE" || d == "TINYINT" || d == "INTEGER1") return Storage::Byte;
    if (d == "SHORT" || d == "SMALLINT" || d == "INTEGER2") return Storage::Integer;
    if (d == "LONG" || d == "INTEGER" || d == "INT" || d == "COUNTER" || d == "AUTOINCREMENT" || d == "INTEGER4" ||
        d == "BIGINT" || hasWord(d, "INTEGER")) {
        return Storage::Long;
    }
    if (d == "SINGLE" || d == "FLOAT4" || d == "IEEESINGLE") return Storage::Single;
    if (d == "CURRENCY" || d == "MONEY") return Storage::Currency;
    if (hasWord(d, "DOUBLE") || d == "REAL" || d == "FLOAT" || d == "FLOAT8" || d == "NUMERIC" || d == "DECIMAL" ||
        d == "NUMBER" || d == "IEEEDOUBLE") {
        return Storage::Double;
    }
    if (hasWord(d, "TEXT") || hasWord(d, "CHAR") || hasWord(d, "VARCHAR") || d == "MEMO" || d == "STRING" ||
        d == "CLOB" || d == "LONGTEXT" || d == "LONGCHAR" || d == "NOTE") {
        return Storage::Text;
    }
    return Storage::Any;
}

Type typeOf(Storage storage) {
    switch (storage) {
    case Storage::Boolean: return Type::Boolean;
    case Storage::Byte:
    case Storage::Integer:
    case Storage::Long: return Type::Integer;
    case Storage::Single:
    case Storage::Double:
    case Storage::Currency: return Type::Double;
    case Storage::Date: return Type::Date;
    case Storage::Text: return Type::Text;
    case Storage::Any: break;
    }
    return Type::Unknown;
}

Type typeOfDeclared(std::string_view declared) { return typeOf(storageOfDeclared(declared)); }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // ASCII only, without the C library's locale: this runs per row in the functions.
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(static_cast<unsigned char>(a[i])) != upper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace qor::database::engine::jet
