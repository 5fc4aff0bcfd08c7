#pragma once
// Find criteria ("gmtdate>=#12/20/2026#", "selected=TRUE AND NOT orderid IN (1, 2)"),
// compiled once and evaluated in memory against the rows a dynaset holds.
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

    // The commonest criterion, a field compared with a number ("gmtdate>=#...#",
    // "orderid=5"), taken apart so that a caller holding numbers can test them
    // directly; for any other value of the field, matches() decides.
    struct NumberComparison {
        enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
        int column = -1;
        Op op = Op::Eq;
        double number = 0.0;
        bool test(double value) const {
            switch (op) {
            case Op::Eq: return value == number;
            case Op::Ne: return value != number;
            case Op::Lt: return value < number;
            case Op::Gt: return value > number;
            case Op::Le: return value <= number;
            case Op::Ge: return value >= number;
            }
            return false;
        }
    };
    std::optional<NumberComparison> numberComparison() const;

    struct Node;

private:
    std::shared_ptr<const std::vector<Node>> nodes_;
    int root_ = 0;
};

// LIKE with the wildcards above, without regard to case.
bool likeMatch(std::string_view text, std::string_view pattern);

}  // namespace qor::database::engine::criteria
