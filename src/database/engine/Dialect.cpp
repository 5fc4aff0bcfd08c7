/*
 * Rewrites a statement of the query language into SQLite's SQL, token by token. tokenize() cuts
 * the text into tokens, readParameters() consumes a leading PARAMETERS clause, and translate()
 * walks the rest, replacing what SQLite would read differently and copying what it need not
 * change, blanks and comments included. Tokens hold views into the source text, so that text must
 * outlive them. Malformed input leaves as a syntax error thrown from whichever stage meets it.
 */
#include "database/engine/Dialect.h"

#include <array>
#include <cctype>
#include <charconv>

#include "automation/Date.h"
#include "database/engine/EngineError.h"

namespace qor::database::engine::dialect {

namespace {

// Bytes from 0x80 up count as letters, so a name with UTF-8 characters stays one word. The
// parameter is unsigned because std::isalpha is undefined for negative values.
bool isWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

using automation::ascii::trim;

// Reads up to maxDigits digits; false when there is none.
bool readInt(std::string_view& s, int& out, int maxDigits = 4) {
    // Stopping at maxDigits also keeps out from overflowing. Further digits stay in s for the
    // caller to reject: "12345" with four digits gives 1234 and leaves "5".
    int n = 0;
    out = 0;
    while (!s.empty() && isDigit(s.front()) && n < maxDigits) {
        out = out * 10 + (s.front() - '0');
        s.remove_prefix(1);
        ++n;
    }
    return n > 0;
}

// Needs at least hours and minutes; seconds default to 0. The outputs may be partly written when
// it returns false.
bool parseTime(std::string_view s, int& h, int& m, int& sec) {
    s = trim(s);
    m = sec = 0;
    if (!readInt(s, h, 2)) return false;
    if (s.empty() || s.front() != ':') return false;
    s.remove_prefix(1);
    if (!readInt(s, m, 2)) return false;
    if (!s.empty() && s.front() == ':') {
        s.remove_prefix(1);
        if (!readInt(s, sec, 2)) return false;
    }
    s = trim(s);
    if (!s.empty()) {
        const std::string suffix = upper(s);
        if (suffix != "AM" && suffix != "PM") return false;
        // With a suffix the hour is on the 12-hour clock, so "14:30 PM" is refused. 12 AM becomes
        // 0, 12 PM stays 12, and 2:30 PM becomes 14:30.
        if (h < 1 || h > 12) return false;
        if (suffix == "AM" && h == 12) h = 0;
        if (suffix == "PM" && h != 12) h += 12;
    }
    // No lower bounds are needed, since readInt never yields a negative number.
    return h <= 23 && m <= 59 && sec <= 59;
}

const char* kDateError = "Syntax error in date in query expression.";

}  // namespace

// Doubling each inner quote keeps the value from ending the literal early: it's becomes 'it''s'.
std::string quoteText(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + '\'';
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// Writes serial only on success. The date comes as month/day/year, or as year/month/day when the
// first part has four digits.
bool parseDateLiteral(std::string_view inside, double& serial) {
    std::string_view s = trim(inside);
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    // A time on its own (#14:30#) is that time on day 0.
    const auto colon = s.find(':');
    const auto sep = s.find_first_of("/-");
    // A colon ahead of any date separator also means a time; parseTime then refuses whatever
    // follows that is not part of one.
    if (sep == std::string_view::npos || (colon != std::string_view::npos && colon < sep)) {
        if (!parseTime(s, hour, minute, second)) return false;
    } else {
        std::string_view datePart = s;
        std::string_view timePart;
        const auto space = s.find(' ');
        if (space != std::string_view::npos) {
            datePart = s.substr(0, space);
            timePart = s.substr(space + 1);
        }
        // The separator found first must also stand between the second and third parts, so
        // 12/20-2026 is refused.
        const char separator = s[sep];
        int a = 0, b = 0, c = 0;
        std::string_view d = datePart;
        const std::size_t firstLen = d.size();
        if (!readInt(d, a)) return false;
        // The digits consumed, not the value, decide the order: 2026/1/5 starts with four and is
        // read year first, 1/5/2026 with one.
        const bool yearFirst = firstLen - d.size() == 4;
        if (d.empty() || d.front() != separator) return false;
        d.remove_prefix(1);
        if (!readInt(d, b, 2)) return false;
        if (d.empty() || d.front() != separator) return false;
        d.remove_prefix(1);
        const std::size_t lastLen = d.size();
        if (!readInt(d, c)) return false;
        // A year of more than four digits leaves a rest here and is refused.
        if (!d.empty()) return false;
        if (yearFirst) {
            year = a, month = b, day = c;
        } else {
            month = a, day = b, year = c;
            // Only a year written with one or two digits gets a century: 29 becomes 2029 and 30
            // becomes 1930.
            if (lastLen <= 2) year += year < 30 ? 2000 : 1900;
        }
        if (!timePart.empty() && !parseTime(timePart, hour, minute, second)) return false;
    }
    // An error from fromParts becomes false, so that tokenize reports it with the position-free
    // message of every other bad date.
    try {
        serial = automation::Date::fromParts(year, month, day, hour, minute, second).serial();
    } catch (const automation::Error&) {
        return false;
    }
    return true;
}

// The tokens cover the input without gaps: joining their text gives the source back, which is what
// lets translate copy blanks and comments through.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // The token's text runs from start to the current i, so each branch must advance i past the
    // token before it calls push.
    auto push = [&](TokenKind kind, std::size_t start, std::string value = {}, double number = 0.0) {
        out.push_back(Token{kind, text.substr(start, i - start), std::move(value), number});
    };
    while (i < n) {
        const std::size_t start = i;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            push(TokenKind::Space, start);
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            while (i < n && text[i] != '\n') ++i;
            // The newline that ends the comment is not part of it and becomes a Space token, so
            // text after it stays outside the comment once copied.
            push(TokenKind::Comment, start);
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            // A block comment that is never closed runs to the end of the text and is no error.
            i = end == std::string_view::npos ? n : end + 2;
            push(TokenKind::Comment, start);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(static_cast<unsigned char>(text[i]))) ++i;
            push(TokenKind::Word, start, std::string(text.substr(start, i - start)));
        } else if (c == '[') {
            // The first ']' ends the name; there is no way to escape one inside it.
            const auto end = text.find(']', i + 1);
            if (end == std::string_view::npos) throw syntaxError("Invalid bracketing of name '" + std::string(text.substr(i)) + "'.");
            i = end + 1;
            push(TokenKind::Bracketed, start, std::string(text.substr(start + 1, end - start - 1)));
        } else if (c == '\'' || c == '"') {
            std::string value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == static_cast<char>(c)) {
                    // A doubled quote stands for one quote and does not end the string: 'it''s'
                    // has the value it's. The other kind of quote is an ordinary character here.
                    if (i + 1 < n && text[i + 1] == static_cast<char>(c)) {
                        value += static_cast<char>(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed) throw syntaxError("Missing closing quote in string.");
            push(TokenKind::String, start, std::move(value));
        } else if (isDigit(static_cast<char>(c)) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
            while (i < n && isDigit(text[i])) ++i;
            if (i < n && text[i] == '.') {
                ++i;
                while (i < n && isDigit(text[i])) ++i;
            }
            if (i < n && (text[i] == 'e' || text[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
                // The exponent belongs to the number only if a digit follows, so 2e-3 is one token
                // while 2e is the number 2 and the word e.
                if (j < n && isDigit(text[j])) {
                    i = j;
                    while (i < n && isDigit(text[i])) ++i;
                }
            }
            const std::string number(text.substr(start, i - start));
            // from_chars, not strtod: a host's locale with a decimal comma must not
            // change what "2.5" in a query means.
            double value = 0.0;
            std::from_chars(number.data(), number.data() + number.size(), value);
            push(TokenKind::Number, start, number, value);
        } else if (c == '#') {
            const auto end = text.find('#', i + 1);
            double serial = 0.0;
            // The test for a missing '#' has to come first, as end is used to compute the length
            // of the literal.
            if (end == std::string_view::npos || !parseDateLiteral(text.substr(i + 1, end - i - 1), serial)) {
                throw syntaxError(kDateError);
            }
            i = end + 1;
            push(TokenKind::Date, start, {}, serial);
        } else if (c == '?' || c == ':' || c == '@' || c == '$') {
            // Markers are recognised here only as tokens; translate is what refuses them. Taking
            // the word characters along keeps :name or ?1 whole for its message.
            ++i;
            while (i < n && isWordChar(static_cast<unsigned char>(text[i]))) ++i;
            push(TokenKind::Marker, start);
        } else {
            static constexpr std::array<std::string_view, 8> kTwo = {"<>", "<=", ">=", "!=", "==", "||", "<<", ">>"};
            i += 1;
            // Two-character operators are tried before a single one, so that <= is not split into
            // < and =. Any other byte becomes a token of its own.
            if (start + 1 < n) {
                for (auto op : kTwo) {
                    if (text.substr(start, 2) == op) {
                        i = start + 2;
                        break;
                    }
                }
            }
            push(TokenKind::Punct, start, std::string(text.substr(start, i - start)));
        }
    }
    return out;
}

namespace {

bool significant(const Token& t) { return t.kind != TokenKind::Space && t.kind != TokenKind::Comment; }
bool isPunct(const Token& t, std::string_view p) { return t.kind == TokenKind::Punct && t.text == p; }
// Only an unbracketed word can match, so a name such as [TABLE] is never taken for a keyword.
bool isWord(const Token& t, std::string_view w) { return t.kind == TokenKind::Word && equalsNoCase(t.value, w); }

// The shortest text that reads back as the same serial, with a decimal point
// whatever the process locale (a widget host takes LC_NUMERIC from its user).
std::string formatSerial(double serial) {
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, serial).ptr;
    // The parentheses keep a negative serial apart from an operator before it. 12/29/1899 is -1,
    // and a minus sign directly in front would otherwise form "--", which starts a comment in SQL.
    return '(' + std::string(buf, end) + ')';
}

// Reads the PARAMETERS prefix, if any; returns the index of the first token after it.
std::size_t readParameters(const std::vector<Token>& tokens, std::vector<Parameter>& params) {
    std::size_t i = 0;
    while (i < tokens.size() && !significant(tokens[i])) ++i;
    // Returning 0 rather than i keeps leading blanks and comments in the translated text.
    if (i >= tokens.size() || !isWord(tokens[i], "PARAMETERS")) return 0;
    ++i;
    for (;;) {
        while (i < tokens.size() && !significant(tokens[i])) ++i;
        if (i >= tokens.size()) throw syntaxError("PARAMETERS clause not ended by ';'.");
        const Token& name = tokens[i];
        if (name.kind != TokenKind::Word && name.kind != TokenKind::Bracketed) {
            throw syntaxError("Invalid parameter name in PARAMETERS clause.");
        }
        ++i;
        // The type is everything up to ',' or ';', in upper case and with its words separated by
        // blanks, so it may consist of several words.
        std::string type;
        for (; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            if (isPunct(t, ",") || isPunct(t, ";")) break;
            if (!significant(t)) {
                if (!type.empty()) type += ' ';
                continue;
            }
            type += upper(t.text);
        }
        while (!type.empty() && type.back() == ' ') type.pop_back();
        if (i >= tokens.size()) throw syntaxError("PARAMETERS clause not ended by ';'.");
        if (type.empty()) throw syntaxError("Missing type of parameter '" + name.value + "'.");
        // Names are looked up without regard to case, so two that differ only in case would leave
        // the second unreachable.
        for (const auto& p : params) {
            if (equalsNoCase(p.name, name.value)) throw syntaxError("Duplicate parameter '" + name.value + "'.");
        }
        params.push_back(Parameter{name.value, type});
        // Steps past the ',' or ';' either way: a comma goes round for the next parameter, a
        // semicolon ends the clause.
        if (isPunct(tokens[i++], ";")) return i;
    }
}

// The result is one-based to match SQLite's ?1, ?2, which leaves 0 free to mean that the name is
// no parameter.
int parameterIndex(const std::vector<Parameter>& params, std::string_view name) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (equalsNoCase(params[i].name, name)) return static_cast<int>(i) + 1;
    }
    return 0;
}

bool isOneOf(const Token& t, std::initializer_list<std::string_view> words) {
    if (t.kind != TokenKind::Word) return false;
    for (auto w : words) {
        if (equalsNoCase(t.value, w)) return true;
    }
    return false;
}

}  // namespace

std::vector<Parameter> declaredParameters(std::string_view statement) {
    std::vector<Parameter> params;
    // The whole statement is tokenized before the prefix is read, so a malformed literal further
    // on throws here too.
    readParameters(tokenize(statement), params);
    return params;
}

// One pass over all tokens, blanks included, with sig as a second index so that the neighbours of
// a token can be tested across blanks and comments. Statements that create a table get extra
// handling for column names and types before the general rules apply.
Translation translate(std::string_view statement) {
    const std::vector<Token> tokens = tokenize(statement);
    Translation result;
    const std::size_t begin = readParameters(tokens, result.parameters);

    // Indexes of significant tokens, so that neighbours can be looked at.
    std::vector<std::size_t> sig;
    for (std::size_t i = begin; i < tokens.size(); ++i) {
        if (significant(tokens[i])) sig.push_back(i);
    }
    auto sigAt = [&](std::size_t k) -> const Token* { return k < sig.size() ? &tokens[sig[k]] : nullptr; };
    // Stays empty when nothing follows the prefix or the first token is not a plain word.
    if (!sig.empty() && tokens[sig[0]].kind == TokenKind::Word) result.firstWord = upper(tokens[sig[0]].value);

    const bool createTable =
        result.firstWord == "CREATE" && sigAt(1) &&
        (isWord(*sigAt(1), "TABLE") || (isOneOf(*sigAt(1), {"TEMP", "TEMPORARY"}) && sigAt(2) && isWord(*sigAt(2), "TABLE")));

    std::string& out = result.sql;
    out.reserve(statement.size() + 16);
    // Nesting of parentheses, counted only in CREATE TABLE. Column definitions lie at depth 1;
    // deeper ones, as in TEXT(50), are sizes or expressions.
    int depth = 0;
    // What the next token at depth 1 is: a column's name, its type, or neither. A comma at that
    // depth starts the next column.
    enum class Column { None, ExpectName, ExpectType } column = Column::None;
    std::size_t skipUntil = 0;  // significant-token index up to which output is suppressed

    std::size_t k = 0;  // index into sig of the current significant token
    for (std::size_t i = begin; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (!significant(t)) {
            // k is the index of the next significant token here, so blanks between suppressed
            // tokens vanish with them and the blank after the last one is kept.
            if (k >= skipUntil) out += t.text;
            continue;
        }
        const Token* prev = k > 0 ? sigAt(k - 1) : nullptr;
        const Token* next = sigAt(k + 1);
        // Must advance before any of the continues below, or k would no longer match the token at
        // i.
        const std::size_t here = k++;
        if (here < skipUntil) continue;
        // A name beside a dot belongs to a table or field, so the Yes in t.Yes is not replaced by
        // a value.
        const bool qualified = (prev && isPunct(*prev, ".")) || (next && isPunct(*next, "."));
        const bool call = next && isPunct(*next, "(");

        if (createTable) {
            if (isPunct(t, "(")) {
                if (++depth == 1) column = Column::ExpectName;
                out += t.text;
                continue;
            }
            if (isPunct(t, ")")) {
                --depth;
                column = Column::None;
                out += t.text;
                continue;
            }
            if (depth == 1 && isPunct(t, ",")) {
                column = Column::ExpectName;
                out += t.text;
                continue;
            }
            if (depth == 1 && column == Column::ExpectName) {
                // A constraint keyword in place of a name opens a table constraint, which has no
                // type. In brackets the same word is a column name.
                column = isOneOf(t, {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"}) ? Column::None : Column::ExpectType;
                // Writing the name here, ahead of the general rules, keeps a column called Yes or
                // No from turning into a number.
                out += t.kind == TokenKind::Bracketed ? quoteIdentifier(t.value) : std::string(t.text);
                continue;
            }
            if (depth == 1 && column == Column::ExpectType) {
                column = Column::None;
                if (isOneOf(t, {"COUNTER", "AUTOINCREMENT"})) {
                    // SQLite accepts AUTOINCREMENT only after INTEGER PRIMARY KEY, so the full
                    // phrase is written and the same words after the type are dropped below.
                    out += "INTEGER PRIMARY KEY AUTOINCREMENT";
                    if (next && isWord(*next, "PRIMARY") && sigAt(here + 2) && isWord(*sigAt(here + 2), "KEY")) {
                        // For id COUNTER PRIMARY KEY with COUNTER at index 4, this is 7: tokens 5
                        // and 6 are left out and output resumes with the comma or parenthesis at
                        // 7.
                        skipUntil = here + 3;
                        if (sigAt(here + 3) && isWord(*sigAt(here + 3), "AUTOINCREMENT")) skipUntil = here + 4;
                    }
                    continue;
                }
                if (isOneOf(t, {"MEMO", "STRING", "LONGTEXT"})) {
                    out += "TEXT";
                    continue;
                }
            }
        }


        switch (t.kind) {
        case TokenKind::Word: {
            if (!qualified && !call) {
                // Parameters are tried before the constants, so a declared parameter named Yes
                // takes precedence. Repeated uses of a name share one number and thus one bound
                // value.
                if (const int index = parameterIndex(result.parameters, t.value)) {
                    out += '?' + std::to_string(index);
                    break;
                }
                if (isOneOf(t, {"TRUE", "YES"})) {
                    // Parenthesised for the same reason as a date serial: 1-TRUE must not become
                    // 1--1, where the rest would be a comment.
                    out += "(-1)";
                    break;
                }
                if (isOneOf(t, {"FALSE", "NO"})) {
                    out += "0";
                    break;
                }
            }
            if (isWord(t, "DISTINCTROW")) {
                out += "DISTINCT";
                break;
            }
            if (isWord(t, "MOD") && prev && next) {
                out += "%";
                break;
            }
            out += t.text;
            break;
        }
        case TokenKind::Bracketed:
            if (!qualified) {
                if (const int index = parameterIndex(result.parameters, t.value)) {
                    out += '?' + std::to_string(index);
                    break;
                }
            }
            // Constants are not looked for in brackets, so [Yes] remains a name.
            out += quoteIdentifier(t.value);
            break;
        case TokenKind::String:
            // SQLite reads double quotes as an identifier first, so such a text is written again
            // in single quotes. A single-quoted one is already valid and is copied unchanged.
            out += t.text.front() == '"' ? quoteText(t.value) : std::string(t.text);
            break;
        case TokenKind::Date:
            out += formatSerial(t.number);
            break;
        case TokenKind::Marker:
            // A marker let through could share a number with the ?1, ?2 generated for declared
            // parameters.
            throw syntaxError("Unexpected parameter marker '" + std::string(t.text) +
                              "'; declare parameters with PARAMETERS.");
        case TokenKind::Punct:
            if (t.text == "&") {
                // In SQLite a single & is the bitwise operator, so it cannot be copied as it
                // stands.
                out += "||";
            } else if (t.text == ";") {
                // Blanks and comments after the semicolon do not count. Further statements are
                // only flagged, not translated, and the semicolon itself is not written.
                for (std::size_t j = i + 1; j < tokens.size(); ++j) {
                    if (significant(tokens[j])) result.hasTrailingStatement = true;
                }
                i = tokens.size();  // the statement ends here
            } else {
                out += t.text;
            }
            break;
        default:
            // Numbers are copied as written rather than formatted from their parsed value, so no
            // digits change.
            out += t.text;
        }
    }
    return result;
}

}  // namespace qor::database::engine::dialect
