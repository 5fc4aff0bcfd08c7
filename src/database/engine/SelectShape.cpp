#include "database/engine/SelectShape_p.h"

#include <cctype>

#include "database/engine/Dialect.h"

namespace qor::database::engine::detail {

namespace {

enum class Kind { Word, Name, String, Number, Parameter, Punct };

struct Token {
    Kind kind;
    std::size_t begin, end;  // in the text
    std::string value;       // words as written, names unquoted
};

bool wordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool wordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// SQLite's own lexical rules, as far as telling tokens apart needs them.
std::vector<Token> lex(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t start = i;
        if (automation::ascii::isSpace(static_cast<char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : static_cast<char>(c);
            std::string value;
            ++i;
            while (i < n) {
                if (s[i] == close) {
                    if (close != ']' && i + 1 < n && s[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            out.push_back({c == '\'' ? Kind::String : Kind::Name, start, i, std::move(value)});
        } else if (wordStart(c)) {
            while (i < n && wordChar(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({Kind::Word, start, i, std::string(s.substr(start, i - start))});
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                             ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E')))) {
                ++i;
            }
            out.push_back({Kind::Number, start, i, std::string(s.substr(start, i - start))});
        } else if (c == '?' || c == ':' || c == '@' || c == '$') {
            ++i;
            while (i < n && wordChar(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({Kind::Parameter, start, i, std::string(s.substr(start, i - start))});
        } else {
            ++i;
            if (i < n) {
                const std::string_view two = s.substr(start, 2);
                if (two == "||" || two == "<=" || two == ">=" || two == "<>" || two == "!=" || two == "==" ||
                    two == "<<" || two == ">>") {
                    ++i;
                }
            }
            out.push_back({Kind::Punct, start, i, std::string(s.substr(start, i - start))});
        }
    }
    return out;
}

bool isWord(const Token& t, std::string_view w) { return t.kind == Kind::Word && dialect::equalsNoCase(t.value, w); }
bool isPunct(const Token& t, std::string_view p) { return t.kind == Kind::Punct && t.value == p; }

bool isAggregate(const Token& t) {
    for (const char* name : {"count", "min", "max", "sum", "avg", "total", "group_concat"}) {
        if (isWord(t, name)) return true;
    }
    return false;
}

// Words that end the clause they follow, at the statement's own level.
bool isClauseWord(const Token& t) {
    for (const char* w : {"FROM", "WHERE", "GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "UNION", "EXCEPT",
                          "INTERSECT", "VALUES"}) {
        if (isWord(t, w)) return true;
    }
    return false;
}

// A word that cannot be a table's alias.
bool isReserved(const Token& t) {
    if (isClauseWord(t)) return true;
    for (const char* w : {"JOIN", "NATURAL", "LEFT", "RIGHT", "FULL", "INNER", "OUTER", "CROSS", "ON", "USING",
                          "INDEXED", "NOT", "AS"}) {
        if (isWord(t, w)) return true;
    }
    return false;
}

std::string trimmed(std::string_view s) { return std::string(automation::ascii::trim(s)); }

}  // namespace

std::string SelectShape::tail() const {
    std::string out;
    if (!where.empty()) out += " WHERE " + where;
    if (!order.empty()) out += " ORDER BY " + order;
    if (!limit.empty()) out += " " + limit;
    return out;
}

SelectShape analyseSelect(std::string_view sql) {
    SelectShape shape;
    const std::vector<Token> t = lex(sql);
    if (t.empty() || !isWord(t[0], "SELECT")) return shape;

    // The level of each token: 0 for the statement itself; a subquery's tokens
    // are marked, so that an aggregate inside one does not count.
    std::vector<int> depth(t.size(), 0);
    std::vector<bool> inSubquery(t.size(), false);
    {
        std::vector<bool> scopes;  // true for a subquery's parenthesis
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (isPunct(t[i], ")") && !scopes.empty()) scopes.pop_back();
            depth[i] = static_cast<int>(scopes.size());
            for (bool s : scopes) inSubquery[i] = inSubquery[i] || s;
            if (isPunct(t[i], "(")) scopes.push_back(i + 1 < t.size() && (isWord(t[i + 1], "SELECT") || isWord(t[i + 1], "WITH")));
        }
    }
    auto top = [&](std::size_t i) { return depth[i] == 0; };
    auto text = [&](std::size_t from, std::size_t to) {  // tokens [from, to)
        if (from >= to) return std::string();
        return trimmed(sql.substr(t[from].begin, t[to - 1].end - t[from].begin));
    };

    std::size_t i = 1;
    if (i < t.size() && isWord(t[i], "ALL")) ++i;
    if (i < t.size() && isWord(t[i], "DISTINCT")) return shape;
    const std::size_t listBegin = i;
    for (; i < t.size() && !(top(i) && isClauseWord(t[i])); ++i) {
        if (!inSubquery[i] && isAggregate(t[i]) && i + 1 < t.size() && isPunct(t[i + 1], "(")) return shape;
        if (!inSubquery[i] && isWord(t[i], "OVER")) return shape;
        if (top(i) && isPunct(t[i], ";")) return shape;
    }
    if (i >= t.size() || !isWord(t[i], "FROM")) return shape;  // no table at all
    const std::string list = text(listBegin, i);
    if (list.empty()) return shape;

    // FROM name [. name] [[AS] alias], nothing else.
    const std::size_t fromBegin = ++i;
    auto isName = [&](std::size_t k) { return k < t.size() && (t[k].kind == Kind::Name || (t[k].kind == Kind::Word && !isReserved(t[k]))); };
    if (!isName(i)) return shape;
    std::string table = t[i].value;
    ++i;
    if (i + 1 < t.size() && isPunct(t[i], ".") && isName(i + 1)) {
        table = t[i + 1].value;
        i += 2;
    }
    if (i < t.size() && isWord(t[i], "AS")) {
        ++i;
        if (!isName(i)) return shape;
        ++i;
    } else if (isName(i)) {
        ++i;
    }
    const std::size_t fromEnd = i;
    if (i < t.size() && !(isWord(t[i], "WHERE") || isWord(t[i], "ORDER") || isWord(t[i], "LIMIT"))) return shape;

    std::string where, order, limit;
    if (i < t.size() && isWord(t[i], "WHERE")) {
        const std::size_t begin = ++i;
        while (i < t.size() && !(top(i) && isClauseWord(t[i]))) ++i;
        if (i < t.size() && !(isWord(t[i], "ORDER") || isWord(t[i], "LIMIT"))) return shape;
        where = text(begin, i);
        if (where.empty()) return shape;
    }
    std::vector<SelectShape::OrderTerm> terms;
    if (i < t.size() && isWord(t[i], "ORDER")) {
        if (i + 1 >= t.size() || !isWord(t[i + 1], "BY")) return shape;
        i += 2;
        const std::size_t begin = i;
        bool readable = true;
        std::size_t termBegin = i;
        auto endTerm = [&](std::size_t end) {
            std::size_t last = end;
            SelectShape::OrderTerm term;
            if (last > termBegin && (isWord(t[last - 1], "ASC") || isWord(t[last - 1], "DESC"))) {
                term.descending = isWord(t[last - 1], "DESC");
                --last;
            }
            if (last <= termBegin) {
                readable = false;
                return;
            }
            term.expression = text(termBegin, last);
            term.integer = last == termBegin + 1 && t[termBegin].kind == Kind::Number;
            for (std::size_t k = termBegin; k < last; ++k) {
                const bool call = k + 1 < last && isPunct(t[k + 1], "(");
                const bool collation = k > termBegin && isWord(t[k - 1], "COLLATE");
                if ((t[k].kind == Kind::Word || t[k].kind == Kind::Name) && !call && !collation && !isWord(t[k], "COLLATE")) {
                    term.names.push_back(t[k].value);
                }
                if (isWord(t[k], "NULLS")) readable = false;
            }
            terms.push_back(std::move(term));
        };
        for (; i < t.size() && !(top(i) && isClauseWord(t[i])); ++i) {
            if (top(i) && isPunct(t[i], ",")) {
                endTerm(i);
                termBegin = i + 1;
            }
        }
        endTerm(i);
        if (i < t.size() && !isWord(t[i], "LIMIT")) return shape;
        order = text(begin, i);
        if (order.empty()) return shape;
        if (!readable) terms.clear();
    }
    if (i < t.size() && isWord(t[i], "LIMIT")) {
        const std::size_t begin = i;
        while (i < t.size() && !(top(i) && isClauseWord(t[i]) && !isWord(t[i], "LIMIT"))) ++i;
        if (i < t.size()) return shape;
        limit = text(begin, i);
    }
    if (i < t.size()) return shape;

    shape.singleTable = true;
    shape.selectList = list;
    shape.from = text(fromBegin, fromEnd);
    shape.table = table;
    shape.where = std::move(where);
    shape.order = std::move(order);
    shape.limit = std::move(limit);
    shape.orderTerms = std::move(terms);
    return shape;
}

}  // namespace qor::database::engine::detail
