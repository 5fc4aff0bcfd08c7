#pragma once
// Find criteria ("gmtdate>=#12/20/2026#", "selected=TRUE AND NOT orderid IN (1, 2)"),
// compiled once, then evaluated in memory against a row or said in SQL for
// SQLite to find the rows (toSql, below).
//
// Grammar: OR, AND, NOT; =, <>, !=, <, >, <=, >=; IS [NOT] NULL; [NOT] LIKE with
// * ? # [set] [!set] (and % _); [NOT] BETWEEN a AND b; [NOT] IN (list);
// + - * / MOD and & on operands; literals of the query language (numbers,
// 'text', "text", #dates#, TRUE/FALSE/YES/NO, NULL); field names bare or
// [bracketed], matched without regard to case. Text compares without regard to
// case; a comparison with Null is never met.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"

namespace qor::database::engine::criteria {

struct Value {
    enum class Kind { Null, Number, Text };
    Kind kind = Kind::Null;
    double number = 0.0;
    std::string_view view;
    std::string storage;
    bool owned = false;

    static Value null() { return {}; }
    static Value num(double v) {
        Value r;
        r.kind = Kind::Number;
        r.number = v;
        return r;
    }
    static Value textView(std::string_view v) {
        Value r;
        r.kind = Kind::Text;
        r.view = v;
        return r;
    }
    static Value textOwned(std::string v) {
        Value r;
        r.kind = Kind::Text;
        r.storage = std::move(v);
        r.owned = true;
        return r;
    }
    std::string_view text() const { return owned ? std::string_view(storage) : view; }
};

// A field and a condition in SQL, for toSql below.
struct SqlField {
    enum class Type { Number, Boolean, Text, Other };
    std::string sql;  // the column in SQL, quoted
    Type type = Type::Other;
};
struct SqlCriterion {
    std::string sql;                          // the condition, parenthesized
    std::vector<automation::Variant> values;  // bound as ?first, ?first + 1, ...
};

// Supplies the current row's value of a column.
class Row {
public:
    virtual ~Row() = default;
    virtual Value value(int column) const = 0;
};

class Criterion {
public:
    // columnIndex returns -1 for an unknown name, which makes parse fail with 3070.
    static Criterion parse(std::string_view text, const std::function<int(std::string_view)>& columnIndex);
    // True when the row meets the criterion; a type clash is error 3464.
    bool matches(const Row& row) const;

    struct Node;

private:
    friend std::optional<SqlCriterion> toSql(const Criterion&, const std::function<std::optional<SqlField>(int)>&, int);
    std::shared_ptr<const std::vector<Node>> nodes_;
    int root_ = 0;
};

// --- The seam between a criterion and SQLite -----------------------------------
//
// A keyset lets SQLite find the rows that meet a criterion (through the table's
// indexes, and without reading the rows' values into memory) when the criterion
// can be said in SQLite's terms; otherwise it fetches the rows and matches()
// decides. toSql is that test: it gives the criterion as an SQLite condition,
// or nothing. Its promise is that the condition meets exactly the rows that
// matches() meets, Null and three-valued logic included, for every value stored
// as its column declares; a value stored against its column's type (text in a
// number column, which only plain SQL can write) does not meet a comparison,
// where matches() would fail with 3464.
//
// Said today: AND, OR, NOT; a field compared (=, <>, <, >, <=, >=, BETWEEN, IN)
// with numbers, dates and TRUE/FALSE when the field is a number, date or
// yes/no column, or with texts when it is a text column (compared without
// regard to case); IS [NOT] NULL on any column. Anything else (LIKE,
// arithmetic, a field against a field, a text against a number) gives nothing.
// A fuller translation may replace this function; callers depend only on the
// promise above.
// field(column) names a field of the recordset in SQL, or gives nothing for a
// field that is not a plain column of the one table the rows come from.
std::optional<SqlCriterion> toSql(const Criterion& criterion,
                                  const std::function<std::optional<SqlField>(int column)>& field, int first);

// LIKE with the wildcards above, without regard to case.
bool likeMatch(std::string_view text, std::string_view pattern);

}  // namespace qor::database::engine::criteria
