/*
 * Turns the type text of a column or parameter declaration into a storage kind, and that kind into
 * the coarser value type the translator reasons with. The text is cut at its first parenthesis,
 * trimmed and upper-cased, then compared with known names, as a whole or word by word. Text that
 * matches nothing ends as Storage::Any and so as Type::Unknown, never as an error.
 */
#include "database/engine/jet/Types.h"

#include <string>

#include "automation/Ascii.h"

namespace qor::database::engine::jet {

namespace ascii = automation::ascii;

namespace {

// "text (50)" -> "TEXT".
std::string normalised(std::string_view declared) {
    if (const auto paren = declared.find('('); paren != std::string_view::npos) declared = declared.substr(0, paren);
    return ascii::upper(ascii::trim(declared));
}

// Finds word only where no letter or digit touches it: "LONG INTEGER" contains INTEGER, while
// "INTEGER2" does not, because a 2 follows. After a failed hit the search moves on by one
// character, so a later whole word is still found.
bool hasWord(const std::string& d, std::string_view word) {
    for (std::size_t at = d.find(word); at != std::string::npos; at = d.find(word, at + 1)) {
        const bool startOk = at == 0 || !ascii::isAlnum(d[at - 1]);
        const std::size_t end = at + word.size();
        const bool endOk = end == d.size() || !ascii::isAlnum(d[end]);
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
    // A bare INTEGER is a Long here; Storage::Integer is reached only through SHORT, SMALLINT and
    // INTEGER2 above.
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
    // Any leaves the switch and shares the Unknown result below.
    case Storage::Any: break;
    }
    return Type::Unknown;
}

Type typeOfDeclared(std::string_view declared) { return typeOf(storageOfDeclared(declared)); }

}  // namespace qor::database::engine::jet
