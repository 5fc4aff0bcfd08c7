// A criterion said in SQL, for SQLite to find the rows (see toSql in Criteria.h).
#include <cstdio>

#include "database/engine/Criteria.h"
#include "database/engine/Criteria_p.h"

namespace qor::database::engine::criteria {

namespace {

using Node = Criterion::Node;
using Op = Node::Op;
using Type = SqlField::Type;

// Walks a parsed criterion from its root and builds the SQLite condition, collecting the bound
// values on the way. An empty result at any depth travels up and abandons the whole translation,
// so values is meaningful only after condition() succeeds. The nodes and the field callback are
// held by reference and must outlive the writer.
class Writer {
public:
    Writer(const std::vector<Node>& nodes, const std::function<std::optional<SqlField>(int)>& field, int first)
        : nodes_(nodes), field_(field), next_(first) {}

    // Gives the condition for one node in parentheses, so a parent can join it without regard to
    // precedence. A bare field, LIKE or arithmetic ends in the default and gives nothing.
    std::optional<std::string> condition(int index) {
        const Node& n = node(index);
        switch (n.op) {
        case Op::Or:
        case Op::And: {
            auto a = condition(n.children[0]);
            // One side alone would not do: dropping an untranslatable half of an AND would let in
            // rows that matches() turns away.
            if (!a) return std::nullopt;
            auto b = condition(n.children[1]);
            if (!b) return std::nullopt;
            return "(" + *a + (n.op == Op::Or ? " OR " : " AND ") + *b + ")";
        }
        case Op::Not: {
            auto a = condition(n.children[0]);
            if (!a) return std::nullopt;
            // SQLite keeps NOT of Null as Null, the same as eval(), so no extra test is needed.
            return "(NOT " + *a + ")";
        }
        case Op::IsNull: {
            const auto f = fieldOf(n.children[0]);
            if (!f) return std::nullopt;
            return "(" + f->sql + (n.negate ? " IS NOT NULL)" : " IS NULL)");
        }
        case Op::Compare:
            return comparison(n);
        case Op::Between:
            return between(n);
        case Op::In:
            return in(n);
        case Op::Const:
            // A lone number is met when it is not zero, as matches() reads it.
            if (n.constant.kind == Value::Kind::Number) return "(" + bind(automation::Variant(n.constant.number)) + " <> 0)";
            if (n.constant.kind == Value::Kind::Null) return std::string("(NULL)");
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    std::vector<automation::Variant> values;

private:
    const Node& node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }

    // Empty both for a node that is not a field and for a field the callback cannot name; callers
    // treat the two alike.
    std::optional<SqlField> fieldOf(int index) const {
        const Node& n = node(index);
        if (n.op != Op::Field) return std::nullopt;
        return field_(n.column);
    }

    // A number, a date, TRUE or FALSE, with a sign in front or not.
    std::optional<double> number(int index) const {
        const Node& n = node(index);
        if (n.op == Op::Const && n.constant.kind == Value::Kind::Number) return n.constant.number;
        // The parser keeps a sign as its own node, so -5 arrives as Negate over 5 and is folded
        // here. A signed text is not a number here and gives nothing.
        if (n.op == Op::Negate) {
            if (const auto v = number(n.children[0])) return -*v;
        }
        return std::nullopt;
    }
    std::optional<std::string> text(int index) const {
        const Node& n = node(index);
        if (n.op == Op::Const && n.constant.kind == Value::Kind::Text) return std::string(n.constant.text());
        return std::nullopt;
    }
    bool isNull(int index) const {
        const Node& n = node(index);
        return n.op == Op::Const && n.constant.kind == Value::Kind::Null;
    }

    // Appends the value and names its placeholder in one step, which keeps numbers and positions
    // aligned: with first = 3, values[0] is ?3 and values[1] is ?4.
    std::string bind(automation::Variant value) {
        values.push_back(std::move(value));
        return "?" + std::to_string(next_++);
    }

    // The field as matches() compares it: a yes/no value is -1 or 0, whatever
    // non-zero number is stored. Empty for a field no comparison is said for.
    static std::optional<std::string> operand(const SqlField& f) {
        if (f.type == Type::Number || f.type == Type::Text) return f.sql;
        // In SQLite a comparison yields 1 or 0, so the minus gives -1 or 0: a stored 1 becomes -1
        // and equals the bound value of TRUE.
        if (f.type == Type::Boolean) return "(-(" + f.sql + " <> 0))";
        return std::nullopt;
    }
    // Keeps text stored in a number column from meeting a numeric comparison
    // (SQLite orders all text after all numbers); Null stays unknown.
    static std::string numeric(const SqlField& f) { return " AND typeof(" + f.sql + ") IN ('integer', 'real', 'null')"; }

    // A value of the field's own kind, bound; empty for any other.
    std::optional<std::string> valueFor(const SqlField& f, int index) {
        // The kinds must agree, because eval() would turn a text into a number when compared with
        // one, and SQLite's comparison does not follow that rule. A Null literal is neither kind,
        // so it gives nothing too.
        if (f.type == Type::Text) {
            if (const auto t = text(index)) return bind(automation::Variant(*t));
        } else if (const auto v = number(index)) {
            return bind(automation::Variant(*v));
        }
        return std::nullopt;
    }

    std::optional<std::string> comparison(const Node& n) {
        static const std::pair<const char*, const char*> mirrored[] = {{"=", "="}, {"<>", "<>"}, {"<", ">"},
                                                                       {">", "<"}, {"<=", ">="}, {">=", "<="}};
        int fieldSide = 0;
        auto f = fieldOf(n.children[0]);
        if (!f) {
            // The field may stand on the right, as in 5 < qty. With fields on both sides the first
            // usable one is taken, and valueFor() then refuses the other because it is no
            // constant.
            f = fieldOf(n.children[1]);
            fieldSide = 1;
        }
        if (!f) return std::nullopt;
        const auto op = operand(*f);
        if (!op) return std::nullopt;
        std::string symbol = n.symbol;
        if (fieldSide == 1) {
            for (const auto& [from, to] : mirrored) {
                if (symbol == from) {
                    // Swapping the sides turns the direction round: 5 < qty is written as qty > 5.
                    // The break matters, since going on would meet the new symbol further down and
                    // turn it back.
                    symbol = to;
                    break;
                }
            }
        }
        const auto value = valueFor(*f, n.children[static_cast<std::size_t>(1 - fieldSide)]);
        if (!value) return std::nullopt;
        // SQLite compares text by exact bytes unless told otherwise; NOCASE folds the ASCII
        // letters.
        if (f->type == Type::Text) return "(" + *op + " " + symbol + " " + *value + " COLLATE NOCASE)";
        // For a Null field the comparison is Null and the type test true, so the whole stays Null.
        // Were 'null' not listed, the test would be false, and a surrounding NOT would wrongly
        // meet the row.
        return "(" + *op + " " + symbol + " " + *value + numeric(*f) + ")";
    }

    std::optional<std::string> between(const Node& n) {
        const auto f = fieldOf(n.children[0]);
        if (!f) return std::nullopt;
        const auto op = operand(*f);
        if (!op) return std::nullopt;
        // A Null bound makes valueFor() give nothing, and it has to: SQLite finds 5 NOT BETWEEN 10
        // AND NULL true, where eval() answers Null.
        const auto low = valueFor(*f, n.children[1]);
        if (!low) return std::nullopt;
        const auto high = valueFor(*f, n.children[2]);
        if (!high) return std::nullopt;
        const std::string test = (n.negate ? " NOT BETWEEN " : " BETWEEN ") + *low + " AND " + *high;
        if (f->type == Type::Text) return "(" + *op + " COLLATE NOCASE" + test + ")";
        // The inner parentheses close the range test before the type test is joined with another
        // AND.
        return "((" + *op + test + ")" + numeric(*f) + ")";
    }

    std::optional<std::string> in(const Node& n) {
        const auto f = fieldOf(n.children[0]);
        if (!f) return std::nullopt;
        const auto op = operand(*f);
        if (!op) return std::nullopt;
        std::string list;
        for (std::size_t i = 1; i < n.children.size(); ++i) {
            std::optional<std::string> value;
            // Null is allowed in a list, unlike in the other comparisons, because SQLite treats it
            // as eval() does: a match still wins, and otherwise the answer is Null.
            if (isNull(n.children[i])) value = bind(automation::Variant::null());
            else value = valueFor(*f, n.children[i]);
            if (!value) return std::nullopt;
            list += (i > 1 ? ", " : "") + *value;
        }
        const std::string test = (n.negate ? " NOT IN (" : " IN (") + list + ")";
        // SQLite takes the collation of IN from its left operand, so COLLATE NOCASE has to stand
        // there and not behind the list.
        if (f->type == Type::Text) return "(" + *op + " COLLATE NOCASE" + test + ")";
        return "((" + *op + test + ")" + numeric(*f) + ")";
    }

    const std::vector<Node>& nodes_;
    const std::function<std::optional<SqlField>(int)>& field_;
    int next_;
};

}  // namespace

// The caller binds the values starting at parameter number first, which leaves lower numbers free
// for its own use.
std::optional<SqlCriterion> toSql(const Criterion& criterion, const std::function<std::optional<SqlField>(int)>& field,
                                  int first) {
    Writer writer(*criterion.nodes_, field, first);
    auto sql = writer.condition(criterion.root_);
    // Values bound before the failure are dropped with the writer, so the caller gets a complete
    // condition or nothing.
    if (!sql) return std::nullopt;
    return SqlCriterion{std::move(*sql), std::move(writer.values)};
}

}  // namespace qor::database::engine::criteria
