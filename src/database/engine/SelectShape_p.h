#pragma once
// Private to the engine: the shape of a SELECT in SQLite's own text (as the
// translation of a query gives it), read only as far as needed to tell whether
// its rows are one table's rows, each with an identity, and to build the
// statements of a keyset from its parts. Nothing here asks SQLite how it will
// run a statement.
#include <string>
#include <string_view>
#include <vector>

namespace qor::database::engine::detail {

struct SelectShape {
    // SELECT [ALL] list FROM table [[AS] alias] [WHERE ...] [ORDER BY ...] [LIMIT ...]:
    // no DISTINCT, GROUP BY, HAVING, window, compound, join, subquery in FROM,
    // or aggregate outside a subquery. Only then are the other members set.
    bool singleTable = false;
    std::string selectList;  // as written
    std::string from;        // the FROM clause without its keyword ("fixtures", "fixtures AS f")
    std::string table;       // the table's name, unquoted
    std::string where;       // the condition, empty when there is none
    std::string order;       // the ORDER BY terms as written, empty when there are none
    std::string limit;       // "LIMIT ..." with its OFFSET, empty when there is none

    struct OrderTerm {
        std::string expression;  // the term without ASC or DESC (a COLLATE stays)
        bool descending = false;
        bool integer = false;            // a result column's number, "ORDER BY 2"
        std::vector<std::string> names;  // the names it uses, unquoted (not functions or collations)
    };
    // The terms of order; empty when order is empty or a term cannot be read
    // (NULLS FIRST and the like), which callers treat as "not plain".
    std::vector<OrderTerm> orderTerms;

    // "WHERE where" and "ORDER BY order" and limit, for a statement of the same rows.
    std::string tail() const;
};

SelectShape analyseSelect(std::string_view sql);

}  // namespace qor::database::engine::detail
