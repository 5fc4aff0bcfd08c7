/*
 * Turns a statement of the query language into SQLite's SQL. translate parses the text, a
 * Translator walks the tree, and checkFits asks SQLite's own parser whether the result fits.
 * Expressions come back as Sql, whose type and truth flag decide between a native operator and a
 * function call, and where the text collation is added. core builds one SELECT from its clauses,
 * and select puts order, TOP and UNION around it. A query's sources must be in its scope before
 * its names are looked up, and parameters get their numbers in the order they are met.
 */
#include "database/engine/jet/Translator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "automation/Ascii.h"
#include "automation/Date.h"
#include "database/engine/Engine.h"
#include "database/engine/EngineError.h"
#include "database/engine/SqliteApi_p.h"
#include "database/engine/jet/Format.h"
#include "database/engine/jet/Functions.h"
#include "database/engine/jet/Parser.h"
#include "database/engine/jet/Text.h"

namespace qor::database::engine::jet {

namespace {

using namespace ast;

constexpr int kMaxQueryNesting = 16;  // stored queries naming stored queries
constexpr int kMaxCallArguments = 127;  // SQLite's own limit on a function's arguments

automation::Error syntax(const std::string& message) { return engineError(err::SyntaxError, message); }

// Inside a quoted name a double quote is written twice: a"b becomes "a""b". Names that reach the
// SQL go through here, so spaces and reserved words in them do no harm.
std::string quoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// The same doubling for a text constant, with single quotes: it's becomes 'it''s'.
std::string quoteText(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + '\'';
}

// A double as SQLite reads it back exactly, always as a REAL, whatever the
// process locale.
std::string realText(double v) {
    // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
    // so 40 are enough. It ignores the process locale, so the decimal sign is a point.
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    std::string s(buf, end);
    // 2 is written "2", which SQLite would take for an INTEGER and then divide as one; it becomes
    // "2.0". A text such as "1e+20" is a REAL already.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    // The brackets keep a minus written in front from making "--", which starts a comment in SQL.
    return v < 0 ? "(" + s + ")" : s;
}

// SQLite takes the collation of a comparison from an explicit COLLATE, the left operand's first,
// so callers put this around the left side.
std::string collated(const std::string& sql) { return "(" + sql + ") COLLATE " + kTextCollation; }

// The type of a value that may come from either of two expressions, such as the branches of IIf.
// Null gives way to the other type, different numeric types meet in Double, and a date with
// something else is Unknown, as is text with a number.
Type merge(Type a, Type b) {
    if (a == b) return a;
    if (a == Type::Null) return b;
    if (b == Type::Null) return a;
    if (isNumeric(a) && isNumeric(b) && a != Type::Date && b != Type::Date) return Type::Double;
    return Type::Unknown;
}

// What an expression became.
struct Sql {
    std::string text;
    Type type = Type::Unknown;
    bool truth = false;  // an SQLite truth value (1, 0, Null) rather than -1/0
    // Set while the expression is still a bare constant. Comparisons use it to read a text as a
    // date or to report a mismatch, stored() to convert early, and PIVOT ... IN to accept a
    // heading. An operator's result starts again at None.
    enum class Literal { None, Number, String, Date, Boolean, Null } literal = Literal::None;
    std::string value;   // a String literal's text
};

Sql typed(std::string text, Type type) {
    Sql s;
    s.text = std::move(text);
    s.type = type;
    return s;
}

// True where SQLite's AND, OR and NOT can take the text as it stands: a truth value is 1 or 0, a
// Boolean -1 or 0, and SQLite counts both 1 and -1 as true.
bool booleanLike(const Sql& s) { return s.truth || s.type == Type::Boolean; }

// Makes a truth value the language's own: 1 becomes -1, 0 stays 0 and Null stays Null. An
// expression goes through here before it is shown, stored, compared or calculated with; a mere
// condition does not need it.
Sql value(Sql s) {
    if (!s.truth) return s;
    s.text = "(-" + s.text + ")";
    s.truth = false;
    s.type = Type::Boolean;
    return s;
}

// A date-valued operand where text is wanted: the date as General Date text.
Sql textual(Sql s) {
    s = value(std::move(s));
    if (s.type == Type::Date) {
        s.text = std::string(op::DateText) + "(" + s.text + ")";
        s.type = Type::Text;
    }
    return s;
}

// An Unknown type asks for the collation as text does. That costs nothing if the value turns out
// to be a number, since SQLite applies collations to text alone.
bool needsCollation(const Sql& a, const Sql& b) {
    if (isNumeric(a.type) || isNumeric(b.type)) return false;
    if (a.type == Type::Null || b.type == Type::Null) return false;
    return true;
}

struct SourceColumn {
    std::string name;
    Type type = Type::Unknown;
    Storage storage = Storage::Any;
    std::string sql;  // what stands for it, when it is not the qualified name
};

// One entry of FROM as names see it. A criterion's recordset has an empty lookup, which lets its
// fields answer to whatever qualifier is written.
struct Source {
    std::string lookup;   // the name a qualifier gives: the alias, or the table's name
    std::string sqlName;  // as the SQL qualifies its columns
    std::string table;    // the base table; empty for a subquery
    std::vector<SourceColumn> columns;
    // Set by name() and by "*". core copies the flags right after the result list, for
    // DISTINCTROW.
    bool used = false;    // some expression names one of its columns
};

// A result column named with AS. Other clauses get its expression in place of the name, since
// SQLite does not let every clause use a result's name.
struct Alias {
    std::string name;
    Sql sql;
};

// The names one SELECT can use. parent leads to the query around it, which is how a subquery
// reaches the outer fields. aggregate is set by call() when an aggregate function is met.
struct Scope {
    std::vector<Source> sources;
    std::vector<Alias> aliases;
    Scope* parent = nullptr;
    bool aggregate = false;
    bool criterion = false;  // names that are no field are 3070, not parameters
};

// The first column of that name wins. The pointer leads into s.columns and holds until that vector
// changes.
const SourceColumn* findColumn(const Source& s, std::string_view name) {
    for (const auto& c : s.columns) {
        if (automation::ascii::equalsNoCase(c.name, name)) return &c;
    }
    return nullptr;
}

// The translated parts of one SELECT, kept apart because they are put together again in other
// ways: TOP counts over body, a crosstab finds its headings over rows, and a single-table query
// hands on where by itself.
struct CoreOut {
    std::string select;                   // "SELECT ..." without ORDER BY
    std::string body;                     // "FROM ... WHERE ... GROUP BY ... HAVING ..."
    std::string rows;                     // "FROM ... WHERE ...": the rows before any grouping
    std::string where;                    // the condition alone
    std::vector<ResultColumn> columns;
    std::vector<std::string> itemSql;     // the result expressions
    bool wrapped = false;                 // a DISTINCT over grouped rows: results are named columns of a subquery
    bool oneGroup = false;                // an aggregate with HAVING and no GROUP BY: at most one row
};

struct SelectOut {
    std::string sql;
    std::vector<ResultColumn> columns;
    std::optional<TableSelect> table;
};

// Translates one statement or one criterion. The members carry state through the whole walk: the
// parameters met so far, the tree being read, the stored queries being expanded and the text of
// derived tables. An object therefore serves a single call, and an exception leaves it half-way.
class Translator {
public:
    // Both are kept by address and must outlive the object. The schema may be null, as for a
    // criterion translated without one; lookups test for that.
    Translator(const Schema* schema, const TranslateOptions& options) : schema_(schema), options_(options) {}

    Translation statement(const Tree& tree) {
        tree_ = &tree;
        const Statement& s = tree.statement;
        // Declared parameters come first, so they are ?1, ?2 and so on in the order of their
        // declaration. Names found undeclared later are appended after them.
        for (const auto& p : s.parameters) {
            params_.push_back(Parameter{p.name, p.type, typeOfDeclared(p.type)});
        }
        Translation t;
        switch (s.kind) {
        case Statement::Kind::Select: {
            t.kind = Translation::Kind::Select;
            // No outer scope, and "whole" is true: this is the one call that may report a plain
            // single-table query.
            SelectOut out = select(*s.select, nullptr, true);
            t.sql = std::move(out.sql);
            t.columns = std::move(out.columns);
            t.table = std::move(out.table);
            break;
        }
        case Statement::Kind::Transform:
            t.kind = Translation::Kind::Select;
            transform(s, t);
            break;
        case Statement::Kind::Insert:
            t.kind = Translation::Kind::Insert;
            t.sql = insert(s);
            break;
        case Statement::Kind::Update:
            t.kind = Translation::Kind::Update;
            t.sql = update(s);
            break;
        case Statement::Kind::Delete:
            t.kind = Translation::Kind::Delete;
            t.sql = remove(s);
            break;
        case Statement::Kind::Passthrough:
            // passthrough decides between a definition and a transaction by the first word and
            // writes it to t.kind.
            t.sql = passthrough(tree, s.passthroughBegin, t.kind);
            break;
        }
        // Taken at the end, because translating the clauses can add parameters.
        t.parameters = params_;
        return t;
    }

    // Translates a condition against a recordset's fields. They form one source without a name,
    // and a field's own SQL expression, if given, stands for it. The result is used as a
    // condition, so its text is not turned into -1/0.
    std::string criterion(const Tree& tree, const Expr* root, const std::vector<CriterionField>& fields) {
        tree_ = &tree;
        Scope scope;
        scope.criterion = true;
        Source s;
        for (const auto& f : fields) s.columns.push_back(SourceColumn{f.name, f.type, Storage::Any, f.expression});
        scope.sources.push_back(std::move(s));
        return expr(root, scope).text;
    }

private:
    // ------------------------------------------------------------ names
    std::string parameter(const std::string& name) {
        // The number is the position plus one. A name met again gets the number it had, so one
        // bound value serves both places: [a] + [b] + [A] uses ?1, ?2 and ?1.
        for (std::size_t i = 0; i < params_.size(); ++i) {
            if (automation::ascii::equalsNoCase(params_[i].name, name)) return "?" + std::to_string(i + 1);
        }
        // An empty declared type marks a parameter that was merely met, which declared() passes
        // over.
        params_.push_back(Parameter{name, {}, Type::Unknown});
        return "?" + std::to_string(params_.size());
    }
    // Finds a parameter from a PARAMETERS clause, which name() prefers to a field of the same
    // name. One that was only met does not hide fields.
    const Parameter* declared(std::string_view name) const {
        for (const auto& p : params_) {
            if (!p.declaredType.empty() && automation::ascii::equalsNoCase(p.name, name)) return &p;
        }
        return nullptr;
    }
    // parameter() runs first, so the entry exists when its type is looked up. An undeclared one is
    // Unknown.
    Sql parameterSql(const std::string& name) {
        Sql s;
        s.text = parameter(name);
        for (const auto& p : params_) {
            if (automation::ascii::equalsNoCase(p.name, name)) s.type = p.type;
        }
        return s;
    }

    // The text depends on nothing but the source and the column, which lets core compare it with a
    // translated name to see whether the name meant this column.
    static Sql columnSql(const Source& src, const SourceColumn& c) {
        Sql s;
        s.text = c.sql.empty() ? src.sqlName + "." + quoteName(c.name) : c.sql;
        s.type = c.type;
        return s;
    }

    // Resolves a name in this order: a declared parameter, then the columns and aliases of the
    // innermost query, then those of the queries around it. What is still unknown is a new
    // parameter, or an error in a criterion. In one scope a column goes before an alias.
    Sql name(const Expr* e, Scope& scope) {
        if (e->star) throw syntax("Syntax error in query expression " + quoted(source(e)) + ": * stands only in a SELECT list.");
        const auto& path = e->path;
        const std::string written = joined(path);
        if (path.size() == 1) {
            const std::string& n = path[0];
            if (declared(n)) return parameterSql(n);
            for (Scope* s = &scope; s; s = s->parent) {
                for (auto& src : s->sources) {
                    if (const SourceColumn* c = findColumn(src, n)) {
                        src.used = true;
                        return columnSql(src, *c);
                    }
                }
                for (const auto& a : s->aliases) {
                    // Gives the aliased expression, not its name, so the alias works in WHERE and
                    // GROUP BY too.
                    if (automation::ascii::equalsNoCase(a.name, n)) return a.sql;
                }
            }
        } else {
            // [table].[field], or a field of a criterion's recordset named with its table.
            const std::string& qualifier = path[path.size() - 2];
            const std::string& field = path.back();
            for (Scope* s = &scope; s; s = s->parent) {
                for (auto& src : s->sources) {
                    // A source without a lookup name accepts the qualifier whatever it says; that
                    // is the criterion's recordset.
                    if (!src.lookup.empty() && !automation::ascii::equalsNoCase(src.lookup, qualifier)) continue;
                    if (const SourceColumn* c = findColumn(src, field)) {
                        src.used = true;
                        return columnSql(src, *c);
                    }
                }
            }
        }
        if (scope.criterion) {
            throw engineError(err::UnknownNameInCriteria,
                              "The database engine does not recognize " + quoted(written) + " as a valid field name or expression.");
        }
        // An unknown name is a value to ask for. A qualified one keeps its dots, so [a].[b]
        // becomes the parameter "a.b".
        return parameterSql(written);
    }

    static std::string joined(const std::vector<std::string>& path) {
        std::string out;
        for (const auto& p : path) {
            if (!out.empty()) out += '.';
            out += p;
        }
        return out;
    }

    // The expression as written, for error messages. begin and end count in tree_->text, so tree_
    // must be the tree the expression came from; storedQuery exchanges it for that reason. An
    // empty range gives empty text.
    std::string_view source(const Expr* e) const {
        return std::string_view(tree_->text).substr(e->begin, e->end > e->begin ? e->end - e->begin : 0);
    }

    // ------------------------------------------------------------ expressions
    std::string condition(const Expr* e, Scope& scope) { return expr(e, scope).text; }

    // Dispatches on the kind of node. The operands are translated before the text around them, and
    // the result carries its type upwards, so that the enclosing operator can choose its form. A
    // kind without a case ends in the syntax error below.
    Sql expr(const Expr* e, Scope& scope) {
        switch (e->kind) {
        case Expr::Kind::Number: {
            Sql s;
            s.text = e->text;
            const bool fraction = e->text.find_first_of(".eE") != std::string::npos;
            double v = 0;
            std::from_chars(e->text.data(), e->text.data() + e->text.size(), v);
            // A whole number past 2147483647, such as 3000000000, is typed Double because it
            // exceeds a 32-bit integer; its text stays without a fraction.
            s.type = fraction || v > 2147483647.0 ? Type::Double : Type::Integer;
            if (fraction && e->text.front() == '.') s.text = "0" + e->text;
            s.literal = Sql::Literal::Number;
            return s;
        }
        case Expr::Kind::String: {
            Sql s;
            s.text = quoteText(e->text);
            s.type = Type::Text;
            s.literal = Sql::Literal::String;
            s.value = e->text;
            return s;
        }
        case Expr::Kind::Date: return dateLiteral(e->date);
        case Expr::Kind::Boolean: {
            Sql s;
            // The language's True is -1. The brackets keep a minus before it from making "--".
            s.text = e->number != 0 ? "(-1)" : "0";
            s.type = Type::Boolean;
            s.literal = Sql::Literal::Boolean;
            return s;
        }
        case Expr::Kind::Null: {
            Sql s;
            s.text = "NULL";
            s.type = Type::Null;
            s.literal = Sql::Literal::Null;
            return s;
        }
        case Expr::Kind::Name: return name(e, scope);
        case Expr::Kind::Call: return call(e, scope);
        case Expr::Kind::Unary: return unary(e, scope);
        case Expr::Kind::Binary: return binary(e, scope);
        case Expr::Kind::Chain: return chain(e, scope);
        case Expr::Kind::Compare: return compare(e, scope);
        case Expr::Kind::Like: {
            Sql a = textual(expr(e->args[0], scope));
            Sql p = textual(expr(e->args[1], scope));
            Sql s;
            // The function takes a third argument, 1, for Not Like. Its result is typed Boolean
            // rather than marked as a truth value, so value() leaves it alone.
            s.text = std::string(op::Like) + "(" + a.text + ", " + p.text + (e->negated ? ", 1)" : ")");
            s.type = Type::Boolean;
            return s;
        }
        case Expr::Kind::Between: {
            Sql a = value(expr(e->args[0], scope));
            Sql lo = value(expr(e->args[1], scope));
            Sql hi = value(expr(e->args[2], scope));
            // A date field between two texts has both read as dates. The bounds are converted one
            // by one, and a text that is no full date stays a text.
            lo = convertForComparison(a, lo);
            hi = convertForComparison(a, hi);
            const bool collate = needsCollation(a, lo) && needsCollation(a, hi);
            Sql s;
            // SQLite reads BETWEEN as two comparisons with the tested value on the left, so its
            // COLLATE covers both bounds.
            s.text = "(" + (collate ? collated(a.text) : a.text) + (e->negated ? " NOT BETWEEN " : " BETWEEN ") + lo.text +
                     " AND " + hi.text + ")";
            s.truth = true;
            return s;
        }
        case Expr::Kind::In: {
            Sql a = value(expr(e->args[0], scope));
            std::string list;
            // One COLLATE on the tested value serves the whole list, so a single numeric item is
            // enough to drop it.
            bool collate = !isNumeric(a.type);
            if (e->select) {
                SelectOut sub = select(tested(*e->select), &scope, false);
                // IN compares one value, so the subquery must give exactly one field.
                if (sub.columns.size() != 1) throw oneField(e);
                if (isNumeric(sub.columns[0].type)) collate = false;
                list = sub.sql;
            } else {
                for (std::size_t i = 1; i < e->args.size(); ++i) {
                    Sql item = convertForComparison(a, value(expr(e->args[i], scope)));
                    if (isNumeric(item.type)) collate = false;
                    if (!list.empty()) list += ", ";
                    list += item.text;
                }
            }
            Sql s;
            s.text = "(" + (collate ? collated(a.text) : a.text) + (e->negated ? " NOT IN (" : " IN (") + list + "))";
            s.truth = true;
            return s;
        }
        case Expr::Kind::IsNull: {
            Sql a = value(expr(e->args[0], scope));
            Sql s;
            s.text = "(" + a.text + (e->negated ? " IS NOT NULL)" : " IS NULL)");
            s.truth = true;
            return s;
        }
        case Expr::Kind::Exists: {
            // The number of fields is not checked: EXISTS looks at whether there are rows, and
            // SELECT * is usual here.
            SelectOut sub = select(tested(*e->select), &scope, false);
            Sql s;
            s.text = "(EXISTS (" + sub.sql + "))";
            s.truth = true;
            return s;
        }
        case Expr::Kind::Subquery: {
            // Translated with its ORDER BY, unlike a tested subquery: a subquery used as a value
            // gives its first row, so the order can decide the answer.
            SelectOut sub = select(*e->select, &scope, false);
            if (sub.columns.size() != 1) throw oneField(e);
            Sql s;
            s.text = "(" + sub.sql + ")";
            if (!sub.columns.empty()) s.type = sub.columns[0].type;
            return s;
        }
        }
        throw syntax("Syntax error in query expression " + quoted(source(e)) + ".");
    }

    Sql dateLiteral(const DateText& d) {
        Sql s;
        s.type = Type::Date;
        if (d.hasYear) {
            // The serial is written as a REAL constant and marked as a Date literal, which
            // comparisons and PIVOT ... IN accept as a constant.
            s.text = realText(d.serial);
            s.literal = Sql::Literal::Date;
        } else {
            // A day of the current year: placed in the year when the query runs.
            s.text = "(jet_dateserial(jet_year(jet_date()), " + std::to_string(d.month) + ", " + std::to_string(d.day) +
                     ") + " + realText(d.serial) + ")";
        }
        return s;
    }

    // A text literal compared with a date reads as a date.
    static Sql convertForComparison(const Sql& other, Sql s) {
        if (other.type == Type::Date && s.literal == Sql::Literal::String) {
            // Needs a year: a text such as "3/5" stays a text here, since its date would depend on
            // when the query runs.
            if (auto d = readDateText(s.value); d && d->hasYear) {
                s.text = realText(d->serial);
                s.type = Type::Date;
                s.literal = Sql::Literal::Date;
            }
        }
        return s;
    }

    // A constant of one kind compared with a value known to be of the other
    // (a text field with a number, a number or date field with a text that is
    // no date) is a type mismatch, as the language has it, rather than a
    // comparison SQLite would answer by its own rules.
    static bool clash(const Sql& value, const Sql& constant) {
        const bool number = constant.literal == Sql::Literal::Number || constant.literal == Sql::Literal::Date ||
                            constant.literal == Sql::Literal::Boolean;
        // Both tests ask that the value is no constant itself, so two constants compared with each
        // other never clash. An Unknown type does not clash either, as nothing is known against
        // it.
        if (value.type == Type::Text && value.literal == Sql::Literal::None) return number;
        if (isNumeric(value.type) && value.literal == Sql::Literal::None) return constant.literal == Sql::Literal::String;
        return false;
    }

    // The date conversion is tried in both directions, since the constant can stand on either
    // side, and before the mismatch check: a date field against "1/2/2033" passes because the text
    // has become a date by then.
    Sql compare(const Expr* e, Scope& scope) {
        Sql a = value(expr(e->args[0], scope));
        if (!e->quantifier.empty()) return quantified(e, a, scope);
        Sql b = value(expr(e->args[1], scope));
        b = convertForComparison(a, b);
        a = convertForComparison(b, a);
        if (clash(a, b) || clash(b, a)) throw engineError(err::TypeMismatchInCriteria);
        Sql s;
        // The collation goes on the left operand, where SQLite looks first, and is left out as
        // soon as one side is known to be a number or Null.
        s.text = "(" + (needsCollation(a, b) ? collated(a.text) : a.text) + " " + e->op + " " + b.text + ")";
        s.truth = true;
        return s;
    }

    // A subquery that stands for a value, or for the values IN looks among,
    // gives one field.
    automation::Error oneField(const Expr* e) const {
        return syntax("Syntax error in query expression " + quoted(source(e)) +
                      ": a subquery that stands for a value selects one field; to test whether it has rows, use EXISTS.");
    }

    // A subquery whose rows are only tested (EXISTS, IN, ANY, ALL) gives the
    // same answer in any order unless TOP takes its first rows: its ORDER BY
    // goes, since the engine's SQLite lets no ORDER BY of a subquery name the
    // fields of the query around it.
    static Select tested(const Select& sel) {
        Select out = sel;
        // One member with TOP keeps the whole ORDER BY. Otherwise the copy loses it, and the
        // parsed tree stays unchanged.
        if (std::none_of(sel.cores.begin(), sel.cores.end(), [](const Core* c) { return c->hasTop; })) out.orderBy.clear();
        return out;
    }

    // x op ANY (SELECT y ...) and x op ALL (SELECT y ...).
    Sql quantified(const Expr* e, const Sql& a, Scope& scope) {
        SelectOut sub = select(tested(*e->args[1]->select), &scope, false);
        if (sub.columns.empty()) throw syntax("Syntax error in query expression " + quoted(source(e)) + ".");
        const ResultColumn& first = sub.columns[0];
        // The subquery becomes a derived table, and its first column is addressed by the name core
        // gave it.
        const std::string ref = "\"qor_q\"." + quoteName(first.name);
        const bool collate = !isNumeric(a.type) && !isNumeric(first.type);
        const std::string test = "(" + (collate ? collated(a.text) : a.text) + " " + e->op + " " + ref + ")";
        Sql s;
        s.truth = true;
        if (e->quantifier == "ALL") {
            // Met when no row makes the comparison false or unknown.
            s.text = "(NOT EXISTS (SELECT 1 FROM (" + sub.sql + ") AS \"qor_q\" WHERE coalesce(" + test + ", 0) = 0))";
        } else {
            // One row that satisfies the comparison is enough. An unknown comparison does not
            // satisfy WHERE, and without rows the answer is false.
            s.text = "(EXISTS (SELECT 1 FROM (" + sub.sql + ") AS \"qor_q\" WHERE " + test + "))";
        }
        return s;
    }

    Sql unary(const Expr* e, Scope& scope) {
        Sql a = expr(e->args[0], scope);
        Sql s;
        if (e->op == "-") {
            // Minus works on the language's value: a true comparison is 1 in SQLite, -1 after
            // value(), and its negative is 1 again. That is why a Boolean gives an Integer.
            a = value(std::move(a));
            s.text = "(-" + a.text + ")";
            s.type = a.type == Type::Integer || a.type == Type::Double ? a.type
                     : a.type == Type::Boolean                         ? Type::Integer
                                                                       : (a.type == Type::Date ? Type::Double : Type::Unknown);
            return s;
        }
        // Not
        if (booleanLike(a)) {
            // SQLite's NOT gives 1, 0 or Null from either form, so the result is a truth value
            // again.
            s.text = "(NOT " + a.text + ")";
            s.truth = true;
            return s;
        }
        // For other operands SQLite's NOT would reduce the number to 1 or 0, so a function takes
        // its place and the result is an Integer.
        s.text = std::string(op::Not) + "(" + value(a).text + ")";
        s.type = Type::Integer;
        return s;
    }

    static bool numeric(const Sql& s) { return isNumeric(s.type); }
    // Boolean counts as whole, since its values are -1 and 0.
    static bool integral(const Sql& s) { return s.type == Type::Integer || s.type == Type::Boolean; }

    // Writes SQLite's own operator where the operand types allow it, and otherwise a call of a
    // function that sees the actual values when the query runs. Both operands are brought to -1/0
    // form first, so True + 1 gives 0.
    Sql binary(const Expr* e, Scope& scope) {
        Sql a = value(expr(e->args[0], scope));
        Sql b = value(expr(e->args[1], scope));
        const std::string& o = e->op;
        Sql s;
        auto fn = [&](const char* name, Type type) {
            s.text = std::string(name) + "(" + a.text + ", " + b.text + ")";
            s.type = type;
            return s;
        };
        auto native = [&](const std::string& sqlOp, Type type) {
            s.text = "(" + a.text + " " + sqlOp + " " + b.text + ")";
            s.type = type;
            return s;
        };
        const bool bothNumeric = numeric(a) && numeric(b);
        const bool anyText = a.type == Type::Text || b.type == Type::Text;
        // Two whole operands stay Integer. A Double on either side, or another mixture, makes the
        // result Double.
        const Type arithmetic = a.type == Type::Double || b.type == Type::Double ? Type::Double
                                : integral(a) && integral(b)                    ? Type::Integer
                                                                                : Type::Double;
        if (o == "+") {
            if (bothNumeric) {
                // A date plus days is a date.
                const Type t = (a.type == Type::Date) != (b.type == Type::Date) ? Type::Date : arithmetic;
                // Date plus number is a Date whichever side it is on; the sum of two dates has no
                // meaning as a day and is Double.
                return native("+", a.type == Type::Date && b.type == Type::Date ? Type::Double : t);
            }
            // With an operand that is text or of unknown type, + can mean joining or adding. Two
            // known texts give Text; otherwise the type stays open.
            return fn(op::Add, a.type == Type::Text && b.type == Type::Text ? Type::Text : Type::Unknown);
        }
        if (o == "-") {
            if (anyText) return fn(op::Subtract, Type::Unknown);
            // Date minus a number is a Date, and Date minus Date is the number of days between
            // them, a Double. Operands of unknown type still use SQLite's minus.
            const Type t = a.type == Type::Date && b.type != Type::Date ? Type::Date
                           : a.type == Type::Date                       ? Type::Double
                           : bothNumeric                                ? arithmetic
                                                                        : Type::Unknown;
            return native("-", t);
        }
        if (o == "*") {
            if (anyText) return fn(op::Multiply, Type::Unknown);
            return native("*", bothNumeric ? arithmetic : Type::Unknown);
        }
        if (o == "/") {
            if (bothNumeric) {
                // SQLite divides whole numbers without a fraction, so 7 / 2 would give 3. The
                // factor 1.0 makes the left side REAL, and the result is 3.5.
                s.text = "(" + a.text + " * 1.0 / " + b.text + ")";
                s.type = Type::Double;
                return s;
            }
            return fn(op::Divide, Type::Double);
        }
        if (o == "\\") {
            if (integral(a) && integral(b)) return native("/", Type::Integer);
            return fn(op::IntegerDivide, Type::Integer);
        }
        if (o == "Mod") {
            // For whole operands SQLite's % takes its sign from the left side: -7 Mod 2 is -1.
            if (integral(a) && integral(b)) return native("%", Type::Integer);
            return fn(op::Modulo, Type::Integer);
        }
        // ^
        return fn(op::Power, Type::Double);
    }

    // The parser gives a run of one operator, such as a & b & c, as one node with many operands.
    // Writing it flat where possible saves the depth that checkFits would otherwise find too
    // great.
    Sql chain(const Expr* e, Scope& scope) {
        std::vector<Sql> args;
        for (const Expr* a : e->args) args.push_back(expr(a, scope));
        Sql s;
        if (e->op == "&") {
            // One call joins at most kMaxCallArguments texts; a longer chain
            // joins the joins, which gives the same text, Nulls included.
            constexpr std::size_t most = kMaxCallArguments;
            std::vector<std::string> parts;
            // textual() turns a known date into its General Date text here; without it the join
            // would show the serial number.
            for (const Sql& a : args) parts.push_back(textual(a).text);
            // The empty s.text forces a first round. With 300 operands that round makes calls of
            // 127, 127 and 46 texts, and the second joins those three in one call.
            while (parts.size() > 1 || s.text.empty()) {
                std::vector<std::string> joined;
                for (std::size_t i = 0; i < parts.size(); i += most) {
                    std::string call = std::string(op::Concat) + "(";
                    for (std::size_t k = i; k < std::min(parts.size(), i + most); ++k) {
                        call += (k > i ? ", " : "") + parts[k];
                    }
                    joined.push_back(call + ")");
                }
                parts = std::move(joined);
                s.text = parts[0];
            }
            s.type = Type::Text;
            return s;
        }
        // SQLite's AND and OR suit operands that are truth values or Booleans. One number among
        // them means the bits count: 6 And 3 is 2, where SQLite's AND would give 1.
        const bool allBoolean = std::all_of(args.begin(), args.end(), booleanLike);
        if ((e->op == "And" || e->op == "Or") && allBoolean) {
            const std::string joiner = e->op == "And" ? " AND " : " OR ";
            s.text = "(";
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (i) s.text += joiner;
                s.text += args[i].text;
            }
            s.text += ")";
            s.truth = true;
            return s;
        }
        // Bit by bit, left to right.
        const char* name = e->op == "And" ? op::And
                           : e->op == "Or" ? op::Or
                           : e->op == "Xor" ? op::Xor
                           : e->op == "Eqv" ? op::Eqv
                                            : op::Imp;
        // Nests to the left: a Xor b Xor c becomes Xor(Xor(a, b), c). A longer chain of this kind
        // therefore does go deeper with each operand.
        std::string acc = value(args[0]).text;
        for (std::size_t i = 1; i < args.size(); ++i) acc = std::string(name) + "(" + acc + ", " + value(args[i]).text + ")";
        s.text = acc;
        // With Boolean operands alone, the bits of -1 and 0 give -1 or 0 again, so the result is
        // still Boolean.
        s.type = allBoolean ? Type::Boolean : Type::Integer;
        return s;
    }

    // The functions whose text arguments may be given a date. The comparison heeds letter case,
    // because it is made with the name from the function table and not with the one the user
    // wrote.
    static bool takesText(std::string_view name) {
        static constexpr std::string_view kText[] = {"Left",  "Right",   "Mid",  "Len",   "InStr", "InStrRev", "Replace",
                                                      "LCase", "UCase",   "Trim", "LTrim", "RTrim", "StrComp",  "StrConv",
                                                      "Asc",   "AscW",    "CStr", "Val",   "Str"};
        for (auto n : kText) {
            if (n == name) return true;
        }
        return false;
    }

    // Translates a function call. Special functions become SQL syntax, aggregates may get a
    // crosstab's filter, and the others become calls with converted arguments. The number of
    // arguments is checked before the branches, which then index e->args freely.
    Sql call(const Expr* e, Scope& scope) {
        const FunctionInfo* f = findFunction(e->text);
        if (!f) {
            std::string shown = e->text;
            throw engineError(err::UndefinedFunction, "Undefined function " + quoted(shown) + " in expression.");
        }
        // Count(*) counts as one argument. A negative maxArgs means no upper bound, "*" is
        // accepted for Count alone, and Switch needs its arguments in pairs.
        const int n = e->star ? 1 : static_cast<int>(e->args.size());
        if (n < f->minArgs || (f->maxArgs >= 0 && n > f->maxArgs) || (e->star && f->name != "Count") ||
            (f->name == "Switch" && n % 2 != 0)) {
            throw syntax("Wrong number of arguments used with function in query expression " + quoted(source(e)) + ".");
        }
        // SQLite calls a function with at most 127 arguments.
        if (f->kind != FunctionKind::Special && n > kMaxCallArguments) {
            throw syntax("Too many arguments used with function in query expression " + quoted(source(e)) + ": at most " +
                         std::to_string(kMaxCallArguments) + ".");
        }
        Sql s;
        s.type = f->result;
        if (f->kind == FunctionKind::Special) return special(*f, e, scope);
        if (f->kind == FunctionKind::Native || f->kind == FunctionKind::Aggregate) {
            // Tells core that the query is grouped even without GROUP BY, which changes how HAVING
            // and DISTINCT are written and rules out a keyset.
            scope.aggregate = true;
            std::string arg;
            Type argType = Type::Unknown;
            if (e->star) {
                // Under a crosstab heading, Count(*) must count that heading's rows. The CASE
                // gives 1 for them and Null for the rest, and count passes over Null.
                arg = pivotFilter_.empty() ? "*" : "(CASE WHEN " + pivotFilter_ + " THEN 1 END)";
            } else {
                // An aggregate's argument is read row by row, without the filter
                // of an aggregate inside it (which SQLite refuses anyway).
                const std::string filter = std::exchange(pivotFilter_, std::string());
                Sql a = value(expr(e->args[0], scope));
                // Put back before it is used below, so the filter covers the whole argument once.
                pivotFilter_ = filter;
                argType = a.type;
                arg = a.text;
                // The collation decides which text is smallest or largest; without it SQLite would
                // go by the column's own.
                if ((f->name == "Min" || f->name == "Max") && !isNumeric(a.type)) arg = collated(arg);
                // Rows that belong to another heading reach the aggregate as Null.
                if (!pivotFilter_.empty()) arg = "(CASE WHEN " + pivotFilter_ + " THEN " + arg + " END)";
            }
            s.text = std::string(f->sqlName) + "(" + arg + ")";
            // A sum of whole numbers or Booleans is Integer, other sums are Double. Min, Max,
            // First and Last return one of the values and so keep the argument's type.
            if (f->name == "Sum") s.type = argType == Type::Integer || argType == Type::Boolean ? Type::Integer : Type::Double;
            if (f->name == "Min" || f->name == "Max" || f->name == "First" || f->name == "Last") s.type = argType;
            return s;
        }
        std::vector<Sql> args;
        for (const Expr* a : e->args) {
            Sql v = value(expr(a, scope));
            if (takesText(f->name)) {
                // Numeric arguments of the text functions (lengths, starts) stay numbers.
                const bool textArgument = args.empty() || (f->name == "InStr" && args.size() <= 2) ||
                                          ((f->name == "StrComp" || f->name == "InStrRev" || f->name == "Replace") &&
                                           args.size() <= 2);
                // args.size() is the index of the argument at hand. InStr may begin with a start
                // position, so its first three are covered; textual() changes dates alone, and a
                // numeric start passes through.
                if (textArgument) v = textual(std::move(v));
            }
            args.push_back(std::move(v));
        }
        // Without a pattern, a date is given to Format as its General Date text, since the
        // function itself would see only a number.
        if (f->name == "Format" && args.size() == 1) args[0] = textual(std::move(args[0]));
        // A value typed as a date reaches SQLite as a number, so the answer is given here: -1
        // unless it is Null.
        if (f->name == "IsDate" && args[0].type == Type::Date) {
            s.text = "(CASE WHEN " + args[0].text + " IS NULL THEN 0 ELSE -1 END)";
            return s;
        }
        s.text = std::string(f->sqlName) + "(";
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i) s.text += ", ";
            s.text += args[i].text;
        }
        s.text += ")";
        if (s.type == Type::Unknown) {
            if (f->name == "Int" || f->name == "Fix" || f->name == "Abs" || f->name == "CVar") {
                // These return the kind of value they were given, but a date becomes a Double.
                // Choose can return whichever value follows its index, so the types of those
                // values are merged, and Null alone says nothing.
                s.type = args[0].type == Type::Date ? Type::Double : args[0].type;
            } else if (f->name == "Choose") {
                Type t = Type::Null;
                for (std::size_t i = 1; i < args.size(); ++i) t = merge(t, args[i].type);
                s.type = t == Type::Null ? Type::Unknown : t;
            }
        }
        return s;
    }

    // The functions written as SQL syntax rather than calls. Their conditions go in as they are,
    // their results through value(). SQLite evaluates a CASE branch only when it is reached, so
    // the branch not taken cannot fail.
    Sql special(const FunctionInfo& f, const Expr* e, Scope& scope) {
        Sql s;
        if (f.name == "IsNull") {
            s.text = "(" + value(expr(e->args[0], scope)).text + " IS NULL)";
            s.truth = true;
            return s;
        }
        if (f.name == "IIf") {
            const std::string test = condition(e->args[0], scope);
            Sql yes = value(expr(e->args[1], scope));
            Sql no = value(expr(e->args[2], scope));
            // A Null test is not true, so it takes the ELSE branch.
            s.text = "(CASE WHEN " + test + " THEN " + yes.text + " ELSE " + no.text + " END)";
            s.type = merge(yes.type, no.type);
            return s;
        }
        if (f.name == "Nz") {
            Sql v = value(expr(e->args[0], scope));
            if (e->args.size() > 1) {
                Sql d = value(expr(e->args[1], scope));
                s.text = "coalesce(" + v.text + ", " + d.text + ")";
                s.type = merge(v.type, d.type);
            } else {
                // Without a value for Null, a query's Nz gives the empty text.
                s.text = "coalesce(" + v.text + ", '')";
                // The empty text can turn up among numbers, so the type is known only if the value
                // was text already.
                s.type = v.type == Type::Text ? Type::Text : Type::Unknown;
            }
            return s;
        }
        // Switch(test1, value1, test2, value2, ...)
        s.text = "(CASE";
        Type t = Type::Null;
        // call() has made sure of pairs. The first test that holds decides, and without one the
        // CASE has no ELSE and gives Null.
        for (std::size_t i = 0; i + 1 < e->args.size(); i += 2) {
            const std::string test = condition(e->args[i], scope);
            Sql v = value(expr(e->args[i + 1], scope));
            t = merge(t, v.type);
            s.text += " WHEN " + test + " THEN " + v.text;
        }
        s.text += " END)";
        s.type = t == Type::Null ? Type::Unknown : t;
        return s;
    }

    // ------------------------------------------------------------ FROM
    void addSources(const TableRef* ref, Scope& scope, int nesting) {
        switch (ref->kind) {
        case TableRef::Kind::Table: {
            Source s;
            // A table is looked for before a stored query, so it wins if both have the name.
            if (const TableInfo* info = schema_ ? schema_->table(ref->name) : nullptr) {
                s.table = info->name;
                // With an alias the table's own name no longer serves as a qualifier, neither here
                // nor in SQLite.
                s.lookup = ref->alias.empty() ? info->name : ref->alias;
                s.sqlName = quoteName(s.lookup);
                for (const auto& c : info->columns) {
                    const Storage storage = storageOfDeclared(c.declaredType);
                    s.columns.push_back(SourceColumn{c.name, typeOf(storage), storage, {}});
                }
            } else if (auto sql = schema_ ? schema_->storedQuery(ref->name) : std::nullopt) {
                // A stored query used as a table.
                if (nesting >= kMaxQueryNesting || std::find_if(queryStack_.begin(), queryStack_.end(), [&](const std::string& q) {
                                                       return automation::ascii::equalsNoCase(q, ref->name);
                                                   }) != queryStack_.end()) {
                    throw syntax("Circular reference caused by query " + quoted(ref->name) + ".");
                }
                // Holds the names being expanded right now. A query that meets itself inside its
                // own expansion is circular; the same query used twice side by side is not, as its
                // name is gone again by then.
                queryStack_.push_back(ref->name);
                SelectOut out = storedQuery(*sql, nesting + 1);
                queryStack_.pop_back();
                s.lookup = ref->alias.empty() ? ref->name : ref->alias;
                s.sqlName = quoteName(s.lookup);
                derived_[ref] = "(" + out.sql + ") AS " + s.sqlName;
                // No base table is recorded, so these columns are not reported as belonging to
                // one, and their storage is open.
                for (const auto& c : out.columns) s.columns.push_back(SourceColumn{c.name, c.type, Storage::Any, {}});
            } else {
                throw engineError(err::NoSuchTable, "Cannot find the input table or query " + quoted(ref->name) + ".");
            }
            scope.sources.push_back(std::move(s));
            return;
        }
        case TableRef::Kind::Derived: {
            // Gets the outer query's scope and not this one: a derived table cannot name the
            // tables beside it.
            SelectOut out = select(*ref->select, scope.parent, false);
            Source s;
            s.lookup = ref->alias;
            s.sqlName = quoteName(ref->alias);
            derived_[ref] = "(" + out.sql + ") AS " + s.sqlName;
            for (const auto& c : out.columns) s.columns.push_back(SourceColumn{c.name, c.type, Storage::Any, {}});
            scope.sources.push_back(std::move(s));
            return;
        }
        case TableRef::Kind::Join:
            // Left before right also for a RIGHT JOIN. fromText swaps the sides in the SQL, but
            // the order of the columns comes from here.
            addSources(ref->left, scope, nesting);
            addSources(ref->right, scope, nesting);
            return;
        }
    }

    // Translates the text of a stored query as a SELECT of its own. It sees no names of the query
    // that uses it, but shares the parameters, so a name asked for in both is one parameter.
    SelectOut storedQuery(const std::string& sql, int nesting) {
        const auto tree = parseStatement(sql);
        const Statement& s = tree->statement;
        if (s.kind != Statement::Kind::Select) {
            throw syntax("The query used as a table is not a SELECT query.");
        }
        for (const auto& p : s.parameters) {
            // A declaration in the outer statement stands. One that was met undeclared before
            // takes over the stored query's type and keeps its number, as that is already written
            // in the SQL.
            if (!declared(p.name)) {
                bool known = false;
                for (auto& q : params_) {
                    if (automation::ascii::equalsNoCase(q.name, p.name)) {
                        q.declaredType = p.type;
                        q.type = typeOfDeclared(p.type);
                        known = true;
                    }
                }
                if (!known) params_.push_back(Parameter{p.name, p.type, typeOfDeclared(p.type)});
            }
        }
        const Tree* outer = tree_;
        // Error messages cut their text out of tree_, and select reads the depth from nesting_.
        // Both are set for the inner query and put back afterwards.
        tree_ = tree.get();
        const int saved = nesting_;
        nesting_ = nesting;
        SelectOut out = select(*s.select, nullptr, false);
        nesting_ = saved;
        tree_ = outer;
        return out;
    }

    // Writes a FROM item whose sources addSources has entered. ON conditions are translated here,
    // after the whole FROM is in the scope, so they can name tables from either side.
    std::string fromText(const TableRef* ref, Scope& scope) {
        switch (ref->kind) {
        case TableRef::Kind::Table: {
            // An entry here is a stored query standing in as a table; otherwise the schema knows
            // the name, or addSources would have thrown.
            if (auto it = derived_.find(ref); it != derived_.end()) return it->second;
            const TableInfo* info = schema_->table(ref->name);
            return quoteName(info->name) + (ref->alias.empty() ? "" : " AS " + quoteName(ref->alias));
        }
        case TableRef::Kind::Derived: return derived_.at(ref);
        case TableRef::Kind::Join: {
            // SQLite has no RIGHT JOIN: the same rows come from the LEFT JOIN
            // of the two sides swapped, and the result columns keep their order
            // because they are listed by name.
            const bool right = ref->join == TableRef::JoinType::Right;
            const TableRef* first = right ? ref->right : ref->left;
            const TableRef* second = right ? ref->left : ref->right;
            std::string a = fromText(first, scope), b = fromText(second, scope);
            // SQLite joins from left to right, so a join on the right side needs brackets to stay
            // one operand. A join that was moved to the left gets them as well.
            if (second->kind == TableRef::Kind::Join) b = "(" + b + ")";
            if (right && first->kind == TableRef::Kind::Join) a = "(" + a + ")";
            const char* how = ref->join == TableRef::JoinType::Inner ? " INNER JOIN " : " LEFT JOIN ";
            return a + how + b + " ON " + condition(ref->on, scope);
        }
        }
        return {};
    }

    // ------------------------------------------------------------ SELECT
    std::string nextExprName() { return "Expr" + std::to_string(exprCounter_++); }

    // Used for grouping as well as sorting, so that both treat the same texts as equal. Grouping
    // passes false for descending.
    std::string orderTerm(const Sql& s, bool descending) {
        const std::string term = isNumeric(s.type) ? s.text : collated(s.text);
        return descending ? term + " DESC" : term;
    }

    // A result column's number as ORDER BY gives it; 0 when it is none.
    static std::size_t ordinal(const std::string& text) {
        // The whole text must be digits: "12" gives 12, while "1x" and a number too large for the
        // type give 0, which the callers take as no column.
        std::size_t k = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), k);
        return r.ec == std::errc() && r.ptr == text.data() + text.size() ? k : 0;
    }

    // An ORDER BY term of one SELECT: a result number, a name (aliases
    // included) or an expression.
    Sql orderExpr(const Expr* e, Scope& scope, const CoreOut& core) {
        if (e->kind == Expr::Kind::Number && e->text.find_first_of(".eE") == std::string::npos) {
            const std::size_t k = ordinal(e->text);
            // Checked before k - 1 is used as an index. Results that came from "*" count one by
            // one.
            if (k < 1 || k > core.itemSql.size()) {
                throw syntax("Syntax error in ORDER BY clause: there is no result column " + e->text + ".");
            }
            Sql s;
            s.text = core.itemSql[k - 1];
            s.type = core.columns[k - 1].type;
            return s;
        }
        return value(expr(e, scope));
    }

    // Builds one SELECT, and the order of the steps matters. The sources come first so that names
    // resolve, then the result list, whose aliases WHERE, GROUP BY, HAVING and later ORDER BY may
    // use. How DISTINCT is written is decided after that, when it is known whether an aggregate
    // was met.
    CoreOut core(const Core& c, Scope& scope, int nesting) {
        CoreOut out;
        for (const TableRef* ref : c.from) addSources(ref, scope, nesting);

        // The result columns, with the names the language gives them.
        std::string list;
        // Adds one result to the list, to itemSql and to columns together. The three must stay in
        // step, since the code below uses one index for the last two.
        auto add = [&](const std::string& sql, const std::string& name, Type type, const std::string& table,
                       const std::string& column, bool alias) {
            if (!list.empty()) list += ", ";
            list += alias ? sql + " AS " + quoteName(name) : sql;
            out.itemSql.push_back(sql);
            out.columns.push_back(ResultColumn{name, sql, type, table, column});
        };
        for (const SelectItem& item : c.items) {
            const Expr* e = item.expr;
            if (e->kind == Expr::Kind::Name && e->star) {
                bool any = false;
                for (auto& src : scope.sources) {
                    if (!e->path.empty() && !automation::ascii::equalsNoCase(src.lookup, e->path.back())) continue;
                    any = true;
                    // "*" counts as naming a column of the source, so DISTINCTROW keeps its rows
                    // apart.
                    src.used = true;
                    for (const auto& col : src.columns) {
                        add(columnSql(src, col).text, col.name, col.type, src.table, src.table.empty() ? "" : col.name, false);
                    }
                }
                if (!any) {
                    if (e->path.empty()) throw syntax("SELECT * needs a FROM clause.");
                    throw engineError(err::NoSuchTable, "Cannot find the input table or query " + quoted(e->path.back()) + ".");
                }
                continue;
            }
            Sql s = value(expr(e, scope));
            std::string table, column;
            std::string plainName;
            if (e->kind == Expr::Kind::Name) {
                // A field keeps its own name (and its table's, for edits).
                for (auto& src : scope.sources) {
                    const std::string& field = e->path.back();
                    if (e->path.size() > 1 && !automation::ascii::equalsNoCase(src.lookup, e->path[e->path.size() - 2])) continue;
                    // The texts are compared because the name can also have resolved to a declared
                    // parameter or an outer field. Such a result must not pass for a column of
                    // this table.
                    if (const SourceColumn* col = findColumn(src, field); col && columnSql(src, *col).text == s.text) {
                        plainName = col->name;
                        table = src.table;
                        column = src.table.empty() ? "" : col->name;
                        break;
                    }
                }
            }
            if (item.hasAlias) {
                // An alias changes the shown name, while table and column still tell which field
                // is behind it.
                add(s.text, item.alias, s.type, table, column, true);
                // Added after its own expression, so an item can use the aliases before it but not
                // itself. The brackets keep the expression whole wherever it is put.
                scope.aliases.push_back(Alias{item.alias, typed("(" + s.text + ")", s.type)});
            } else if (!plainName.empty()) {
                add(s.text, plainName, s.type, table, column, false);
            } else {
                // "AS" is written out, since SQLite would otherwise name the column by its own
                // choice and a query around it could not address it.
                add(s.text, nextExprName(), s.type, "", "", true);
            }
        }

        // The tables that give result columns, before the conditions name others.
        std::vector<bool> contributes;
        for (const auto& src : scope.sources) contributes.push_back(src.used);

        std::string body;
        for (std::size_t i = 0; i < c.from.size(); ++i) body += (i ? ", " : " FROM ") + fromText(c.from[i], scope);
        if (c.where) {
            out.where = condition(c.where, scope);
            body += " WHERE " + out.where;
        }
        // Kept before any grouping is added: a crosstab looks here for the values that become
        // headings.
        out.rows = body;
        std::string group;
        for (const Expr* g : c.groupBy) {
            if (!group.empty()) group += ", ";
            group += orderTerm(value(expr(g, scope)), false);
        }
        std::string having;
        if (c.having) having = condition(c.having, scope);
        // The engine's SQLite wants a GROUP BY before HAVING. Without one, an
        // aggregate query is one group, whose one row the condition keeps or
        // drops (below); in a query without aggregates it filters the rows.
        const bool oneGroup = !having.empty() && c.groupBy.empty() && scope.aggregate;
        // Without groups or aggregates HAVING is an ordinary row condition, so it joins WHERE or
        // becomes it. Clearing it keeps the HAVING clause from being written below.
        if (!having.empty() && c.groupBy.empty() && !scope.aggregate) {
            body += (c.where ? " AND " : " WHERE ") + having;
            having.clear();
        }

        if (oneGroup) {
            // One row: DISTINCT changes nothing.
        } else if (c.distinct && group.empty() && !scope.aggregate) {
            // SQLite's DISTINCT compares text with the columns' own collation:
            // grouping by every result column with the language's does the same work.
            for (std::size_t i = 0; i < out.itemSql.size(); ++i) {
                if (!group.empty()) group += ", ";
                const Sql s = typed(out.itemSql[i], out.columns[i].type);
                group += orderTerm(s, false);
            }
        } else if (c.distinct) {
            // DISTINCT over rows that are grouped already cannot share their GROUP BY, so the
            // query is wrapped and the outer query groups again.
            out.wrapped = true;
        } else if (c.distinctRow && group.empty() && !scope.aggregate) {
            // Rows of the tables that give result columns, once each.
            std::size_t tables = 0;
            for (const auto& src : scope.sources) tables += src.table.empty() ? 0 : 1;
            // With a single table nothing is done. With more, joined rows that repeat the same
            // rows of the result's tables fall together; they are told apart by rowid, which
            // subqueries lack and so are passed over.
            if (tables > 1) {
                for (std::size_t i = 0; i < scope.sources.size(); ++i) {
                    const Source& src = scope.sources[i];
                    if (src.table.empty() || !contributes[i]) continue;
                    if (!group.empty()) group += ", ";
                    group += src.sqlName + ".rowid";
                }
            }
        }
        if (!group.empty()) body += " GROUP BY " + group;
        if (!having.empty() && !oneGroup) body += " HAVING " + having;

        out.select = "SELECT " + list;
        out.body = body;
        if (oneGroup) {
            // The group's row with the condition beside it, kept where it holds.
            std::string names;
            for (const auto& col : out.columns) names += (names.empty() ? "" : ", ") + ("\"qor_group\"." + quoteName(col.name));
            // The condition travels as an extra column, since the aggregates cannot be used in an
            // outer WHERE. The outer list names the results one by one and so leaves it out.
            out.body = " FROM (" + out.select + ", " + having + " AS \"qor_having\"" + body + ") AS \"qor_group\" WHERE \"qor_group\".\"qor_having\"";
            out.select = "SELECT " + names;
            // Outside the wrapper the old expressions would name tables that are hidden now.
            // Columns and itemSql are pointed at the wrapper's names, which ORDER BY then uses.
            for (auto& col : out.columns) col.expression = "\"qor_group\"." + quoteName(col.name);
            for (std::size_t i = 0; i < out.itemSql.size(); ++i) out.itemSql[i] = out.columns[i].expression;
            out.wrapped = out.oneGroup = true;
        } else if (out.wrapped) {
            std::string names;
            for (const auto& col : out.columns) {
                if (!names.empty()) names += ", ";
                // Groups by the shown columns, text under the language's collation, so "a" and "A"
                // become one row.
                names += orderTerm(typed("\"qor_distinct\"." + quoteName(col.name), col.type), false);
            }
            out.body = " FROM (" + out.select + body + ") AS \"qor_distinct\" GROUP BY " + names;
            out.select = "SELECT *";
            for (auto& col : out.columns) col.expression = "\"qor_distinct\"." + quoteName(col.name);
            for (std::size_t i = 0; i < out.itemSql.size(); ++i) out.itemSql[i] = out.columns[i].expression;
        }
        return out;
    }

    // TOP n [PERCENT]: the first n rows in the ORDER BY order and every row
    // tied with the last of them. SQLite's LIMIT cuts ties off, so the limit
    // is n plus the number of rows after the n-th whose sort keys equal its keys.
    static std::string topLimit(const Core& c, const CoreOut& core, const std::vector<Sql>& keys,
                                const std::vector<bool>& descending) {
        std::string n;
        // The share is rounded up. TOP 25 PERCENT of 7 rows is 1.75: the CAST gives 1 and the
        // comparison adds 1, so 2 rows. Of 8 rows it is exactly 2, and the comparison adds 0.
        if (c.topPercent) {
            const std::string total = "(SELECT count(*) FROM (SELECT 1" + core.body + "))";
            const std::string exact = "(" + total + " * " + realText(c.top) + " / 100.0)";
            n = "(CAST(" + exact + " AS INTEGER) + (" + exact + " > CAST(" + exact + " AS INTEGER)))";
        } else {
            n = std::to_string(static_cast<long long>(c.top));
        }
        // Without an ORDER BY there are no ties to look for, and the limit is n itself.
        if (keys.empty()) return n;
        std::string keyList, order, same;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string k = "\"k" + std::to_string(i + 1) + "\"";
            if (i) {
                keyList += ", ";
                order += ", ";
                same += " AND ";
            }
            // The keys are named k1, k2 and so on inside the subqueries, so they can be sorted and
            // compared whatever expressions they are.
            keyList += keys[i].text + " AS " + k;
            order += isNumeric(keys[i].type) ? k : collated(k);
            if (descending[i]) order += " DESC";
            const std::string rest = "\"qor_rest\"." + k, last = "\"qor_last\"." + k;
            // IS rather than =, so that two Nulls count as tied.
            same += isNumeric(keys[i].type) ? rest + " IS " + last : collated(rest) + " IS " + last;
        }
        const std::string keyed = "SELECT " + keyList + core.body;
        // Takes the sorted rows after the n-th and counts those equal to the n-th. TOP 2 of 9, 8,
        // 8, 7: the rest is 8 and 7, the last taken is 8, one row matches, and the limit is 3.
        // LIMIT -1 means no limit to SQLite, which wants a LIMIT before OFFSET.
        return "(" + n + " + (SELECT count(*) FROM (" + keyed + " ORDER BY " + order + " LIMIT -1 OFFSET " + n +
               ") AS \"qor_rest\", (" + keyed + " ORDER BY " + order + " LIMIT 1 OFFSET (" + n +
               ") - 1) AS \"qor_last\" WHERE " + same + "))";
    }

    // Translates a SELECT with its ORDER BY, or a union. parent is the scope around a subquery,
    // null for a query on its own. whole marks the statement's main query, the only one for which
    // out.table is filled.
    SelectOut select(const Select& sel, Scope* parent, bool whole) {
        SelectOut out;
        const int nesting = nesting_;
        if (sel.cores.size() == 1) {
            const Core& c = *sel.cores[0];
            Scope scope;
            scope.parent = parent;
            CoreOut core = this->core(c, scope, nesting);
            std::vector<Sql> keys;
            std::vector<bool> descending;
            std::vector<TableSelect::OrderTerm> terms;
            std::string order;
            for (const OrderItem& item : sel.orderBy) {
                Sql k;
                if (core.wrapped) {
                    // After DISTINCT over groups only the result columns remain.
                    k = orderExpr(item.expr, scope, core);
                    if (item.expr->kind == Expr::Kind::Name && item.expr->path.size() == 1) {
                        for (const auto& col : core.columns) {
                            // A name that matches a result column is replaced by that column of
                            // the wrapper.
                            if (automation::ascii::equalsNoCase(col.name, item.expr->path[0])) k = typed(col.expression, col.type);
                        }
                    }
                } else {
                    k = orderExpr(item.expr, scope, core);
                }
                // Skipped after the term was translated, so an unknown result number is still
                // reported.
                if (core.oneGroup) continue;  // one row has no order
                if (!order.empty()) order += ", ";
                order += orderTerm(k, item.descending);
                // The term is also kept without DESC, with the direction beside it, for a caller
                // that builds comparisons from the sort keys.
                terms.push_back({orderTerm(k, false), item.descending});
                keys.push_back(k);
                descending.push_back(item.descending);
            }
            out.sql = core.select + core.body;
            if (!order.empty()) out.sql += " ORDER BY " + order;
            // The limit is computed by subqueries over the same body, so it must repeat the sort
            // keys exactly as ORDER BY has them.
            if (c.hasTop) out.sql += " LIMIT " + topLimit(c, core, keys, descending);
            out.columns = core.columns;
            // One table, its rows as they are: what a keyset can be built over.
            if (whole && !c.hasTop && !c.distinct && c.groupBy.empty() && !c.having && !scope.aggregate &&
                c.from.size() == 1 && c.from[0]->kind == TableRef::Kind::Table && !scope.sources.empty() &&
                !scope.sources[0].table.empty()) {
                TableSelect t;
                const Source& src = scope.sources[0];
                t.table = src.table;
                t.from = fromText(c.from[0], scope);
                t.rowid = src.sqlName + ".rowid";
                // Cuts off "SELECT ", which is seven characters long.
                t.columns = core.select.substr(7);
                t.where = core.where;
                t.orderBy = order;
                t.orderTerms = std::move(terms);
                out.table = std::move(t);
            }
            return out;
        }

        // UNION [ALL]: members in order; a UNION without ALL removes the
        // duplicate rows of everything before it, comparing text as the
        // language does (SQLite's own UNION would use the columns' collation).
        // A run of UNIONs without ALL groups once: grouping what was grouped
        // already, with the next member beside it, removes the same rows, and
        // the statement nests no deeper for each member.
        std::string acc;
        bool grouped = false;
        std::string groups;
        std::size_t width = 0;
        for (std::size_t i = 0; i < sel.cores.size(); ++i) {
            const Core& c = *sel.cores[i];
            Scope scope;
            scope.parent = parent;
            CoreOut core = this->core(c, scope, nesting);
            std::string member = core.select + core.body;
            // SQLite allows LIMIT only after the last member of a union, so a member with TOP gets
            // a SELECT of its own. The ORDER BY belongs to the whole union, so no keys are passed
            // and n stands alone.
            if (c.hasTop) member = "SELECT * FROM (" + member + " LIMIT " + topLimit(c, core, {}, {}) + ")";
            if (i == 0) {
                // The first member names the columns of the union and sets how many the others
                // must have.
                out.columns = core.columns;
                width = core.columns.size();
                acc = member;
                continue;
            }
            if (core.columns.size() != width) {
                throw syntax("The number of columns in the two selected tables or queries of a union query do not match.");
            }
            for (std::size_t k = 0; k < std::min(width, core.columns.size()); ++k) {
                // A column can hold values of every member, so its type is what they have in
                // common, and it no longer comes from one table.
                out.columns[k].type = merge(out.columns[k].type, core.columns[k].type);
                out.columns[k].table.clear();
                out.columns[k].column.clear();
            }
            if (groups.empty()) {
                for (std::size_t k = 1; k <= width; ++k) {
                    if (k > 1) groups += ", ";
                    // Grouping by result number, as "1 COLLATE ..., 2 COLLATE ...", compares whole
                    // rows and works whatever the columns are called.
                    groups += std::to_string(k) + " COLLATE " + kTextCollation;
                }
            }
            // A UNION B UNION ALL C: B marks the rows as still to be grouped, and C forces that
            // now, since grouping later would remove C's duplicates as well. For A UNION ALL B
            // UNION C one grouping at the end is enough.
            if (sel.unionAll[i - 1] && grouped) {
                acc = "SELECT * FROM (" + acc + ") GROUP BY " + groups;
                grouped = false;
            }
            acc += " UNION ALL " + member;
            grouped = grouped || !sel.unionAll[i - 1];
        }
        if (grouped) acc = "SELECT * FROM (" + acc + ") GROUP BY " + groups;
        for (auto& col : out.columns) col.expression = quoteName(col.name);
        std::string order;
        for (const OrderItem& item : sel.orderBy) {
            Sql k;
            const Expr* e = item.expr;
            if (e->kind == Expr::Kind::Number) {
                k.text = e->text;
                const std::size_t idx = ordinal(e->text);
                if (idx >= 1 && idx <= out.columns.size()) k.type = out.columns[idx - 1].type;
            } else if (e->kind == Expr::Kind::Name && !e->path.empty()) {
                // The qualifier is dropped, because a union's rows belong to no single table. A
                // match below takes the column's own spelling and type.
                k.text = quoteName(e->path.back());
                for (const auto& col : out.columns) {
                    if (automation::ascii::equalsNoCase(col.name, e->path.back())) {
                        k.text = quoteName(col.name);
                        k.type = col.type;
                    }
                }
            } else {
                throw syntax("Syntax error in ORDER BY clause: a union query sorts by its result columns.");
            }
            if (!order.empty()) order += ", ";
            order += isNumeric(k.type) ? k.text : k.text + " COLLATE " + kTextCollation;
            if (item.descending) order += " DESC";
        }
        out.sql = acc;
        if (!order.empty()) out.sql += " ORDER BY " + order;
        return out;
    }

    // ------------------------------------------------------------ TRANSFORM
    static std::string headingName(const automation::Variant& v, Type type) {
        // A Null heading is shown as "<>".
        if (v.isNull() || v.isEmpty()) return "<>";
        if (v.type() == automation::VarType::String) return v.asString();
        const double d = v.toDouble();
        // Dates are named in the US English form whatever the user's locale, so a crosstab's
        // column names stay the same everywhere.
        if (type == Type::Date) return generalDate(d, LocaleFormats::usEnglish());
        return automation::formatNumber(d);
    }

    // The heading as a constant for the comparison with the pivot. A text keeps its type here, so
    // it is compared under the collation; dates and numbers are written as REAL.
    static std::string headingLiteral(const automation::Variant& v) {
        if (v.type() == automation::VarType::String) return quoteText(v.asString());
        if (v.type() == automation::VarType::Boolean) return v.toBoolean() ? "(-1)" : "0";
        return realText(v.toDouble());
    }

    // A crosstab. Its columns depend on data unless PIVOT ... IN lists them, so translation can
    // take two rounds: the first gives a query for the headings and leaves t.sql empty, and one
    // with options_.crosstabHeadings set writes the statement itself. One result column is added
    // for each heading.
    void transform(const Statement& s, Translation& t) {
        const Select& sel = *s.select;
        if (sel.cores.size() != 1) throw syntax("Syntax error in TRANSFORM statement: the SELECT cannot be a union.");
        const Core& c = *sel.cores[0];
        if (c.groupBy.empty()) throw syntax("Syntax error in TRANSFORM statement: the SELECT needs a GROUP BY clause.");
        Scope scope;
        CoreOut core = this->core(c, scope, 0);
        // Translated after core has filled the scope, so the pivot can use the query's tables and
        // aliases.
        Sql pivot = value(expr(s.pivot, scope));
        const bool collate = !isNumeric(pivot.type);

        std::vector<automation::Variant> headings;
        std::vector<Sql> literals;
        if (s.hasPivotIn) {
            for (const Expr* e : s.pivotIn) {
                Sql v = value(expr(e, scope));
                if (v.literal == Sql::Literal::String) {
                    headings.emplace_back(v.value);
                } else if (v.literal == Sql::Literal::Number || v.literal == Sql::Literal::Date || v.literal == Sql::Literal::Boolean) {
                    double d = 0;
                    // The number is read from the parsed node, because the translated text of a
                    // date or of True is SQL and can be bracketed.
                    if (v.literal == Sql::Literal::Date) {
                        d = e->date.serial;
                    } else if (v.literal == Sql::Literal::Boolean) {
                        d = e->number;
                    } else {
                        std::from_chars(e->text.data(), e->text.data() + e->text.size(), d);
                    }
                    headings.emplace_back(d);
                } else if (v.literal == Sql::Literal::Null) {
                    headings.push_back(automation::Variant::null());
                } else {
                    throw syntax("Syntax error in PIVOT clause: IN takes constant values.");
                }
            }
        } else if (options_.crosstabHeadings) {
            // Given headings are used as they are and in their order.
            headings = *options_.crosstabHeadings;
        } else {
            // The headings are the pivot's values in the selected rows.
            const std::string& rows = core.rows;
            const std::string term = collate ? "1 COLLATE " + std::string(kTextCollation) : "1";
            // Groups and sorts by the one result column, so each heading comes once and in order.
            // "1" stands for the column's number.
            t.crosstabHeadings = "SELECT " + pivot.text + rows + " GROUP BY " + term + " ORDER BY " + term;
            t.columns = core.columns;
            return;
        }

        std::string columns = core.select;
        for (const auto& h : headings) {
            // Null needs IS NULL, as a comparison with = is never true for it.
            const std::string test = h.isNull() || h.isEmpty()
                                         ? "(" + pivot.text + ") IS NULL"
                                         : "(" + (collate ? collated(pivot.text) : pivot.text) + " = " + headingLiteral(h) + ")";
            // While this is set, aggregates translated by call() see only the rows of this
            // heading. It is cleared at once so that nothing else picks it up.
            pivotFilter_ = test;
            Sql v = value(expr(s.transformValue, scope));
            pivotFilter_.clear();
            const std::string name = headingName(h, pivot.type);
            // A heading without rows in a group is an empty cell, not a count of 0.
            const std::string cell = "(CASE WHEN count(CASE WHEN " + test + " THEN 1 END) = 0 THEN NULL ELSE " + v.text + " END)";
            columns += ", " + cell + " AS " + quoteName(name);
            // Added after core's own columns, so those keep their indexes, and itemSql still
            // covers the row headings alone.
            core.columns.push_back(ResultColumn{name, cell, v.type, "", ""});
        }
        std::string order;
        for (const OrderItem& item : sel.orderBy) {
            if (!order.empty()) order += ", ";
            order += orderTerm(orderExpr(item.expr, scope, core), item.descending);
        }
        // Without its own order, a crosstab lists its rows by their headings,
        // named by their result numbers: a heading that is a number constant
        // would otherwise read to SQLite as a result number itself.
        if (order.empty()) {
            for (std::size_t i = 0; i < c.items.size() && i < core.itemSql.size(); ++i) {
                if (!order.empty()) order += ", ";
                const std::string number = std::to_string(i + 1);
                order += isNumeric(core.columns[i].type) ? number : number + " COLLATE " + kTextCollation;
            }
        }
        t.sql = columns + core.body + (order.empty() ? "" : " ORDER BY " + order);
        t.columns = core.columns;
    }

    // ------------------------------------------------------------ changes
    // A value as the column keeps it: Yes/No as -1/0, a date text as a date,
    // a number text as a number.
    std::string stored(Sql v, Storage storage) {
        v = value(std::move(v));
        if (storage == Storage::Any || v.type == Type::Null) return v.text;
        if (storage == Storage::Boolean && v.literal == Sql::Literal::Number) {
            double d = 0;
            std::from_chars(v.text.data(), v.text.data() + v.text.size(), d);
            // Yes/No keeps -1 for a number other than 0, so 5 is written as -1.
            return d != 0 ? "(-1)" : "0";
        }
        const Type want = typeOf(storage);
        // For these storages a matching type is not enough: a value can have the right type and
        // still not fit the narrower range or precision, so it goes through the conversion.
        const bool same = v.type == want &&
                          !(storage == Storage::Byte || storage == Storage::Integer || storage == Storage::Single ||
                            storage == Storage::Currency);
        if (same) return v.text;
        return std::string(op::Store) + "(" + v.text + ", '" + storageCode(storage) + "')";
    }

    // Stored queries are not looked at, so a change must name a table. The reference belongs to
    // the schema and ends if the schema forgets its tables.
    const TableInfo& targetTable(const std::string& name) {
        const TableInfo* info = schema_ ? schema_->table(name) : nullptr;
        if (!info) throw engineError(err::NoSuchTable, "Cannot find the output table " + quoted(name) + ".");
        return *info;
    }

    // A column that the schema does not know has open storage, so its value is written
    // unconverted.
    static Storage storageOf(const TableInfo& info, const std::string& column) {
        for (const auto& c : info.columns) {
            if (automation::ascii::equalsNoCase(c.name, column)) return storageOfDeclared(c.declaredType);
        }
        return Storage::Any;
    }

    // Gives the table's own spelling. An unknown name goes on as written, for SQLite to report.
    static std::string columnName(const TableInfo& info, const std::string& column) {
        for (const auto& c : info.columns) {
            if (automation::ascii::equalsNoCase(c.name, column)) return c.name;
        }
        return column;
    }

    std::string insert(const Statement& s) {
        const TableInfo& info = targetTable(s.table);
        std::vector<std::string> columns = s.columns;
        // Without a column list, the values go to the table's columns in the order of their
        // definition.
        if (columns.empty()) {
            for (const auto& c : info.columns) columns.push_back(c.name);
        }
        std::string sql = "INSERT INTO " + quoteName(info.name) + " (";
        for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + quoteName(columnName(info, columns[i]));
        sql += ")";
        if (s.select) {
            SelectOut sub = select(*s.select, nullptr, false);
            bool convert = false;
            std::vector<std::string> names;
            for (std::size_t i = 0; i < sub.columns.size() && i < columns.size(); ++i) {
                const Storage storage = storageOf(info, columns[i]);
                // A trial run: if stored() would leave the values as they are for all columns, the
                // SELECT can be used directly, without another level around it.
                const Sql v = typed(quoteName(sub.columns[i].name), sub.columns[i].type);
                const std::string conv = stored(v, storage);
                convert |= conv != v.text;
                names.push_back(sub.columns[i].name);
            }
            // The wrapper below addresses the SELECT's columns by name, which needs each name to
            // be there once. Sorting brings equal names together, so comparing neighbours finds a
            // repeated one.
            std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return automation::ascii::compareNoCase(a, b) < 0; });
            const bool unique = std::adjacent_find(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                                    return automation::ascii::equalsNoCase(a, b);
                                }) == names.end();
            if (!convert || !unique || sub.columns.size() != columns.size()) return sql + " " + sub.sql;
            std::string list;
            for (std::size_t i = 0; i < sub.columns.size(); ++i) {
                // The conversion goes around the columns of the finished SELECT, which keeps its
                // own DISTINCT, grouping and order.
                const Sql v = typed("\"qor_insert\"." + quoteName(sub.columns[i].name), sub.columns[i].type);
                list += (i ? ", " : "") + stored(v, storageOf(info, columns[i]));
            }
            return sql + " SELECT " + list + " FROM (" + sub.sql + ") AS \"qor_insert\"";
        }
        sql += " VALUES ";
        // The scope has no sources, so a name among the VALUES becomes a parameter.
        Scope scope;
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            sql += r ? ", (" : "(";
            for (std::size_t i = 0; i < s.rows[r].size(); ++i) {
                // A value past the column list has no column to be converted for, and is written
                // as it is.
                const Storage storage = i < columns.size() ? storageOf(info, columns[i]) : Storage::Any;
                sql += (i ? ", " : "") + stored(expr(s.rows[r][i], scope), storage);
            }
            sql += ")";
        }
        return sql;
    }

    Scope tableScope(const TableInfo& info, const std::string& alias) {
        Scope scope;
        Source src;
        src.table = info.name;
        // The alias is understood when names are looked up but not written, and the columns are
        // qualified with the table's own name.
        src.lookup = alias.empty() ? info.name : alias;
        // SQLite names the table itself in UPDATE and DELETE.
        src.sqlName = quoteName(info.name);
        for (const auto& c : info.columns) {
            const Storage storage = storageOfDeclared(c.declaredType);
            src.columns.push_back(SourceColumn{c.name, typeOf(storage), storage, {}});
        }
        scope.sources.push_back(std::move(src));
        return scope;
    }

    // The expressions and the condition share one scope over the table, so a set value can use the
    // row's other fields. SQLite evaluates them against the row as it was before the change.
    std::string update(const Statement& s) {
        const TableInfo& info = targetTable(s.table);
        Scope scope = tableScope(info, s.tableAlias);
        std::string sql = "UPDATE " + quoteName(info.name) + " SET ";
        for (std::size_t i = 0; i < s.sets.size(); ++i) {
            // A target may be written with its table in front; the last part is the column.
            const std::string& column = s.sets[i].target.back();
            sql += (i ? ", " : "") + quoteName(columnName(info, column)) + " = " +
                   stored(expr(s.sets[i].value, scope), storageOf(info, column));
        }
        if (s.where) sql += " WHERE " + condition(s.where, scope);
        return sql;
    }

    std::string remove(const Statement& s) {
        const TableInfo& info = targetTable(s.table);
        Scope scope = tableScope(info, s.tableAlias);
        std::string sql = "DELETE FROM " + quoteName(info.name);
        // Without a condition the statement removes all rows of the table.
        if (s.where) sql += " WHERE " + condition(s.where, scope);
        return sql;
    }

    // ------------------------------------------------------------ definitions
    // CREATE, DROP, ALTER and the transaction words, token by token: bracketed
    // names quoted, the language's column types made SQLite's, literals as values.
    std::string passthrough(const Tree& tree, std::size_t begin, Translation::Kind& kind) {
        const auto& tokens = tree.tokens;
        // Works from the statement's first word to a semicolon or the end token. What follows a
        // semicolon is not read.
        std::size_t end = begin;
        while (tokens[end].kind != Token::Kind::End && !(tokens[end].kind == Token::Kind::Symbol && tokens[end].text == ";")) ++end;
        auto isWord = [&](std::size_t i, std::string_view w) {
            // False at and past the end, so the code below can look ahead several tokens without
            // checking.
            return i < end && tokens[i].kind == Token::Kind::Word && automation::ascii::equalsNoCase(tokens[i].value, w);
        };
        kind = isWord(begin, "CREATE") || isWord(begin, "DROP") || isWord(begin, "ALTER") ? Translation::Kind::Definition
                                                                                         : Translation::Kind::Transaction;
        const bool createTable = isWord(begin, "CREATE") && isWord(begin + 1, "TABLE");
        const bool alterTable = isWord(begin, "ALTER") && isWord(begin + 1, "TABLE");
        const bool dropIndex = isWord(begin, "DROP") && isWord(begin + 1, "INDEX");
        std::string out;
        int depth = 0;
        // Where the next token of a column definition stands: expectName before the column's name,
        // expectType right after it. Type words are replaced in the second place alone, so a
        // column can itself be called Memo.
        bool expectName = false, expectType = false;
        for (std::size_t i = begin; i < end; ++i) {
            const Token& t = tokens[i];
            // Spaced as written, so that the schema keeps the statement's own text.
            const bool spaced = i > begin && tokens[i - 1].offset + tokens[i - 1].text.size() < t.offset;
            if (dropIndex && isWord(i, "ON")) break;  // DROP INDEX name ON table: SQLite names the index alone
            std::string piece;
            switch (t.kind) {
            case Token::Kind::Bracketed: piece = quoteName(t.value); break;
            case Token::Kind::String: piece = quoteText(t.value); break;
            case Token::Kind::Date: piece = realText(t.date.serial); break;
            case Token::Kind::Word:
                if (isWord(i, "TRUE") || isWord(i, "YES")) piece = "(-1)";
                else if (isWord(i, "FALSE") || isWord(i, "NO")) piece = "0";
                else piece = std::string(t.text);
                break;
            default: piece = std::string(t.text); break;
            }
            if (alterTable && depth == 0 && (isWord(i, "ADD") || isWord(i, "COLUMN"))) {
                // ALTER TABLE t ADD [COLUMN] name type reads its column as CREATE TABLE does.
                depth = 0;
                // In ADD COLUMN name, ADD sees COLUMN next and waits, and COLUMN then expects the
                // name. In ADD name, ADD expects it at once.
                expectName = !isWord(i + 1, "COLUMN");
            } else if (alterTable && depth == 0 && expectName) {
                expectName = false;
                expectType = true;
                if (t.kind == Token::Kind::Word) piece = quoteName(t.value);
            } else if (alterTable && depth == 0 && expectType) {
                expectType = false;
                if (isWord(i, "MEMO") || isWord(i, "STRING") || isWord(i, "LONGTEXT") || isWord(i, "LONGCHAR") ||
                    isWord(i, "NOTE")) {
                    piece = "TEXT";
                }
            }
            if (alterTable && (t.kind == Token::Kind::Symbol && t.text == "(")) ++depth;
            if (alterTable && (t.kind == Token::Kind::Symbol && t.text == ")")) --depth;
            if (createTable) {
                if (t.kind == Token::Kind::Symbol && t.text == "(") {
                    // Depth 1 is the list of columns. Deeper brackets belong to a type or a
                    // constraint, so the comma in DECIMAL(10, 2) does not start a column.
                    if (++depth == 1) expectName = true;
                } else if (t.kind == Token::Kind::Symbol && t.text == ")") {
                    --depth;
                } else if (depth == 1 && t.kind == Token::Kind::Symbol && t.text == ",") {
                    expectName = true;
                } else if (depth == 1 && expectName) {
                    expectName = false;
                    expectType = !(isWord(i, "CONSTRAINT") || isWord(i, "PRIMARY") || isWord(i, "UNIQUE") ||
                                   isWord(i, "CHECK") || isWord(i, "FOREIGN"));
                    if (t.kind == Token::Kind::Word) piece = quoteName(t.value);
                } else if (depth == 1 && expectType) {
                    expectType = false;
                    if (isWord(i, "COUNTER") || isWord(i, "AUTOINCREMENT")) {
                        // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY, so the key
                        // is written with it. Writing PRIMARY KEY twice would be an error, hence
                        // the skips: two words, or four with CONSTRAINT and its name.
                        piece = "INTEGER PRIMARY KEY AUTOINCREMENT";
                        // An explicit PRIMARY KEY after it says the same again.
                        if (isWord(i + 1, "PRIMARY") && isWord(i + 2, "KEY")) i += 2;
                        else if (isWord(i + 1, "CONSTRAINT") && isWord(i + 3, "PRIMARY") && isWord(i + 4, "KEY")) i += 4;
                    } else if (isWord(i, "MEMO") || isWord(i, "STRING") || isWord(i, "LONGTEXT") || isWord(i, "LONGCHAR") ||
                               isWord(i, "NOTE")) {
                        // Text columns must have SQLite's text affinity, which those names lack.
                        piece = "TEXT";
                    }
                }
            }
            if (!out.empty() && spaced) out += ' ';
            out += piece;
        }
        return out;
    }

    const Schema* schema_;
    const TranslateOptions& options_;
    // The tree whose text source() cuts from: the statement's own, or a stored query's while that
    // is translated.
    const Tree* tree_ = nullptr;
    // A position here plus one is the number in the SQL, so entries are added at the end and not
    // moved.
    std::vector<Parameter> params_;
    int exprCounter_ = 1000;
    // How deep in stored queries the walk is. select reads it when it begins and passes it to
    // core.
    int nesting_ = 0;
    std::vector<std::string> queryStack_;
    // The bracketed text of subqueries and stored queries in FROM, put there by addSources and
    // read by fromText.
    std::map<const TableRef*, std::string> derived_;
    std::string pivotFilter_;  // inside a crosstab's value: the condition of the column being written
};

// The engine's SQLite parses with a fixed stack of a hundred entries, which a
// translation fills long before the language's own nesting limit: about
// thirty nested function calls, or nine nested IN subqueries. Whether one
// fits is asked of that parser itself, on a connection of its own that has
// no tables: a statement that parses fails there only after parsing, for the
// table or function it names. The text is checked as the engine may use it,
// inside one more level of its own (a query counted or searched through a
// subquery, a criterion joined to the recordset's own condition).
void checkFits(const std::string& sql, std::string_view source) {
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    // One connection for each thread, opened at first use and closed with the thread. As no other
    // thread touches it, it can do without SQLite's mutexes.
    thread_local const std::unique_ptr<sqlite3, Closer> db = [] {
        sqlite3* c = nullptr;
        sqlite3_open_v2(":memory:", &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        return std::unique_ptr<sqlite3, Closer>(c);
    }();
    // Without a connection nothing can be asked, and the statement goes on unchecked.
    if (!db) return;
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db.get(), sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
    // A failed prepare leaves st null, and finalize does nothing with null, so the error message
    // below is still the one from prepare.
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) return;
    // Only messages about size or depth count. Others, such as the expected ones about unknown
    // tables, are left for the real connection.
    const std::string_view message = sqlite3_errmsg(db.get());
    auto says = [&](std::string_view start) { return message.substr(0, start.size()) == start; };
    // -1 reads a limit without changing it, so the message gives the number that is in force.
    auto limit = [&](int what) { return std::to_string(sqlite3_limit(db.get(), what, -1)); };
    if (says("parser stack overflow") || says("Expression tree is too large")) {
        throw syntax("Expression too complex in query expression " + quoted(source) + ".");
    }
    if (says("too many terms in compound SELECT")) {
        throw syntax("Query too complex: a union of more than " + limit(SQLITE_LIMIT_COMPOUND_SELECT) + " queries.");
    }
    if (says("too many SQL variables")) {
        throw syntax("Query too complex: more than " + limit(SQLITE_LIMIT_VARIABLE_NUMBER) + " parameters.");
    }
    if (says("statement too long")) {
        throw syntax("Query too long: written for the engine it is longer than " + limit(SQLITE_LIMIT_SQL_LENGTH) + " bytes.");
    }
}

}  // namespace

// Parses, translates and checks a statement. A SELECT is checked inside another one, as it may be
// used, while changes and definitions are checked as they stand. In a crosstab's first round sql
// is empty and the query for the headings is checked in its place. Errors are thrown, so a
// Translation that comes back has passed.
Translation translate(std::string_view statement, const Schema& schema, const TranslateOptions& options) {
    const auto tree = ast::parseStatement(statement);
    Translation t = Translator(&schema, options).statement(*tree);
    if (t.kind == Translation::Kind::Select) {
        if (!t.sql.empty()) checkFits("SELECT * FROM (" + t.sql + ")", statement);
        if (!t.crosstabHeadings.empty()) checkFits("SELECT * FROM (" + t.crosstabHeadings + ")", statement);
    } else if (!t.sql.empty()) {
        checkFits(t.sql, statement);
    }
    return t;
}

// Gives the condition's text alone, to stand in a WHERE. Unknown names throw rather than becoming
// parameters, since the caller gets no list of them.
std::string translateCriterion(std::string_view criterion, const std::vector<CriterionField>& fields, const Schema* schema) {
    ast::Expr* root = nullptr;
    // root points into the tree, so tree must stay until the translation is done.
    const auto tree = ast::parseExpression(criterion, root);
    // Static because the Translator keeps a reference to its options and not a copy.
    static const TranslateOptions kNone{};
    std::string condition = Translator(schema, kNone).criterion(*tree, root, fields);
    // The frame adds a subquery, an IN and an AND around the condition, so that one that passes
    // still has room in a larger query.
    checkFits("SELECT 1 WHERE 1 IN (SELECT 1 WHERE (1) AND (" + condition + "))", criterion);
    return condition;
}

}  // namespace qor::database::engine::jet
