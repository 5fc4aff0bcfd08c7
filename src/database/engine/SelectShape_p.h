#pragma once
// Private to the engine: the shape of a SELECT as the query language's
// translation exposes it: whether its rows are one table's rows, each with an
// identity, and the parts a keyset's statements are built from. Nothing here
// reads SQL again or asks SQLite how it will run a statement.
#include <string>
#include <vector>

#include "database/engine/jet/Translator.h"

namespace qor::database::engine::detail {

struct SelectShape {
    // A SELECT of one table's rows as they are: no TOP, DISTINCT, grouping,
    // aggregate, join or union. Only then are the other members set.
    bool singleTable = false;
    std::string selectList;  // the result columns in SQLite's text
    std::string from;        // the FROM clause without its keyword ("\"fixtures\"", "\"fixtures\" AS \"f\"")
    std::string table;       // the table's name, unquoted
    std::string where;       // the condition, empty when there is none
    std::string order;       // the ORDER BY terms, empty when there are none

    struct OrderTerm {
        std::string expression;  // the term without ASC or DESC (its collation stays)
        bool descending = false;
    };
    std::vector<OrderTerm> orderTerms;  // the terms of order
    // The result columns with the expressions behind them, for find criteria.
    std::vector<jet::ResultColumn> columns;

    // "WHERE where" and "ORDER BY order", for a statement of the same rows.
    std::string tail() const;
};

SelectShape shapeOf(const jet::Translation& translation);

}  // namespace qor::database::engine::detail
