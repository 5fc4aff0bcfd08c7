/*
 * Turns query text into a syntax tree in two passes: the text is first cut into tokens, then read
 * by recursive descent with a single cursor that moves only forward. Expressions have one method
 * per precedence level, each reading its operands through the next tighter one. The tree keeps the
 * text, the tokens and the nodes, and the parser merely refers to it, so text and tokens must be
 * in place before parsing starts. Names of tables, columns and functions are recorded but not
 * looked up here. Malformed input ends in a thrown error that in many cases quotes the source.
 */
#include "database/engine/jet/Parser.h"

#include <cmath>
#include <cstdlib>

#include "automation/Ascii.h"
#include "database/engine/Engine.h"
#include "database/engine/EngineError.h"
#include "database/engine/jet/Types.h"

namespace qor::database::engine::jet::ast {

namespace ascii = automation::ascii;

namespace {

// Bytes from 0x80 up count as letters, so names in UTF-8 stay in one piece. The parameter is
// unsigned because a plain char may be signed, and then no byte would compare as 0x80 or more.
bool isWordStart(unsigned char c) { return ascii::isAlpha(static_cast<char>(c)) || c == '_' || c >= 0x80; }
bool isWordChar(unsigned char c) { return ascii::isAlnum(static_cast<char>(c)) || c == '_' || c >= 0x80; }

automation::Error syntax(const std::string& message) { return engineError(err::SyntaxError, message); }

std::string clipped(std::string_view s) {
    // The message quotes the text as written, within reason.
    constexpr std::size_t kLongest = 120;
    while (!s.empty() && ascii::isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && ascii::isSpace(s.back())) s.remove_suffix(1);
    // The limit counts bytes after trimming; a longer text keeps its first 120 and gains three
    // dots.
    if (s.size() <= kLongest) return std::string(s);
    return std::string(s.substr(0, kLongest)) + "...";
}

}  // namespace

std::string quoted(std::string_view text) { return "'" + clipped(text) + "'"; }

std::vector<Token> tokenize(std::string_view text) {
    // SQLite reads a statement only up to a zero byte: one in a string or a
    // name would cut the translation short there.
    if (const auto zero = text.find('\0'); zero != std::string_view::npos) {
        // Only the part before the zero byte is quoted, so the message itself holds none.
        throw syntax("Invalid character (a zero byte) in query expression " + quoted(text.substr(0, zero)) + ".");
    }
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const std::size_t start = i;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Every token starts out as a Symbol; the branches for words, strings, numbers and dates
        // change the kind once they have read their text.
        Token t{Token::Kind::Symbol, {}, {}, {}, start};
        if (ascii::isSpace(static_cast<char>(c))) {
            ++i;
            continue;
        }
        if (isWordStart(c)) {
            while (i < n && isWordChar(static_cast<unsigned char>(text[i]))) ++i;
            // The '$' stays in the word's value, so Left$ does not equal the reserved word LEFT.
            if (i < n && text[i] == '$') ++i;  // Left$, Format$
            t.kind = Token::Kind::Word;
            t.value = std::string(text.substr(start, i - start));
        } else if (c == '[') {
            // The first ']' ends the name; there is no way to escape one. The value loses the
            // brackets while the token's text keeps them.
            const auto close = text.find(']', i + 1);
            if (close == std::string_view::npos) {
                throw syntax("Invalid bracketing of name " + quoted(text.substr(i)) + ".");
            }
            i = close + 1;
            t.kind = Token::Kind::Bracketed;
            t.value = std::string(text.substr(start + 1, close - start - 1));
        } else if (c == '\'' || c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                // A doubled quote stands for one and does not end the string: 'it''s' has the
                // value it's. The other kind of quote is an ordinary character, so "it's" needs no
                // doubling.
                if (text[i] == static_cast<char>(c)) {
                    if (i + 1 < n && text[i + 1] == static_cast<char>(c)) {
                        t.value += static_cast<char>(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.value += text[i++];
            }
            if (!closed) throw syntax("Syntax error in string in query expression " + quoted(text.substr(start)) + ".");
            t.kind = Token::Kind::String;
        } else if (ascii::isDigit(static_cast<char>(c)) || (c == '.' && i + 1 < n && ascii::isDigit(text[i + 1]))) {
            while (i < n && ascii::isDigit(text[i])) ++i;
            // The digits after the point are optional, so "5." is a number, as is ".5", which
            // enters this branch through the lookahead above.
            if (i < n && text[i] == '.') {
                ++i;
                while (i < n && ascii::isDigit(text[i])) ++i;
            }
            if (i < n && (text[i] == 'e' || text[i] == 'E')) {
                // The exponent is taken only when a digit follows it. In "1e+" the cursor
                // therefore stays on the 'e', and the check below rejects it as a word stuck to a
                // number.
                std::size_t j = i + 1;
                if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
                if (j < n && ascii::isDigit(text[j])) {
                    i = j;
                    while (i < n && ascii::isDigit(text[i])) ++i;
                }
            }
            // Without this, "12abc" would come out as the number 12 followed by a name.
            if (i < n && isWordStart(static_cast<unsigned char>(text[i]))) {
                throw syntax("Syntax error (missing operator) in query expression " + quoted(text.substr(start)) + ".");
            }
            t.kind = Token::Kind::Number;
            t.value = std::string(text.substr(start, i - start));
        } else if (c == '#') {
            const auto close = text.find('#', i + 1);
            std::optional<DateText> date;
            // The date stays empty both when the closing '#' is absent and when the text between
            // the marks cannot be read, so one check covers both.
            if (close != std::string_view::npos) date = readDateText(text.substr(i + 1, close - i - 1));
            if (!date) {
                // With no closing '#' the rest of the text is quoted, otherwise just the literal
                // with both its marks.
                const auto shown = close == std::string_view::npos ? text.substr(i) : text.substr(i, close - i + 1);
                throw syntax("Syntax error in date in query expression " + quoted(shown) + ".");
            }
            i = close + 1;
            t.kind = Token::Kind::Date;
            t.date = *date;
        } else {
            static constexpr std::string_view kTwo[] = {"<>", "<=", ">="};
            std::size_t length = 1;
            for (auto op : kTwo) {
                // Two-character operators are tried first, so "<=" does not split into '<' and
                // '='. At the very end of the text substr yields one character, which equals none
                // of them.
                if (text.substr(i, 2) == op) length = 2;
            }
            static constexpr std::string_view kOne = "(),;.!=<>+-*/\\^&";
            if (length == 1 && kOne.find(static_cast<char>(c)) == std::string_view::npos) {
                // These are common placeholder marks for parameters, so the message points to
                // named parameters rather than calling the character invalid.
                if (c == '?' || c == ':' || c == '@' || c == '$') {
                    throw syntax("Syntax error in query expression " + quoted(text.substr(i)) +
                                 ": values are passed through named parameters.");
                }
                throw syntax("Invalid character " + quoted(text.substr(i, 1)) + " in query expression " +
                             quoted(text.substr(i)) + ".");
            }
            i += length;
            t.value = std::string(text.substr(start, length));
        }
        // The text is the slice exactly as written, with quotes or brackets, while the value is
        // the decoded content. The parser adds the text's length to the offset to find where a
        // node ends, so the slice must cover the whole token.
        t.text = text.substr(start, i - start);
        out.push_back(std::move(t));
    }
    // The End token is added even for empty text. The parser depends on it: peek clamps to the
    // last token, which must therefore exist and be End.
    out.push_back(Token{Token::Kind::End, text.substr(n), {}, {}, n});
    return out;
}

namespace {

// Words that end an expression or a name list; they are names only in brackets.
bool reserved(std::string_view w) {
    // ANY and SOME are absent, so they remain usable as names; comparison() gives them their
    // special meaning only before "(SELECT". Adding a word here stops it from working as an
    // unbracketed name or alias.
    static constexpr std::string_view kWords[] = {
        "SELECT", "FROM",   "WHERE",  "GROUP",   "BY",       "HAVING", "ORDER", "UNION", "ALL",      "DISTINCT",
        "DISTINCTROW", "TOP", "PERCENT", "AS",   "ON",       "JOIN",   "INNER", "LEFT",  "RIGHT",    "OUTER",
        "AND",    "OR",     "NOT",    "XOR",     "EQV",      "IMP",    "MOD",   "LIKE",  "BETWEEN",  "IN",
        "IS",     "NULL",   "TRUE",   "FALSE",   "YES",      "NO",     "EXISTS", "ASC",  "DESC",     "PIVOT",
        "TRANSFORM", "INTO", "VALUES", "SET",    "PARAMETERS"};
    for (auto k : kWords) {
        if (automation::ascii::equalsNoCase(w, k)) return true;
    }
    return false;
}

// Reads one statement or one expression from a tokenized tree and is then thrown away. The cursor
// pos_ is never moved back: each choice is made by looking ahead with peek, word or symbol, and
// the accept methods move on only when they match.
class Parser {
public:
    // Tokens and text are bound by reference, so the tree must already be filled and must outlive
    // the parser.
    Parser(Tree& tree) : tree_(tree), tokens_(tree.tokens), text_(tree.text) {}

    void statement() {
        Statement& s = tree_.statement;
        // The declarations come before the statement they belong to, and their closing ';' is
        // consumed with them, so it does not count as the end of the statement.
        parameters(s);
        if (word("SELECT")) {
            s.kind = Statement::Kind::Select;
            s.select = select();
        } else if (word("TRANSFORM")) {
            transform(s);
        } else if (word("INSERT")) {
            insert(s);
        } else if (word("UPDATE")) {
            update(s);
        } else if (word("DELETE")) {
            remove(s);
        } else if (word("CREATE") || word("DROP") || word("ALTER") || word("BEGIN") || word("COMMIT") ||
                   word("ROLLBACK") || word("SAVEPOINT") || word("RELEASE") || word("PRAGMA")) {
            s.kind = Statement::Kind::Passthrough;
            // Such a statement is not analysed: the index of its first token is kept and the
            // cursor runs to the next ';' or the end.
            s.passthroughBegin = pos_;
            while (!atEnd() && !symbol(";")) ++pos_;
        } else if (atEnd()) {
            throw syntax("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.");
        } else {
            throw syntax("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.");
        }
        // One ';' may end the statement. Anything after it is reported as characters after the
        // end, so "SELECT 1;;" fails; leftovers without a ';' count as a missing operator.
        const bool ended = acceptSymbol(";");
        if (!atEnd()) {
            if (symbol(")")) throw syntax("Extra ) in query expression " + quoted(sourceFrom(lastTopStart_)) + ".");
            if (!ended) {
                throw syntax("Syntax error (missing operator) in query expression " + quoted(sourceFrom(lastTopStart_)) + ".");
            }
            throw engineError(err::CharactersAfterEnd, "Characters found after end of SQL statement.");
        }
    }

    // Reads a single expression that must use up the whole text; even a trailing ';' is an error
    // here. exprStart_ is still 0, so messages quote from the beginning of the text.
    Expr* criterion() {
        if (atEnd()) throw syntax("Syntax error in query expression ''.");
        Expr* e = expression();
        if (!atEnd()) {
            if (symbol(")")) throw syntax("Extra ) in query expression " + quoted(text_) + ".");
            throw missingOperator();
        }
        return e;
    }

private:
    // ---------------------------------------------------------------- tokens
    const Token& peek(std::size_t ahead = 0) const {
        // Looking past the end yields the End token, so callers may peek several tokens ahead
        // without checking how many are left.
        const std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[at];
    }
    bool atEnd() const { return peek().kind == Token::Kind::End; }
    bool word(std::string_view w, std::size_t ahead = 0) const {
        const Token& t = peek(ahead);
        // Bracketed tokens never count as keywords, so [Select] remains a name while a bare select
        // in any letter case is the keyword.
        return t.kind == Token::Kind::Word && automation::ascii::equalsNoCase(t.value, w);
    }
    bool symbol(std::string_view s, std::size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == Token::Kind::Symbol && t.text == s;
    }
    bool acceptWord(std::string_view w) {
        if (!word(w)) return false;
        ++pos_;
        return true;
    }
    bool acceptSymbol(std::string_view s) {
        if (!symbol(s)) return false;
        ++pos_;
        return true;
    }
    std::string_view rest() const { return std::string_view(text_).substr(peek().offset); }
    std::string_view sourceFrom(std::size_t begin) const {
        // The slice runs through the current token, so a message shows the token that stopped the
        // parser; at the end it takes everything that remains.
        const std::size_t end = peek().kind == Token::Kind::End ? text_.size() : peek().offset + peek().text.size();
        return std::string_view(text_).substr(begin, end - begin);
    }
    automation::Error missingOperator() const {
        return syntax("Syntax error (missing operator) in query expression " + quoted(sourceFrom(exprStart_)) + ".");
    }
    automation::Error clause(const char* which) const {
        return syntax(std::string("Syntax error in ") + which + ".");
    }
    void expectSymbol(std::string_view s) {
        if (!acceptSymbol(s)) {
            // An absent ")" gets a message of its own; any other symbol is reported as a missing
            // operator.
            if (s == ")") {
                throw syntax("Syntax error in query expression " + quoted(sourceFrom(exprStart_)) +
                             ": missing closing parenthesis.");
            }
            throw missingOperator();
        }
    }
    bool isName(std::size_t ahead = 0) const {
        const Token& t = peek(ahead);
        // Brackets make a name of any word; a bare word must not be reserved. This is what keeps
        // WHERE in "FROM t WHERE" from being read as an alias of t.
        return t.kind == Token::Kind::Bracketed || (t.kind == Token::Kind::Word && !reserved(t.value));
    }
    std::string name(const char* what) {
        // The argument completes the error message, so callers pass the name of the clause they
        // are reading.
        if (!isName()) throw syntax(std::string("Syntax error in ") + what + ".");
        return tokens_[pos_++].value;
    }

    // One level of nesting, released on the way out.
    struct Level {
        // Counts recursion of the parser itself, so that deeply nested text ends in an error
        // rather than exhausting the stack. Methods that can re-enter themselves through
        // parentheses, signs or subqueries hold one for as long as they run.
        explicit Level(Parser& p) : p_(p) {
            if (++p_.depth_ > kMaxDepth) {
                throw syntax("Expression too complex in query expression " + quoted(p_.sourceFrom(p_.exprStart_)) + ".");
            }
        }
        ~Level() { --p_.depth_; }
        Parser& p_;
    };

    Expr* node(Expr::Kind kind, std::size_t begin) {
        Expr* e = tree_.expr(kind);
        e->begin = begin;
        // The end comes from the last token consumed, so a node with operands has to be made after
        // they are read, or its end must be set again later. The test on pos_ covers a call before
        // anything was consumed.
        const Token& last = tokens_[pos_ > 0 ? pos_ - 1 : 0];
        e->end = last.offset + last.text.size();
        return e;
    }
    // Appends operands and keeps the node's depth one above its deepest operand. Operands must be
    // complete by then, since a later change in their depth would not reach this node.
    Expr* withArgs(Expr* e, std::initializer_list<Expr*> args) {
        for (Expr* a : args) {
            e->args.push_back(a);
            e->depth = std::max(e->depth, a->depth + 1);
        }
        checkDepth(e);
        return e;
    }
    // Used where operands arrive one by one. They become siblings, so a long run of And terms
    // deepens the tree by one level only.
    void addArg(Expr* e, Expr* a) {
        e->args.push_back(a);
        e->depth = std::max(e->depth, a->depth + 1);
        checkDepth(e);
    }
    // Limits the height of the tree, which Level cannot see: 1+1+1+... is read in a loop without
    // recursion, yet each '+' puts another node on top of the previous one.
    void checkDepth(const Expr* e) const {
        if (e->depth > kMaxDepth) {
            throw syntax("Expression too complex in query expression " + quoted(sourceFrom(exprStart_)) + ".");
        }
    }

    // ---------------------------------------------------------------- statements
    void parameters(Statement& s) {
        if (!acceptWord("PARAMETERS")) return;
        for (;;) {
            // Only the token's kind is tested, so a parameter may bear a reserved word as its name
            // even without brackets.
            if (peek().kind != Token::Kind::Word && peek().kind != Token::Kind::Bracketed) {
                throw syntax("Syntax error in PARAMETERS clause.");
            }
            ParameterDecl p{tokens_[pos_++].value, {}};
            while (!atEnd() && !symbol(",") && !symbol(";")) {
                // Words of a type are separated by one blank, but none goes next to a parenthesis:
                // the tokens of "Text ( 255 )" come out as "Text(255)".
                if (!p.type.empty() && !symbol("(") && !symbol(")") && p.type.back() != '(') p.type += ' ';
                p.type += peek().kind == Token::Kind::Word ? std::string(peek().text) : std::string(peek().text);
                ++pos_;
            }
            if (atEnd()) throw syntax("Syntax error in PARAMETERS clause: it must end with ';'.");
            if (p.type.empty()) throw syntax("Syntax error in PARAMETERS clause: parameter " + quoted(p.name) + " has no type.");
            for (const auto& q : s.parameters) {
                // Names are compared without regard to case, so [Id] and [ID] clash.
                if (automation::ascii::equalsNoCase(q.name, p.name)) throw syntax("Duplicate parameter " + quoted(p.name) + " in PARAMETERS clause.");
            }
            s.parameters.push_back(std::move(p));
            if (acceptSymbol(";")) return;
            // The inner loop stops at ',' or ';' or the end, and the other two are dealt with
            // above, so this can only be the comma.
            ++pos_;  // ','
        }
    }

    void transform(Statement& s) {
        s.kind = Statement::Kind::Transform;
        ++pos_;
        // The value to aggregate precedes the SELECT. PIVOT is a reserved word, so the SELECT
        // stops in front of it instead of taking it as a table's alias.
        s.transformValue = topExpression();
        if (!word("SELECT")) throw clause("TRANSFORM statement");
        s.select = select();
        if (!acceptWord("PIVOT")) throw clause("TRANSFORM statement: PIVOT is missing");
        {
            // The pivot is a value, not a comparison: an IN after it lists the headings.
            const std::size_t saved = exprStart_;
            // concat() is called directly, so the start used by error messages is set and restored
            // by hand as topExpression() would do.
            exprStart_ = peek().offset;
            Level level(*this);
            // Reading at this level stops before comparisons. A full expression would take the IN
            // that follows as an In operator on the pivot value.
            s.pivot = concat();
            exprStart_ = saved;
        }
        if (acceptWord("IN")) {
            s.hasPivotIn = true;
            expectSymbol("(");
            do {
                s.pivotIn.push_back(topExpression());
            } while (acceptSymbol(","));
            expectSymbol(")");
        }
    }

    void insert(Statement& s) {
        s.kind = Statement::Kind::Insert;
        ++pos_;
        if (!acceptWord("INTO")) throw clause("INSERT INTO statement");
        s.table = name("INSERT INTO statement");
        if (acceptSymbol("(")) {
            do {
                // A column may be written with its table, but only the last part is kept: "t.a" is
                // stored as "a".
                std::vector<std::string> path = namePath("INSERT INTO statement");
                s.columns.push_back(path.back());
            } while (acceptSymbol(","));
            expectSymbol(")");
        }
        if (acceptWord("VALUES")) {
            // Several parenthesised rows may follow, separated by commas. The number of values in
            // a row is not compared with the column list here.
            do {
                expectSymbol("(");
                std::vector<Expr*> row;
                do {
                    row.push_back(topExpression());
                } while (acceptSymbol(","));
                expectSymbol(")");
                s.rows.push_back(std::move(row));
            } while (acceptSymbol(","));
        } else if (word("SELECT")) {
            s.select = select();
        } else {
            throw clause("INSERT INTO statement");
        }
    }

    void update(Statement& s) {
        s.kind = Statement::Kind::Update;
        ++pos_;
        s.table = name("UPDATE statement");
        // The alias may come with or without AS. After AS it is required, and in both cases it
        // must not be a bare reserved word.
        if (acceptWord("AS")) s.tableAlias = name("UPDATE statement");
        else if (isName() && !word("SET")) s.tableAlias = tokens_[pos_++].value;
        if (word("INNER") || word("LEFT") || word("RIGHT") || word("JOIN") || symbol(",")) {
            throw syntax("Syntax error in UPDATE statement: an update of joined tables is not supported; "
                         "use a subquery in the WHERE clause.");
        }
        if (!acceptWord("SET")) throw clause("UPDATE statement");
        do {
            Assignment a;
            a.target = namePath("UPDATE statement");
            // The first '=' is taken here as the assignment. A second one belongs to the value, so
            // "a = b = c" assigns the result of comparing b with c.
            if (!acceptSymbol("=")) throw clause("UPDATE statement");
            a.value = topExpression();
            s.sets.push_back(std::move(a));
        } while (acceptSymbol(","));
        if (acceptWord("WHERE")) s.where = topExpression();
    }

    void remove(Statement& s) {
        s.kind = Statement::Kind::Delete;
        ++pos_;
        // DELETE [*|table.*] FROM table [WHERE ...]
        if (!word("FROM")) {
            while (!atEnd() && !word("FROM")) ++pos_;
        }
        // Whatever stood between DELETE and FROM was skipped without being checked, so here the
        // cursor is either on FROM or at the end.
        if (!acceptWord("FROM")) throw clause("DELETE statement");
        s.table = name("FROM clause");
        if (acceptWord("AS")) s.tableAlias = name("FROM clause");
        else if (isName()) s.tableAlias = tokens_[pos_++].value;
        if (word("INNER") || word("LEFT") || word("RIGHT") || word("JOIN") || symbol(",")) {
            throw syntax("Syntax error in DELETE statement: a delete from joined tables is not supported; "
                         "use a subquery in the WHERE clause.");
        }
        if (acceptWord("WHERE")) s.where = topExpression();
    }

    std::vector<std::string> namePath(const char* what) {
        std::vector<std::string> path{name(what)};
        // After a separator the kind of token is enough, so a reserved word works as a later part,
        // as in t.Order, though not as the first. A separator with no name behind it is left for
        // the caller.
        while ((symbol(".") || symbol("!")) && (peek(1).kind == Token::Kind::Word || peek(1).kind == Token::Kind::Bracketed)) {
            pos_ += 2;
            path.push_back(tokens_[pos_ - 1].value);
        }
        return path;
    }

    // ---------------------------------------------------------------- SELECT
    Select* select() {
        // Subqueries come back to this method, so each one counts as a level of nesting.
        Level level(*this);
        Select* sel = tree_.select();
        sel->cores.push_back(core());
        while (acceptWord("UNION")) {
            // Entry i tells how core i is joined to core i + 1, so this list is one shorter than
            // the list of cores.
            sel->unionAll.push_back(acceptWord("ALL"));
            // The check must come before core(), which steps over its first token without looking
            // at it.
            if (!word("SELECT")) throw clause("query: a SELECT must follow UNION");
            sel->cores.push_back(core());
        }
        // ORDER BY is read after all the cores and so belongs to the whole union, not to its last
        // SELECT.
        if (acceptWord("ORDER")) {
            if (!acceptWord("BY")) throw clause("ORDER BY clause");
            do {
                OrderItem item;
                item.expr = topExpression();
                if (acceptWord("DESC")) item.descending = true;
                else acceptWord("ASC");
                sel->orderBy.push_back(item);
            } while (acceptSymbol(","));
        }
        return sel;
    }

    Core* core() {
        Core* c = tree_.core();
        // The callers have checked that the cursor stands on SELECT.
        ++pos_;  // SELECT
        if (acceptWord("DISTINCTROW")) c->distinctRow = true;
        else if (acceptWord("DISTINCT")) c->distinct = true;
        else acceptWord("ALL");
        if (acceptWord("TOP")) {
            if (peek().kind != Token::Kind::Number) throw clause("TOP clause: a number must follow TOP");
            c->hasTop = true;
            c->top = std::strtod(tokens_[pos_++].value.c_str(), nullptr);
            if (acceptWord("PERCENT")) c->topPercent = true;
            // The upper bound is the largest 32-bit signed integer. Comparing with floor finds
            // fractions: TOP 2.5 is refused, while TOP 2.5 PERCENT passes because the whole-number
            // rule applies only without PERCENT.
            const bool whole = c->top <= 2147483647.0 && c->top == std::floor(c->top);
            if (!(c->top > 0) || (c->topPercent && c->top > 100) || (!c->topPercent && !whole)) {
                // The number is one token back, or two when PERCENT was consumed after it.
                throw syntax("The TOP value " + quoted(std::string(tokens_[pos_ - (c->topPercent ? 2 : 1)].text)) +
                             " is not valid: it must be a whole number above 0, or a percentage up to 100.");
            }
        }
        do {
            SelectItem item;
            const std::size_t begin = peek().offset;
            if (symbol("*")) {
                ++pos_;
                // A bare star is a name with an empty path and the star flag set; "t.*" is read by
                // primary() and has the table in its path.
                item.expr = node(Expr::Kind::Name, begin);
                item.expr->star = true;
            } else {
                item.expr = topExpression();
            }
            if (acceptWord("AS")) {
                // Behind AS a reserved word is accepted as an alias, as the keyword leaves no
                // doubt that a name follows.
                if (peek().kind != Token::Kind::Word && peek().kind != Token::Kind::Bracketed) throw clause("SELECT clause: a name must follow AS");
                item.alias = tokens_[pos_++].value;
                item.hasAlias = true;
            }
            c->items.push_back(item);
        } while (acceptSymbol(","));
        if (word("INTO")) {
            throw syntax("SELECT ... INTO is not supported: create the table, then INSERT INTO it.");
        }
        if (acceptWord("FROM")) {
            do {
                c->from.push_back(join());
            } while (acceptSymbol(","));
            if (word("IN") && peek(1).kind == Token::Kind::String) {
                throw syntax("Syntax error in FROM clause: tables of another database file cannot be read.");
            }
        } else if (isName()) {
            // An alias in the select list needs AS, so in "SELECT a b" the name b is taken for an
            // operand whose operator is absent. The message quotes from the start of the last item
            // read.
            throw syntax("Syntax error (missing operator) in query expression " + quoted(sourceFrom(lastTopStart_)) + ".");
        }
        // The remaining clauses are optional but have a fixed order. One in the wrong place stays
        // unread, and the caller then fails on it.
        if (acceptWord("WHERE")) c->where = topExpression();
        if (acceptWord("GROUP")) {
            if (!acceptWord("BY")) throw clause("GROUP BY clause");
            do {
                c->groupBy.push_back(topExpression());
            } while (acceptSymbol(","));
        }
        if (acceptWord("HAVING")) c->having = topExpression();
        return c;
    }

    TableRef* join() {
        Level level(*this);
        // Joins group to the left: in "a INNER JOIN b ON x LEFT JOIN c ON y" the first join
        // becomes the left side of the second.
        TableRef* left = primaryTable();
        for (;;) {
            TableRef::JoinType type;
            if (word("INNER") && word("JOIN", 1)) {
                type = TableRef::JoinType::Inner;
                pos_ += 2;
            } else if ((word("LEFT") || word("RIGHT")) && (word("JOIN", 1) || (word("OUTER", 1) && word("JOIN", 2)))) {
                // The type must be read before the cursor moves past LEFT or RIGHT; the step is
                // three tokens with OUTER and two without.
                type = word("LEFT") ? TableRef::JoinType::Left : TableRef::JoinType::Right;
                pos_ += word("OUTER", 1) ? 3 : 2;
            } else if (word("JOIN")) {
                throw syntax("Syntax error in JOIN operation: say INNER, LEFT or RIGHT JOIN.");
            } else {
                return left;
            }
            TableRef* j = tree_.table();
            j->kind = TableRef::Kind::Join;
            j->join = type;
            j->left = left;
            // The right side is a single table or something in parentheses, so a join nested on
            // the right has to be parenthesised.
            j->right = primaryTable();
            if (!acceptWord("ON")) throw syntax("Syntax error in JOIN operation: ON is missing.");
            j->on = topExpression();
            left = j;
        }
    }

    TableRef* primaryTable() {
        if (acceptSymbol("(")) {
            Level level(*this);
            if (word("SELECT")) {
                TableRef* t = tree_.table();
                t->kind = TableRef::Kind::Derived;
                t->select = select();
                expectSymbol(")");
                acceptWord("AS");
                // AS is optional in front of a subquery's name, but the name is not.
                if (!isName()) throw syntax("Syntax error in FROM clause: a subquery needs a name (AS name).");
                t->alias = tokens_[pos_++].value;
                return t;
            }
            TableRef* inner = join();
            if (!acceptSymbol(")")) throw syntax("Syntax error in JOIN operation.");
            // Parentheses around a join leave no node of their own; the grouping shows only in the
            // shape of the tree.
            return inner;
        }
        if (!isName()) throw syntax("Syntax error in FROM clause.");
        TableRef* t = tree_.table();
        t->kind = TableRef::Kind::Table;
        t->name = tokens_[pos_++].value;
        if (acceptWord("AS")) {
            if (!isName()) throw syntax("Syntax error in FROM clause.");
            t->alias = tokens_[pos_++].value;
        } else if (isName()) {
            t->alias = tokens_[pos_++].value;
        }
        return t;
    }

    // ---------------------------------------------------------------- expressions
    // Imp < Eqv < Xor < Or < And < Not < comparisons < & < + - < Mod < \ < * / < unary - < ^
    Expr* topExpression() {
        // Saved and restored because expressions nest through subqueries: once an inner one is
        // finished, errors quote the outer expression again. The outermost call returns last, so
        // lastTopStart_ ends up at its start.
        const std::size_t saved = exprStart_;
        exprStart_ = peek().offset;
        Expr* e = expression();
        lastTopStart_ = exprStart_;
        exprStart_ = saved;
        return e;
    }

    // Reads an expression inside another one, such as an argument or a parenthesis. Unlike
    // topExpression() it leaves exprStart_ alone, so errors still quote the enclosing expression.
    Expr* expression() {
        Level level(*this);
        return chain(0);
    }

    // Ordered from the loosest to the tightest; the index is the level passed to chain().
    static constexpr const char* kChainOps[] = {"Imp", "Eqv", "Xor", "Or", "And"};

    // Reads one level of the logical operators, each operand being the next tighter level. "a Or b
    // And c" gives an Or chain of a and an And chain of b and c. With no operator present the
    // operand is returned without a wrapper.
    Expr* chain(int level) {
        if (level == 5) return notExpr();
        const std::size_t begin = peek().offset;
        Expr* left = chain(level + 1);
        if (!word(kChainOps[level])) return left;
        Expr* c = tree_.expr(Expr::Kind::Chain);
        c->op = kChainOps[level];
        c->begin = begin;
        // Operands of the same operator share one node: "a And b And c" is a chain of three.
        addArg(c, left);
        while (acceptWord(kChainOps[level])) addArg(c, chain(level + 1));
        // Taken from the last token rather than the last operand's end, because an operand in
        // parentheses has a span that excludes them.
        c->end = tokens_[pos_ - 1].offset + tokens_[pos_ - 1].text.size();
        return c;
    }

    Expr* notExpr() {
        if (word("NOT")) {
            Level level(*this);
            const std::size_t begin = peek().offset;
            ++pos_;
            // Not takes a whole comparison as its operand, so "Not a = b" negates the result of a
            // = b.
            Expr* operand = notExpr();
            Expr* e = node(Expr::Kind::Unary, begin);
            e->op = "Not";
            return withArgs(e, {operand});
        }
        return comparison();
    }

    Expr* comparison() {
        const std::size_t begin = peek().offset;
        Expr* left = concat();
        // Each round makes the comparison so far the left operand of the next, so "a = b = c"
        // compares the result of a = b with c.
        for (;;) {
            const Token& t = peek();
            if (t.kind == Token::Kind::Symbol &&
                (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" || t.text == "<=" || t.text == ">=")) {
                const std::string op(t.text);
                ++pos_;
                std::string quantifier;
                // All three tokens are checked before anything is consumed, since ANY and SOME may
                // also be plain names. SOME is stored as ANY.
                if ((word("ANY") || word("SOME") || word("ALL")) && symbol("(", 1) && word("SELECT", 2)) {
                    quantifier = word("ALL") ? "ALL" : "ANY";
                    pos_ += 2;
                    Expr* sub = node(Expr::Kind::Subquery, peek().offset);
                    sub->select = select();
                    expectSymbol(")");
                    Expr* e = node(Expr::Kind::Compare, begin);
                    e->op = op;
                    e->quantifier = quantifier;
                    left = withArgs(e, {left, sub});
                    continue;
                }
                Expr* right = concat();
                Expr* e = node(Expr::Kind::Compare, begin);
                e->op = op;
                left = withArgs(e, {left, right});
                continue;
            }
            bool negated = false;
            std::size_t ahead = 0;
            // NOT is taken here only when LIKE, BETWEEN or IN follows. The offset then lets the
            // tests below look one token further, so both forms share the same code.
            if (word("NOT") && (word("LIKE", 1) || word("BETWEEN", 1) || word("IN", 1))) {
                negated = true;
                ahead = 1;
            }
            if (word("LIKE", ahead)) {
                pos_ += ahead + 1;
                Expr* pattern = concat();
                Expr* e = node(Expr::Kind::Like, begin);
                e->negated = negated;
                left = withArgs(e, {left, pattern});
                continue;
            }
            if (word("BETWEEN", ahead)) {
                pos_ += ahead + 1;
                Expr* low = concat();
                // The bounds are read below the level of And, so this And is still unread. In "x
                // Between 1 And 5 And y" the second And is left for the logical chain.
                if (!acceptWord("AND")) throw syntax("Between operator without And in query expression " + quoted(sourceFrom(exprStart_)) + ".");
                Expr* high = concat();
                Expr* e = node(Expr::Kind::Between, begin);
                e->negated = negated;
                left = withArgs(e, {left, low, high});
                continue;
            }
            if (word("IN", ahead)) {
                pos_ += ahead + 1;
                Level level(*this);
                if (!acceptSymbol("(")) {
                    throw syntax("In operator without () in query expression " + quoted(sourceFrom(exprStart_)) + ".");
                }
                Expr* e = tree_.expr(Expr::Kind::In);
                e->negated = negated;
                e->begin = begin;
                // The tested value is always the first argument. List members follow it, whereas a
                // subquery goes into select and leaves just this one argument.
                addArg(e, left);
                if (word("SELECT")) {
                    e->select = select();
                } else {
                    do {
                        addArg(e, expression());
                    } while (acceptSymbol(","));
                }
                expectSymbol(")");
                // The closing parenthesis is one byte long, hence the 1.
                e->end = tokens_[pos_ - 1].offset + 1;
                left = e;
                continue;
            }
            if (word("IS")) {
                ++pos_;
                Expr* e = node(Expr::Kind::IsNull, begin);
                e->negated = acceptWord("NOT");
                if (!acceptWord("NULL")) throw missingOperator();
                // The node was made just after IS, so its end is moved to cover NULL, which is
                // four letters.
                e->end = tokens_[pos_ - 1].offset + 4;
                left = withArgs(e, {left});
                continue;
            }
            return left;
        }
    }

    // Joins texts at a level looser than '+', so in "a & 1 + 2" the sum is formed first. All
    // operands of a run of '&' go into one node.
    Expr* concat() {
        const std::size_t begin = peek().offset;
        Expr* left = additive();
        if (!symbol("&")) return left;
        Expr* c = tree_.expr(Expr::Kind::Chain);
        c->op = "&";
        c->begin = begin;
        addArg(c, left);
        while (acceptSymbol("&")) addArg(c, additive());
        c->end = tokens_[pos_ - 1].offset + tokens_[pos_ - 1].text.size();
        return c;
    }

    // The right operand has already been read when this runs, so the node's end covers both sides.
    Expr* binary(Expr* left, std::string op, Expr* right, std::size_t begin) {
        Expr* e = node(Expr::Kind::Binary, begin);
        e->op = std::move(op);
        return withArgs(e, {left, right});
    }

    Expr* additive() {
        const std::size_t begin = peek().offset;
        Expr* left = modulo();
        while (symbol("+") || symbol("-")) {
            std::string op(peek().text);
            ++pos_;
            // Wrapping the result so far groups to the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
            left = binary(left, op, modulo(), begin);
        }
        return left;
    }

    Expr* modulo() {
        const std::size_t begin = peek().offset;
        // Mod is looser than '\' and '*': 7 Mod 2 * 3 is 7 Mod 6 = 1.
        Expr* left = integerDivision();
        while (acceptWord("MOD")) left = binary(left, "Mod", integerDivision(), begin);
        return left;
    }

    Expr* integerDivision() {
        const std::size_t begin = peek().offset;
        Expr* left = multiplicative();
        while (acceptSymbol("\\")) left = binary(left, "\\", multiplicative(), begin);
        return left;
    }

    Expr* multiplicative() {
        const std::size_t begin = peek().offset;
        Expr* left = unary();
        while (symbol("*") || symbol("/")) {
            std::string op(peek().text);
            ++pos_;
            // '*' and '/' have equal rank and group to the left: 12 / 2 * 3 is 18.
            left = binary(left, op, unary(), begin);
        }
        return left;
    }

    Expr* unary() {
        if (symbol("-") || symbol("+")) {
            Level level(*this);
            const std::size_t begin = peek().offset;
            const bool minus = symbol("-");
            ++pos_;
            // The sign applies to a whole power, so -2 ^ 2 is -(2 ^ 2) = -4. Signs may be
            // repeated, and a plus leaves no node.
            Expr* operand = unary();
            if (!minus) return operand;
            Expr* e = node(Expr::Kind::Unary, begin);
            e->op = "-";
            return withArgs(e, {operand});
        }
        return power();
    }

    Expr* power() {
        const std::size_t begin = peek().offset;
        // Powers group to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64.
        Expr* left = primary();
        while (acceptSymbol("^")) {
            // The exponent may carry its own sign: 2 ^ -1.
            Expr* right;
            if (symbol("-") || symbol("+")) {
                Level level(*this);
                const std::size_t at = peek().offset;
                const bool minus = symbol("-");
                ++pos_;
                // A signed exponent is a single operand, so 2 ^ -1 ^ 2 is (2 ^ -1) ^ 2 = 0.25.
                // Only one sign is accepted: 2 ^ --1 is an error.
                Expr* operand = primary();
                right = operand;
                if (minus) {
                    right = node(Expr::Kind::Unary, at);
                    right->op = "-";
                    withArgs(right, {operand});
                }
            } else {
                right = primary();
            }
            left = binary(left, "^", right, begin);
        }
        return left;
    }

    Expr* primary() {
        const Token& t = peek();
        const std::size_t begin = t.offset;
        switch (t.kind) {
        case Token::Kind::Number: {
            ++pos_;
            Expr* e = node(Expr::Kind::Number, begin);
            // The number stays text here, as it was written; no conversion takes place.
            e->text = t.value;
            return e;
        }
        case Token::Kind::String: {
            ++pos_;
            Expr* e = node(Expr::Kind::String, begin);
            e->text = t.value;
            return e;
        }
        case Token::Kind::Date: {
            ++pos_;
            Expr* e = node(Expr::Kind::Date, begin);
            e->date = t.date;
            return e;
        }
        case Token::Kind::Symbol:
            if (t.text == "(") {
                Level level(*this);
                ++pos_;
                // A SELECT directly after the parenthesis makes it a subquery used as a value;
                // anything else is plain grouping.
                if (word("SELECT")) {
                    Expr* e = tree_.expr(Expr::Kind::Subquery);
                    e->begin = begin;
                    e->select = select();
                    expectSymbol(")");
                    e->end = tokens_[pos_ - 1].offset + 1;
                    return e;
                }
                Expr* inner = expression();
                expectSymbol(")");
                // Grouping leaves no node, and the inner expression keeps a span without the
                // parentheses.
                return inner;
            }
            if (t.text == ")") throw syntax("Extra ) in query expression " + quoted(sourceFrom(exprStart_)) + ".");
            throw missingOperator();
        case Token::Kind::End:
            throw syntax("Syntax error (missing operand) in query expression " + quoted(sourceFrom(exprStart_)) + ".");
        case Token::Kind::Word:
            // Yes and No are the same constants as True and False, stored as -1 and 0. In brackets
            // they are names.
            if (word("TRUE") || word("YES") || word("FALSE") || word("NO")) {
                const bool truth = word("TRUE") || word("YES");
                ++pos_;
                Expr* e = node(Expr::Kind::Boolean, begin);
                e->number = truth ? -1 : 0;
                return e;
            }
            if (word("NULL")) {
                ++pos_;
                return node(Expr::Kind::Null, begin);
            }
            if (word("EXISTS") && symbol("(", 1)) {
                Level level(*this);
                pos_ += 2;
                if (!word("SELECT")) throw missingOperator();
                Expr* e = tree_.expr(Expr::Kind::Exists);
                e->begin = begin;
                e->select = select();
                expectSymbol(")");
                e->end = tokens_[pos_ - 1].offset + 1;
                return e;
            }
            // This must come before the reserved-word test, or Left(...) would be refused because
            // LEFT is reserved for joins.
            if (symbol("(", 1)) return call();
            if (reserved(t.value)) throw missingOperator();
            [[fallthrough]];
        case Token::Kind::Bracketed: {
            Expr* e = tree_.expr(Expr::Kind::Name);
            e->begin = begin;
            e->path.push_back(t.value);
            ++pos_;
            // "t.*" ends the path with the star flag. After a separator reserved words pass, since
            // only the token's kind is tested.
            while ((symbol(".") || symbol("!")) &&
                   (peek(1).kind == Token::Kind::Word || peek(1).kind == Token::Kind::Bracketed || symbol("*", 1))) {
                if (symbol("*", 1)) {
                    pos_ += 2;
                    e->star = true;
                    break;
                }
                pos_ += 2;
                e->path.push_back(tokens_[pos_ - 1].value);
            }
            e->end = tokens_[pos_ - 1].offset + tokens_[pos_ - 1].text.size();
            return e;
        }
        }
        throw missingOperator();
    }

    // Expects the cursor on a name followed by "(". The function's name and number of arguments
    // are not checked here.
    Expr* call() {
        Level level(*this);
        const Token& t = peek();
        Expr* e = tree_.expr(Expr::Kind::Call);
        e->begin = t.offset;
        e->text = t.value;
        pos_ += 2;  // name (
        // Only a star alone in the parentheses, as in Count(*), sets the flag; the argument list
        // then stays empty.
        if (symbol("*") && symbol(")", 1)) {
            e->star = true;
            ++pos_;
        } else if (!symbol(")")) {
            do {
                addArg(e, expression());
            } while (acceptSymbol(","));
        }
        expectSymbol(")");
        e->end = tokens_[pos_ - 1].offset + 1;
        return e;
    }

    Tree& tree_;
    const std::vector<Token>& tokens_;
    const std::string& text_;
    // Index of the next unread token; the one before it is the last consumed, from which the nodes
    // take their ends.
    std::size_t pos_ = 0;
    int depth_ = 0;
    // Byte offset in the text where the current outermost expression begins; error messages quote
    // from there.
    std::size_t exprStart_ = 0;
    std::size_t lastTopStart_ = 0;  // the last whole expression read, which an error after it quotes
};

}  // namespace

std::unique_ptr<Tree> parseStatement(std::string_view text) {
    auto tree = std::make_unique<Tree>();
    // The text is copied into the tree before it is cut up, so token offsets refer to the copy
    // that the tree keeps and not to the caller's view.
    tree->text = std::string(text);
    tree->tokens = tokenize(tree->text);
    Parser(*tree).statement();
    return tree;
}

std::unique_ptr<Tree> parseExpression(std::string_view text, Expr*& root) {
    auto tree = std::make_unique<Tree>();
    tree->text = std::string(text);
    tree->tokens = tokenize(tree->text);
    // The root is one of the nodes made through the returned tree, so the tree has to be kept as
    // long as the root is used. When parsing throws, the caller's pointer is left unchanged.
    root = Parser(*tree).criterion();
    return tree;
}

}  // namespace qor::database::engine::jet::ast
