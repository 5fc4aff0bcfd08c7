#pragma once
// Private to the translator: the query language read into a tree. The parser
// is recursive descent with one token of lookahead (two for NOT LIKE and the
// like), so its time is linear in the text; every level of nesting counts
// against one limit, which keeps deep input from exhausting the stack.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine/jet/DateLiteral.h"

namespace qor::database::engine::jet::ast {

// Parentheses, subqueries, unary operators and operator chains together.
inline constexpr int kMaxDepth = 200;

struct Select;

struct Expr {
    enum class Kind {
        Number,    // text: as written
        String,    // text: the value
        Date,      // date
        Boolean,   // number: -1 or 0
        Null,
        Name,      // path: ["t", "field"] or ["field"]; star: t.* (path holds the table)
        Call,      // text: the name as written; args; star: Count(*)
        Unary,     // op: "-", "Not"
        Binary,    // op: "+", "-", "*", "/", "\\", "Mod", "^"; args: two
        Chain,     // op: "&", "And", "Or", "Xor", "Eqv", "Imp"; args: two or more, left to right
        Compare,   // op: "=", "<>", "<", ">", "<=", ">="; args: two; quantifier: "", "ANY", "ALL"
        Like,      // args: value, pattern; negated
        Between,   // args: value, low, high; negated
        In,        // args: value, items...; or select; negated
        IsNull,    // args: value; negated
        Exists,    // select
        Subquery,  // select
    } kind = Kind::Null;
    std::string text;
    std::string op;
    std::string quantifier;
    double number = 0.0;
    DateText date;
    std::vector<std::string> path;
    std::vector<Expr*> args;
    Select* select = nullptr;
    bool negated = false;
    bool star = false;
    std::size_t begin = 0, end = 0;  // the source text of the expression
    int depth = 1;
};

struct SelectItem {
    Expr* expr = nullptr;  // a Name with star for * and t.*
    std::string alias;
    bool hasAlias = false;
};

struct TableRef {
    enum class Kind { Table, Derived, Join } kind = Kind::Table;
    std::string name;   // Table
    std::string alias;  // Table, Derived
    Select* select = nullptr;  // Derived
    enum class JoinType { Inner, Left, Right } join = JoinType::Inner;
    TableRef* left = nullptr;
    TableRef* right = nullptr;
    Expr* on = nullptr;
};

struct OrderItem {
    Expr* expr = nullptr;
    bool descending = false;
};

struct Core {
    bool distinct = false;
    bool distinctRow = false;
    bool hasTop = false;
    double top = 0;
    bool topPercent = false;
    std::vector<SelectItem> items;
    std::vector<TableRef*> from;
    Expr* where = nullptr;
    std::vector<Expr*> groupBy;
    Expr* having = nullptr;
};

struct Select {
    std::vector<Core*> cores;
    std::vector<bool> unionAll;  // between cores[i] and cores[i + 1]
    std::vector<OrderItem> orderBy;
};

struct ParameterDecl {
    std::string name;
    std::string type;
};

struct Assignment {
    std::vector<std::string> target;  // [table.]field
    Expr* value = nullptr;
};

struct Statement {
    enum class Kind { Select, Transform, Insert, Update, Delete, Passthrough } kind = Kind::Select;
    std::vector<ParameterDecl> parameters;
    Select* select = nullptr;       // Select, Transform, Insert ... SELECT
    // TRANSFORM value SELECT ... PIVOT pivot [IN (pivotIn)]
    Expr* transformValue = nullptr;
    Expr* pivot = nullptr;
    std::vector<Expr*> pivotIn;
    bool hasPivotIn = false;
    // INSERT INTO table [(columns)] VALUES (...), ...; UPDATE table SET ...; DELETE FROM table
    std::string table;
    std::string tableAlias;
    std::vector<std::string> columns;
    std::vector<std::vector<Expr*>> rows;
    std::vector<Assignment> sets;
    Expr* where = nullptr;
    // Definitions and transactions: their words, translated token by token.
    std::size_t passthroughBegin = 0;
};

struct Token {
    enum class Kind { Word, Bracketed, String, Number, Date, Symbol, End } kind;
    std::string_view text;  // as written
    std::string value;      // names without brackets, strings without quotes
    DateText date;
    std::size_t offset = 0;
};

// Splits text into tokens; an unterminated string, name or date, an invalid
// date or a character the language does not use is error 3075.
std::vector<Token> tokenize(std::string_view text);

// Owns every node of one statement.
class Tree {
public:
    Expr* expr(Expr::Kind kind) {
        Expr& e = exprs_.emplace_back();
        e.kind = kind;
        return &e;
    }
    Select* select() { return &selects_.emplace_back(); }
    Core* core() { return &cores_.emplace_back(); }
    TableRef* table() { return &tables_.emplace_back(); }

    Statement statement;
    std::string text;            // the source the offsets point into
    std::vector<Token> tokens;

private:
    std::deque<Expr> exprs_;
    std::deque<Select> selects_;
    std::deque<Core> cores_;
    std::deque<TableRef> tables_;
};

// A whole statement (PARAMETERS prefix, one statement, an optional ';').
std::unique_ptr<Tree> parseStatement(std::string_view text);
// An expression alone, as a find criterion is written; its root is returned
// through root.
std::unique_ptr<Tree> parseExpression(std::string_view text, Expr*& root);

// The error message texts, in the form the language's users know.
std::string quoted(std::string_view text);

}  // namespace qor::database::engine::jet::ast
