#pragma once
// The query language translated to the SQL of the embedded SQLite, with the
// functions of Functions.h and the collation of Text.h registered on the
// connection that runs it. docs/query-language.md describes the language.
//
// A name, bare or [bracketed], that is no field of the statement's tables and
// no alias of its result columns is a parameter of the statement; so is one
// declared by the PARAMETERS prefix (which also gives its type and wins over a
// field of the same name). Parameters are bound as ?1, ?2, ... in the order of
// Translation::parameters, which the same name always shares.
//
// Errors (automation::Error with the engine's numbers): a syntax error 3075,
// an unknown function 3085, an unknown table 3078, text after the statement
// 3142, a constant that a column cannot hold 3464; a name in a find criterion
// that is no field 3070.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"
#include "database/engine/jet/Schema.h"
#include "database/engine/jet/Types.h"

namespace qor::database::engine::jet {

struct Parameter {
    std::string name;          // as written, without brackets
    std::string declaredType;  // from PARAMETERS; empty for a name that is none of the fields
    Type type = Type::Unknown;
};

// A result column of a query.
struct ResultColumn {
    std::string name;        // the field's name in the result (Expr1000 for an unnamed expression)
    std::string expression;  // its SQLite text, valid in the query's FROM
    Type type = Type::Unknown;
    std::string table;       // the table and column it is a plain copy of, if it is one
    std::string column;
};

// The parts of a SELECT over one table, for a caller that builds its own
// statements over the same rows (a keyset of row identities, a find pushed
// into the WHERE clause). Fragments are SQLite text with the same ?n
// parameters as the whole statement.
struct TableSelect {
    std::string table;    // as the schema spells it
    std::string from;     // "\"fixtures\"" or "\"fixtures\" AS \"f\""
    std::string rowid;    // the row identity: "\"f\".rowid"
    std::string columns;  // the result columns
    std::string where;    // the condition, empty when there is none
    std::string orderBy;  // the terms (with collation and direction), empty when there are none
    struct OrderTerm {
        std::string expression;  // with its collation, without the direction
        bool descending = false;
    };
    std::vector<OrderTerm> orderTerms;  // orderBy term by term
};

struct Translation {
    enum class Kind { Select, Insert, Update, Delete, Definition, Transaction } kind = Kind::Select;
    std::string sql;
    std::vector<Parameter> parameters;
    std::vector<ResultColumn> columns;  // for Select
    // Set for a SELECT of one table without TOP, DISTINCT, grouping or union.
    std::optional<TableSelect> table;
    // A crosstab whose column headings come from the data: run this query (it
    // returns the headings, in order, as its one column, with the same
    // parameters), then translate again with the headings. sql is empty until then.
    std::string crosstabHeadings;
};

struct TranslateOptions {
    // The column headings of a crosstab without PIVOT ... IN, as its headings query returned them.
    const std::vector<automation::Variant>* crosstabHeadings = nullptr;
};

Translation translate(std::string_view statement, const Schema& schema, const TranslateOptions& options = {});

// A field a find criterion may name: a result column of the recordset.
struct CriterionField {
    std::string name;
    std::string expression;  // SQLite text standing for its value where the criterion is used
    Type type = Type::Unknown;
};

// A find criterion ("gmtdate >= #12/20/2026#", "info2a Like 'Ars*'") as an
// SQLite condition over the given fields. Names that are no field are 3070.
std::string translateCriterion(std::string_view criterion, const std::vector<CriterionField>& fields,
                               const Schema* schema = nullptr);

}  // namespace qor::database::engine::jet
