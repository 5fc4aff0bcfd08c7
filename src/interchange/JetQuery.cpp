/*
 * Rebuilds the SQL of a select query from the attribute rows a Jet file stores for it. The rows
 * are sorted into parts by attribute number, and the text is then put together in clause order:
 * parameters, SELECT with its options, columns, FROM with joins, then the conditions, grouping and
 * order. Wherever a part is missing or has no counterpart in the engine, the function returns at
 * once with no SQL and a reason that can be shown to the user.
 */
#include "interchange/JetQuery.h"

#include <map>
#include <set>
#include <vector>

namespace qor::interchange {

namespace {

// The rows' attribute numbers.
enum Attribute {
    kType = 0, kConnect = 1, kParameter = 2, kFlags = 3, kDatabase = 4, kTable = 5, kColumn = 6, kJoin = 7,
    kWhere = 8, kGroupBy = 9, kHaving = 10, kOrderBy = 11
};

std::string bracket(const std::string& name) { return "[" + name + "]"; }

// Null means the code has no type here, as for 9 or 11; the caller must test for it before adding
// the text to the SQL.
const char* parameterType(std::int32_t code) {
    switch (code) {
    case 1: return "BIT";
    case 2: return "BYTE";
    case 3: return "SHORT";
    case 4: return "LONG";
    case 5: return "CURRENCY";
    case 6: return "SINGLE";
    case 7: return "DOUBLE";
    case 8: return "DATETIME";
    case 10: return "TEXT";
    case 12: return "MEMO";
    default: return nullptr;
    }
}

// Names the kind for the refusal message. Kind 1, a select query, is handled before this is called
// and would otherwise come out as unknown.
const char* kindName(std::int32_t type) {
    switch (type) {
    case 2: return "a make-table query";
    case 3: return "an append query";
    case 4: return "an update query";
    case 5: return "a delete query";
    case 6: return "a crosstab query";
    case 7: return "a data-definition query";
    case 8: return "a pass-through query";
    case 9: return "a union query";
    default: return "a query of an unknown kind";
    }
}

}  // namespace

QueryText jetQuerySql(const JetQuery& query) {
    // The pointers refer to query.rows, which outlives them. Rows of one attribute stay in the
    // sequence they have there; their order field is not consulted, so the caller must supply them
    // already sorted.
    std::map<int, std::vector<const JetQueryRow*>> parts;
    for (const auto& r : query.rows) parts[r.attribute].push_back(&r);
    // Indexing the map creates an empty list for an absent attribute, so a part the query lacks
    // reads as empty instead of failing.
    auto first = [&](int a) -> const JetQueryRow* { return parts[a].empty() ? nullptr : parts[a].front(); };

    const JetQueryRow* type = first(kType);
    if (!type || !type->flag) return {std::nullopt, "its kind is not recorded"};
    if (*type->flag != 1) return {std::nullopt, std::string(kindName(*type->flag)) + ", which the engine's stored queries do not hold"};
    if (first(kConnect) || first(kDatabase)) return {std::nullopt, "it reads from another database"};

    std::string sql;
    if (!parts[kParameter].empty()) {
        sql = "PARAMETERS ";
        bool firstParameter = true;
        for (const auto* p : parts[kParameter]) {
            if (!p->name1) return {std::nullopt, "a parameter has no name"};
            // A parameter without a type code is declared as TEXT, code 10.
            const char* t = parameterType(p->flag.value_or(10));
            if (!t) return {std::nullopt, "the parameter " + *p->name1 + " has a type the engine does not know"};
            sql += (firstParameter ? "" : ", ") + bracket(*p->name1) + " " + t;
            firstParameter = false;
        }
        sql += "; ";
    }
    // A query with no flags row, or one without a value, is a plain SELECT. As an example, flags
    // 0x12 with name1 "5" give "SELECT DISTINCT TOP 5 ".
    const std::int32_t flags = first(kFlags) && first(kFlags)->flag ? *first(kFlags)->flag : 0;
    sql += "SELECT ";
    if (flags & 0x02) sql += "DISTINCT ";
    if (flags & 0x08) sql += "DISTINCTROW ";
    if (flags & 0x10) {
        if (flags & 0x20) return {std::nullopt, "TOP n PERCENT, which the engine does not read"};
        // The row is known to exist here: without it flags would be 0 and the TOP bit unset. Its
        // name1 holds the number of rows.
        const auto* f = first(kFlags);
        if (!f->name1) return {std::nullopt, "TOP without a number"};
        sql += "TOP " + *f->name1 + " ";
    }
    std::vector<std::string> columns;
    // The star comes from a flag, not from a column row, so it is put ahead of the listed columns
    // and also satisfies the check for an empty list.
    if (flags & 0x01) columns.push_back("*");
    for (const auto* c : parts[kColumn]) {
        if (!c->expression) return {std::nullopt, "an output column has no expression"};
        columns.push_back(*c->expression + (c->name1 ? " AS " + bracket(*c->name1) : ""));
    }
    if (columns.empty()) return {std::nullopt, "it selects no columns"};
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];

    // Tables by the name the joins use for them (the alias, else the table's name).
    std::map<std::string, std::string> source;
    // The map sorts by name, so the tables' own sequence is kept apart for the FROM list.
    std::vector<std::string> order;
    for (const auto* t : parts[kTable]) {
        std::string text;
        if (t->name1) text = bracket(*t->name1);
        else if (t->expression) text = "(" + *t->expression + ")";
        else return {std::nullopt, "an input table has no name"};
        const std::string key = t->name2 ? *t->name2 : t->name1.value_or("");
        if (t->name2) text += " AS " + bracket(*t->name2);
        source[key] = text;
        order.push_back(key);
    }
    if (order.empty()) return {std::nullopt, "it reads no table"};
    std::string from;
    std::set<std::string> joined;
    for (const auto* j : parts[kJoin]) {
        if (!j->name1 || !j->name2 || !j->expression) return {std::nullopt, "a join is incomplete"};
        // A join with no flag, or with a value other than 2 or 3, becomes an inner join.
        const char* kind = j->flag == 2 ? " LEFT JOIN " : j->flag == 3 ? " RIGHT JOIN " : " INNER JOIN ";
        // This check also keeps the indexing below from adding an empty table text for an unknown
        // name.
        if (!source.count(*j->name1) || !source.count(*j->name2)) return {std::nullopt, "a join names a table the query does not read"};
        if (from.empty()) {
            from = source[*j->name1] + kind + source[*j->name2] + " ON " + *j->expression;
            joined = {*j->name1, *j->name2};
        } else if (joined.count(*j->name1) && !joined.count(*j->name2)) {
            from = "(" + from + ")" + kind + source[*j->name2] + " ON " + *j->expression;
            joined.insert(*j->name2);
        } else {
            return {std::nullopt, "its joins do not form one chain"};
        }
    }
    // Tables that no join mentions follow after commas, which makes them a cross product narrowed
    // by WHERE alone.
    for (const auto& key : order) {
        if (joined.count(key)) continue;
        from += (from.empty() ? "" : ", ") + source[key];
    }
    sql += " FROM " + from;
    if (const auto* w = first(kWhere); w && w->expression) sql += " WHERE " + *w->expression;
    if (!parts[kGroupBy].empty()) {
        sql += " GROUP BY ";
        for (std::size_t i = 0; i < parts[kGroupBy].size(); ++i) sql += (i ? ", " : "") + parts[kGroupBy][i]->expression.value_or("");
    }
    if (const auto* h = first(kHaving); h && h->expression) sql += " HAVING " + *h->expression;
    if (!parts[kOrderBy].empty()) {
        sql += " ORDER BY ";
        for (std::size_t i = 0; i < parts[kOrderBy].size(); ++i) {
            const auto* o = parts[kOrderBy][i];
            // Descending order is marked by a "D" in name1, in either case; anything else leaves
            // the engine's default direction.
            sql += (i ? ", " : "") + o->expression.value_or("") + (o->name1 && (*o->name1 == "D" || *o->name1 == "d") ? " DESC" : "");
        }
    }
    return {sql, {}};
}

}  // namespace qor::interchange
