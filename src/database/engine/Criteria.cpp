/*
 * Turns the text of a find criterion into a flat vector of nodes and judges rows against it in
 * memory. Parsing tokenizes the text, then descends through one method per precedence level, from
 * OR down to single operands; a level appends the nodes it needs and hands back the index of its
 * result. Evaluation starts at the root index and recurses through the children, asking the Row
 * for field values as it meets them. Null travels upwards as an unknown truth and counts as not
 * met at the very end. The finished nodes are shared read-only, so one parse serves many rows.
 */
#include "database/engine/Criteria.h"
#include "database/engine/Criteria_p.h"

#include <cctype>
#include <cmath>

#include "automation/Ascii.h"
#include "automation/Variant.h"
#include "database/engine/Dialect.h"
#include "database/engine/Engine.h"
#include "database/engine/EngineError.h"

namespace qor::database::engine::criteria {

namespace {

using dialect::Token;
using dialect::TokenKind;
using Node = Criterion::Node;
using Op = Node::Op;

automation::Error mismatch() {
    return engineError(err::TypeMismatchInCriteria, "Data type mismatch in criteria expression.");
}

// Recursive descent parser for one criterion. It keeps a view of the text and a reference to the
// lookup, so both must outlive it. The constructor fills tokens_ and nothing changes it
// afterwards, which keeps the pointers handed out by peek() valid.
class Parser {
public:
    Parser(std::string_view text, const std::function<int(std::string_view)>& columnIndex)
        : text_(text), columnIndex_(columnIndex) {
        for (auto& t : dialect::tokenize(text)) {
            if (t.kind == TokenKind::Marker) throw fail();
            // Dropping spaces and comments here lets peek(1) mean the next meaningful token, so
            // NOT and LIKE are neighbours however far apart they are written.
            if (t.kind != TokenKind::Space && t.kind != TokenKind::Comment) tokens_.push_back(std::move(t));
        }
    }

    int parseAll(std::vector<Node>& nodes) {
        nodes_ = &nodes;
        if (tokens_.empty()) throw fail();
        const int root = orExpr();
        // Leftover tokens mean the grammar stopped early: "a = 1 = 2" yields a = 1 and halts at
        // the second "=", which must be an error and not a silently shortened criterion.
        if (pos_ != tokens_.size()) throw fail();
        return root;
    }

private:
    automation::Error fail() const {
        return engineError(err::SyntaxError, "Syntax error in query expression '" + std::string(text_) + "'.");
    }
    const Token* peek(std::size_t ahead = 0) const {
        return pos_ + ahead < tokens_.size() ? &tokens_[pos_ + ahead] : nullptr;
    }
    // Looks at unbracketed words alone, so a field written [Like] or [Null] is not taken for a
    // keyword.
    bool word(std::string_view w, std::size_t ahead = 0) const {
        const Token* t = peek(ahead);
        return t && t->kind == TokenKind::Word && dialect::equalsNoCase(t->value, w);
    }
    bool punct(std::string_view p) const {
        const Token* t = peek();
        return t && t->kind == TokenKind::Punct && t->text == p;
    }
    void expectPunct(std::string_view p) {
        if (!punct(p)) throw fail();
        ++pos_;
    }
    // Nodes refer to each other by index because push_back may move the vector's storage and leave
    // pointers dangling. Children are added before their parent.
    int add(Node node) {
        nodes_->push_back(std::move(node));
        return static_cast<int>(nodes_->size()) - 1;
    }
    int binary(Op op, std::string symbol, int a, int b) {
        Node n;
        n.op = op;
        n.symbol = std::move(symbol);
        n.children = {a, b};
        return add(std::move(n));
    }

    // Loops group from the left, and the operands come from the tighter level: "a=1 OR b=2 AND
    // c=3" becomes Or(a=1, And(b=2, c=3)).
    int orExpr() {
        int left = andExpr();
        while (word("OR")) {
            ++pos_;
            left = binary(Op::Or, "", left, andExpr());
        }
        return left;
    }
    int andExpr() {
        int left = notExpr();
        while (word("AND")) {
            ++pos_;
            left = binary(Op::And, "", left, notExpr());
        }
        return left;
    }
    // NOT sits above the comparisons, so "NOT a = 1" negates the whole of a = 1. Calling itself
    // allows a repeated NOT.
    int notExpr() {
        if (word("NOT")) {
            ++pos_;
            Node n;
            n.op = Op::Not;
            n.children = {notExpr()};
            return add(std::move(n));
        }
        return comparison();
    }
    int comparison() {
        const int left = additive();
        const Token* t = peek();
        if (!t) return left;
        if (t->kind == TokenKind::Punct) {
            static const char* kOps[] = {"=", "==", "<>", "!=", "<", ">", "<=", ">="};
            for (const char* op : kOps) {
                if (t->text == op) {
                    ++pos_;
                    std::string symbol = op;
                    // Both spellings are folded into one here, because eval() takes a symbol it
                    // does not recognise for ">=".
                    if (symbol == "==") symbol = "=";
                    if (symbol == "!=") symbol = "<>";
                    return binary(Op::Compare, symbol, left, additive());
                }
            }
            // Another sign, such as ")" or ",", belongs to a caller further up, so it is left
            // unread.
            return left;
        }
        if (word("IS")) {
            ++pos_;
            Node n;
            n.op = Op::IsNull;
            if (word("NOT")) {
                ++pos_;
                n.negate = true;
            }
            if (!word("NULL")) throw fail();
            ++pos_;
            n.children = {left};
            return add(std::move(n));
        }
        bool negate = false;
        // NOT is consumed only after a look at the word behind it; otherwise it stays in place for
        // the caller.
        if (word("NOT") && (word("LIKE", 1) || word("BETWEEN", 1) || word("IN", 1))) {
            ++pos_;
            negate = true;
        }
        Node n;
        n.negate = negate;
        if (word("LIKE")) {
            ++pos_;
            n.op = Op::Like;
            n.children = {left, additive()};
            return add(std::move(n));
        }
        if (word("BETWEEN")) {
            ++pos_;
            n.op = Op::Between;
            // The bounds come from additive(), which stops at AND. The first AND therefore
            // separates the bounds and a later one joins conditions: "a BETWEEN 1 AND 5 AND b = 2"
            // reads as (a BETWEEN 1 AND 5) AND b = 2.
            const int low = additive();
            if (!word("AND")) throw fail();
            ++pos_;
            n.children = {left, low, additive()};
            return add(std::move(n));
        }
        if (word("IN")) {
            ++pos_;
            n.op = Op::In;
            // Child 0 is the tested value and the list starts at child 1; eval() and the SQL
            // writer count on that. An empty list fails, since additive() demands an operand.
            n.children = {left};
            expectPunct("(");
            for (;;) {
                n.children.push_back(additive());
                if (punct(",")) {
                    ++pos_;
                    continue;
                }
                break;
            }
            expectPunct(")");
            return add(std::move(n));
        }
        if (negate) throw fail();
        return left;
    }
    // & shares its level with + and -, so "a + b & c" groups as (a + b) & c.
    int additive() {
        int left = multiplicative();
        for (;;) {
            if (punct("+") || punct("-")) {
                std::string s(peek()->text);
                ++pos_;
                left = binary(Op::Arith, s, left, multiplicative());
            } else if (punct("&")) {
                ++pos_;
                left = binary(Op::Concat, "&", left, multiplicative());
            } else {
                return left;
            }
        }
    }
    int multiplicative() {
        int left = unary();
        for (;;) {
            if (punct("*") || punct("/") || punct("%")) {
                std::string s(peek()->text);
                ++pos_;
                left = binary(Op::Arith, s, left, unary());
            } else if (word("MOD")) {
                ++pos_;
                // MOD is stored under the same symbol as %, so eval() needs one case for both.
                left = binary(Op::Arith, "%", left, unary());
            } else {
                return left;
            }
        }
    }
    // A sign binds tighter than *, so -a * b is (-a) * b. Minus stays a node even before a
    // literal, making -5 a Negate over the constant 5; plus leaves no node behind.
    int unary() {
        if (punct("-")) {
            ++pos_;
            Node n;
            n.op = Op::Negate;
            n.children = {unary()};
            return add(std::move(n));
        }
        if (punct("+")) {
            ++pos_;
            return unary();
        }
        return primary();
    }
    int constant(Value v) {
        Node n;
        n.op = Op::Const;
        n.constant = std::move(v);
        return add(std::move(n));
    }
    int primary() {
        const Token* t = peek();
        if (!t) throw fail();
        switch (t->kind) {
        case TokenKind::Number:
        case TokenKind::Date:
            ++pos_;
            return constant(Value::num(t->number));
        case TokenKind::String:
            ++pos_;
            return constant(Value::textOwned(t->value));
        case TokenKind::Punct:
            if (t->text == "(") {
                ++pos_;
                const int inner = orExpr();
                expectPunct(")");
                return inner;
            }
            throw fail();
        case TokenKind::Word:
            // The yes/no words become the numbers that boolean() yields, so comparing with them is
            // numeric. They are tested before the fall into field names: a bare YES cannot name a
            // field, while [Yes] can.
            if (word("TRUE") || word("YES")) return ++pos_, constant(Value::num(-1));
            if (word("FALSE") || word("NO")) return ++pos_, constant(Value::num(0));
            if (word("NULL")) return ++pos_, constant(Value::null());
            [[fallthrough]];
        case TokenKind::Bracketed: {
            std::string name = t->value;
            ++pos_;
            // A qualified name ("t.field", "[t].[field]") names the field.
            while (punct(".") && peek(1) && (peek(1)->kind == TokenKind::Word || peek(1)->kind == TokenKind::Bracketed)) {
                // Each round overwrites the name, so a.b.c is looked up as c and the qualifiers
                // are not checked.
                name = peek(1)->value;
                pos_ += 2;
            }
            const int column = columnIndex_(name);
            if (column < 0) {
                throw engineError(err::UnknownNameInCriteria,
                                  "'" + name + "' is not a field of this recordset (criterion '" + std::string(text_) + "').");
            }
            Node n;
            n.op = Op::Field;
            n.column = column;
            return add(std::move(n));
        }
        default:
            throw fail();
        }
    }

    std::string_view text_;
    const std::function<int(std::string_view)>& columnIndex_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::vector<Node>* nodes_ = nullptr;
};

// Null must be ruled out by the caller. Text that does not parse as a number raises the type
// mismatch, which ends the whole evaluation.
double toNumber(const Value& v) {
    if (v.kind == Value::Kind::Number) return v.number;
    double d = 0.0;
    if (!automation::parseNumber(std::string(v.text()), d)) throw mismatch();
    return d;
}

// Null becomes empty text, which is what lets & join a Null without the result turning Null.
std::string toText(const Value& v) {
    if (v.kind == Value::Kind::Text) return std::string(v.text());
    if (v.kind == Value::Kind::Number) return automation::formatNumber(v.number);
    return {};
}

// <0, 0, >0; the caller has excluded Null.
int compare(const Value& a, const Value& b) {
    // Only two texts compare as text; a mixed pair goes through numbers. '10' against 9 is
    // therefore greater, and 'abc' against 9 raises the mismatch.
    if (a.kind == Value::Kind::Text && b.kind == Value::Kind::Text) return automation::ascii::compareNoCase(a.text(), b.text());
    const double x = toNumber(a), y = toNumber(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

Value boolean(bool b) { return Value::num(b ? -1 : 0); }

// Three-valued truth: 1 true, 0 false, -1 unknown (Null).
int truth(const Value& v) {
    // Null has to be caught before toNumber(), which has no number for it.
    if (v.kind == Value::Kind::Null) return -1;
    return toNumber(v) != 0.0 ? 1 : 0;
}

Value truthValue(int t) { return t < 0 ? Value::null() : boolean(t == 1); }

// Computes the value of one node. The child lambda evaluates on demand, so an operand that is not
// asked for costs nothing and cannot raise a type clash.
Value eval(const std::vector<Node>& nodes, int index, const Row& row) {
    const Node& n = nodes[static_cast<std::size_t>(index)];
    auto child = [&](std::size_t i) { return eval(nodes, n.children[i], row); };
    switch (n.op) {
    case Op::Const:
        // A view spares copying the text for each row. It points into the node's own storage, so
        // it holds as long as the nodes do.
        return n.constant.owned ? Value::textView(n.constant.storage) : n.constant;
    case Op::Field:
        return row.value(n.column);
    case Op::Or: {
        const int a = truth(child(0));
        // A true side settles OR even if the other is Null, so the right side is skipped here but
        // still read when the left is unknown: Null OR TRUE is true, Null OR FALSE is Null.
        if (a == 1) return boolean(true);
        const int b = truth(child(1));
        if (b == 1) return boolean(true);
        return truthValue(a < 0 || b < 0 ? -1 : 0);
    }
    case Op::And: {
        const int a = truth(child(0));
        // The mirror of OR: a false side settles it, so Null AND FALSE is false while Null AND
        // TRUE stays Null.
        if (a == 0) return boolean(false);
        const int b = truth(child(1));
        if (b == 0) return boolean(false);
        return truthValue(a < 0 || b < 0 ? -1 : 1);
    }
    case Op::Not: {
        const int a = truth(child(0));
        // 1 - a swaps true and false; unknown must bypass it, since 1 - (-1) would give 2.
        return truthValue(a < 0 ? -1 : 1 - a);
    }
    case Op::Compare: {
        const Value a = child(0), b = child(1);
        if (a.kind == Value::Kind::Null || b.kind == Value::Kind::Null) return Value::null();
        const int c = compare(a, b);
        const std::string& s = n.symbol;
        if (s == "=") return boolean(c == 0);
        if (s == "<>") return boolean(c != 0);
        if (s == "<") return boolean(c < 0);
        if (s == ">") return boolean(c > 0);
        if (s == "<=") return boolean(c <= 0);
        return boolean(c >= 0);
    }
    case Op::IsNull:
        // Comparing with negate flips the answer for IS NOT NULL. The result is true or false even
        // for a Null operand.
        return boolean((child(0).kind == Value::Kind::Null) != n.negate);
    case Op::Like: {
        const Value a = child(0), p = child(1);
        if (a.kind == Value::Kind::Null || p.kind == Value::Kind::Null) return Value::null();
        return boolean(likeMatch(toText(a), toText(p)) != n.negate);
    }
    case Op::Between: {
        const Value a = child(0), lo = child(1), hi = child(2);
        if (a.kind == Value::Kind::Null || lo.kind == Value::Kind::Null || hi.kind == Value::Kind::Null) return Value::null();
        // Both bounds are included, and bounds given in the wrong order meet nothing: 5 BETWEEN 10
        // AND 1 fails at 5 >= 10, so NOT BETWEEN is met.
        return boolean((compare(a, lo) >= 0 && compare(a, hi) <= 0) != n.negate);
    }
    case Op::In: {
        const Value a = child(0);
        if (a.kind == Value::Kind::Null) return Value::null();
        bool unknown = false;
        for (std::size_t i = 1; i < n.children.size(); ++i) {
            const Value b = child(i);
            if (b.kind == Value::Kind::Null) {
                // A Null in the list leaves the answer open unless a later item matches: 1 IN
                // (Null, 1) is true, but 2 IN (Null, 1) and 2 NOT IN (Null, 1) are both Null.
                unknown = true;
            } else if (compare(a, b) == 0) {
                return boolean(!n.negate);
            }
        }
        return unknown ? Value::null() : boolean(n.negate);
    }
    case Op::Arith: {
        const Value a = child(0), b = child(1);
        if (a.kind == Value::Kind::Null || b.kind == Value::Kind::Null) return Value::null();
        const double x = toNumber(a), y = toNumber(b);
        const std::string& s = n.symbol;
        if (s == "+") return Value::num(x + y);
        if (s == "-") return Value::num(x - y);
        if (s == "*") return Value::num(x * y);
        if (y == 0.0) return Value::null();  // division by zero meets nothing rather than failing the find
        if (s == "/") return Value::num(x / y);
        return Value::num(std::fmod(std::trunc(x), std::trunc(y)));
    }
    case Op::Negate: {
        const Value a = child(0);
        if (a.kind == Value::Kind::Null) return a;
        return Value::num(-toNumber(a));
    }
    case Op::Concat:
        return Value::textOwned(toText(child(0)) + toText(child(1)));
    }
    return Value::null();
}

// Reads the byte count of a UTF-8 character from its first byte: 0xC3 shifted right by 5 is 6, so
// 2 bytes. Any other byte counts as 1, which keeps the matcher moving forward.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// Matches the rest of the pattern from pi against the rest of the text from ti, both byte offsets.
// Steps with one possible outcome run in the loop; only a run of stars needs recursion.
bool likeAt(std::string_view t, std::size_t ti, std::string_view p, std::size_t pi) {
    while (pi < p.size()) {
        const char pc = p[pi];
        if (pc == '*' || pc == '%') {
            while (pi < p.size() && (p[pi] == '*' || p[pi] == '%')) ++pi;
            if (pi == p.size()) return true;
            // Tries the remaining pattern at successive text positions, shortest skip first. For
            // "abc" against "*c", offsets 0 and 1 fail on the letter c and offset 2 succeeds.
            for (std::size_t k = ti; k <= t.size(); ++k) {
                if (likeAt(t, k, p, pi)) return true;
            }
            return false;
        }
        // Stars are dealt with above, so whatever pattern element remains needs a character, and
        // the text has none left.
        if (ti >= t.size()) return false;
        const std::size_t len = utf8Length(static_cast<unsigned char>(t[ti]));
        if (pc == '?' || pc == '_') {
            // Steps over the whole character, so ? takes a two-byte letter as one.
            ti += len;
            ++pi;
        } else if (pc == '#') {
            if (!std::isdigit(static_cast<unsigned char>(t[ti]))) return false;
            ++ti;
            ++pi;
        } else if (pc == '[') {
            const auto close = p.find(']', pi + 1);
            if (close == std::string_view::npos) return false;
            std::string_view set = p.substr(pi + 1, close - pi - 1);
            const bool negated = !set.empty() && set.front() == '!';
            if (negated) set.remove_prefix(1);
            const int c = std::tolower(static_cast<unsigned char>(t[ti]));
            bool in = false;
            for (std::size_t k = 0; k < set.size(); ++k) {
                // Three characters form a range, and k + 2 < size makes sure the upper end exists;
                // a "-" at the end of the set is an ordinary character. With the loop's own step,
                // k += 2 moves past all three.
                if (k + 2 < set.size() && set[k + 1] == '-') {
                    const int lo = std::tolower(static_cast<unsigned char>(set[k]));
                    const int hi = std::tolower(static_cast<unsigned char>(set[k + 2]));
                    if (c >= lo && c <= hi) in = true;
                    k += 2;
                } else if (std::tolower(static_cast<unsigned char>(set[k])) == c) {
                    in = true;
                }
            }
            // Fails when a plain set lacks the character or a negated one holds it. An empty set
            // [] thus matches nothing and [!] takes any character.
            if (in == negated) return false;
            ti += len;
            pi = close + 1;
        } else {
            if (std::tolower(static_cast<unsigned char>(t[ti])) != std::tolower(static_cast<unsigned char>(pc))) return false;
            ++ti;
            ++pi;
        }
    }
    // The pattern must cover the whole text: "ab" does not match "abc", and an empty pattern
    // matches empty text alone.
    return ti == t.size();
}

}  // namespace

bool likeMatch(std::string_view text, std::string_view pattern) { return likeAt(text, 0, pattern, 0); }

// The parser lives just for this call, so columnIndex is not kept. Nodes are filled while still
// writable and then moved into the pointer to const, so copies of a Criterion share one tree.
Criterion Criterion::parse(std::string_view text, const std::function<int(std::string_view)>& columnIndex) {
    auto nodes = std::make_shared<std::vector<Node>>();
    Parser parser(text, columnIndex);
    Criterion c;
    c.root_ = parser.parseAll(*nodes);
    c.nodes_ = std::move(nodes);
    return c;
}

// Unknown and false both count as not met; the difference matters only inside the expression,
// under NOT for instance.
bool Criterion::matches(const Row& row) const { return truth(eval(*nodes_, root_, row)) == 1; }

}  // namespace qor::database::engine::criteria
