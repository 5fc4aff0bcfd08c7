#pragma once
// The query language the data files are written in, and its translation to the
// SQL of the embedded SQLite.
//
// Supported, beyond what SQLite itself accepts:
//   PARAMETERS name type, ...;   a prefix that declares named parameters; the
//                                names (bare or [bracketed]) may then be used
//                                as values anywhere in the statement and are
//                                bound, never pasted into the text.
//   #MM/DD/YYYY#, #YYYY/M/D#     date literals (also with '-' between the parts,
//   #12/20/2026 14:30:00#        a two-digit year 00-29 = 20xx, 30-99 = 19xx,
//   #2:30 PM#                    an optional time with AM/PM), turned into the
//                                Automation date serial (REAL).
//   TRUE, FALSE, YES, NO         -1 and 0.
//   [bracketed name]             a name with any characters but ']'.
//   "text"                       a text literal, like 'text'.
//   a & b                        text concatenation (NULL propagates, as with ||).
//   DISTINCTROW                  DISTINCT.
//   In CREATE TABLE: COUNTER and AUTOINCREMENT as a column type make an
//   auto-numbered key; MEMO and STRING columns hold text.
// Table, field and parameter names are matched without regard to letter case.
// A name that is neither a field nor a declared parameter is an error 3061, as
// an undeclared parameter. SQLite's own parameter markers (?, :x, @x, $x) are
// refused: values come in only through declared parameters.
// Comparisons and ordering follow SQLite; text comparisons are case-sensitive
// unless a column says otherwise (COLLATE NOCASE).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Ascii.h"
#include "database/engine/Engine.h"

namespace qor::database::engine::dialect {

enum class TokenKind { Space, Comment, Word, Bracketed, String, Number, Date, Marker, Punct };

struct Token {
    TokenKind kind;
    std::string_view text;  // the source text of the token
    std::string value;      // names without brackets, strings unquoted
    double number = 0.0;    // Number and Date
};

// Splits a statement or a criterion into tokens; an unterminated string, name
// or date literal, or an invalid date, is error 3075.
std::vector<Token> tokenize(std::string_view text);

// Reads a date literal's inside ("12/20/2026 14:30"); false when it is not one.
bool parseDateLiteral(std::string_view inside, double& serial);

struct Translation {
    std::string sql;                     // SQLite text; parameter i is bound as ?i (1-based)
    std::vector<Parameter> parameters;   // declared by the PARAMETERS prefix, in order
    std::string firstWord;               // upper-case leading keyword (SELECT, INSERT, ...)
    bool hasTrailingStatement = false;   // text after the first ';' that is not blank
};

Translation translate(std::string_view statement);

// Declared parameters only (cheap: reads just the prefix).
std::vector<Parameter> declaredParameters(std::string_view statement);

// A text as a literal of the query language ('it''s'): quotes doubled, so that
// every character is taken as written and none can end the literal.
std::string quoteText(std::string_view value);
// A name as a quoted identifier of the SQL handed to SQLite itself ("a""b").
std::string quoteIdentifier(std::string_view name);

// Case-insensitive comparison of ASCII letters; other bytes compare exactly.
using automation::ascii::equalsNoCase;
using automation::ascii::upper;

}  // namespace qor::database::engine::dialect
