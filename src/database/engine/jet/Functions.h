#pragma once
// The expression functions of the query language, registered on an SQLite
// connection with Jet's types: dates are Automation serials (REAL), Booleans
// -1 and 0, Null passes through the text, date and number functions and is
// error 94 for the conversions (CLng(Null)), a wrong argument type is error
// 13, an argument out of range error 5. The translator calls them under the
// names of the catalogue below (jet_left, jet_dateadd, ...), never under the
// names SQLite's own functions have.
//
// "Now" and the user's formats come from the Context, so that the functions
// read neither the machine's clock nor its locale.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Date.h"
#include "automation/Error.h"
#include "database/engine/jet/LocaleFormats.h"
#include "database/engine/jet/Types.h"

struct sqlite3;

namespace qor::database::engine::jet {

class TextCollator;

struct Context {
    // The user's local date and time now.
    std::function<automation::Date()> now;
    LocaleFormats formats;
    // The text order; left empty, one is made for formats.name.
    std::shared_ptr<const TextCollator> collator;
};

// Registers the text collation and every function on db. The context lives as
// long as the connection; one call per connection.
void registerFunctions(sqlite3* db, std::shared_ptr<const Context> context);

// The error a function raised, read back from SQLite's message for the failed
// statement; nothing when the message is not one of ours.
std::optional<automation::Error> functionError(std::string_view sqliteMessage);

enum class FunctionKind : std::uint8_t {
    Scalar,     // a registered function
    Aggregate,  // a registered aggregate
    Native,     // SQLite's own aggregate under sqlName (count, sum, avg, min, max)
    Special,    // written out by the translator (IIf, Nz, Switch, IsNull)
};

struct FunctionInfo {
    std::string_view name;     // as the language spells it: "DateAdd"
    std::string_view sqlName;  // as registered: "jet_dateadd"
    int minArgs = 0;
    int maxArgs = 0;           // -1: any number
    Type result = Type::Unknown;
    FunctionKind kind = FunctionKind::Scalar;
};

// Looked up without regard to case; a trailing '$' (Left$, Format$) names the
// same function.
const FunctionInfo* findFunction(std::string_view name);
const std::vector<FunctionInfo>& functionCatalogue();

// The operators whose meaning differs from SQLite's, registered with the functions.
namespace op {
inline constexpr const char* Like = "jet_like";            // (text, pattern [, negate]) -> -1/0/Null
inline constexpr const char* Concat = "jet_concat";        // &, any number of operands
inline constexpr const char* Add = "jet_add";              // +: texts join, numbers add
inline constexpr const char* Subtract = "jet_sub";
inline constexpr const char* Multiply = "jet_mul";
inline constexpr const char* Divide = "jet_div";           // /: always a fraction
inline constexpr const char* IntegerDivide = "jet_intdiv"; // \ on rounded operands
inline constexpr const char* Modulo = "jet_mod";           // Mod on rounded operands
inline constexpr const char* Power = "jet_pow";            // ^
inline constexpr const char* Not = "jet_not";              // bitwise, with Jet's Null rules
inline constexpr const char* And = "jet_and";
inline constexpr const char* Or = "jet_or";
inline constexpr const char* Xor = "jet_xor";
inline constexpr const char* Eqv = "jet_eqv";
inline constexpr const char* Imp = "jet_imp";
inline constexpr const char* Store = "jet_store";          // (value, storage code): a value as a column keeps it
inline constexpr const char* DateText = "jet_datetext";    // a date as General Date text
}  // namespace op

// The one-letter code jet_store takes for a column's storage.
char storageCode(Storage storage);

}  // namespace qor::database::engine::jet
