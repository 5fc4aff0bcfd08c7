/*
 * Runs a translated select, copies its whole result into memory and serves navigation, searching
 * and editing from that copy. load fills one ColumnStore per column, with the bytes of texts in
 * the shared buffer text_ and row ids in rowids_; these and rows_ must stay in step, row for row.
 * Where SQLite's order can be reproduced exactly, load sorts in memory instead of leaving ORDER BY
 * to SQLite. Edits gather in buffer_ and dirty_ and reach the table by row id in update, after
 * which the row is read back. Reading needs an open recordset; writing and requerying also need an
 * open connection.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "database/engine/Criteria.h"
#include "database/engine/EngineError.h"
#include "database/engine/Recordset_p.h"

namespace qor::database::engine::detail {

using automation::Variant;

namespace {

// A substring test, not a whole-word one: "VARCHAR" and "NCHAR" both contain "CHAR".
bool hasWord(const std::string& declared, const char* word) { return declared.find(word) != std::string::npos; }

std::string quoteName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

// Length and precision are cut off before the names are compared: "DECIMAL (10,2)" becomes
// "DECIMAL " and then "DECIMAL", which gives Double. A null pointer, which SQLite returns for an
// expression, and an unlisted name give Auto, so readCell goes by what each value is stored as.
ColumnKind kindOfDeclaredType(const char* declared) {
    if (!declared) return ColumnKind::Auto;
    std::string d = dialect::upper(declared);
    if (const auto paren = d.find('('); paren != std::string::npos) d.resize(paren);
    while (!d.empty() && d.back() == ' ') d.pop_back();
    if (d.empty()) return ColumnKind::Auto;
    if (d == "DATETIME" || d == "DATE" || d == "TIME" || d == "TIMESTAMP") return ColumnKind::Date;
    if (d == "YESNO" || d == "BIT" || d == "BOOLEAN" || d == "BOOL" || d == "LOGICAL") return ColumnKind::Boolean;
    if (d == "SHORT" || d == "SMALLINT" || d == "INTEGER2" || d == "BYTE" || d == "TINYINT") return ColumnKind::Integer;
    if (d == "LONG" || d == "INTEGER" || d == "INT" || d == "COUNTER" || d == "AUTOINCREMENT" || d == "INTEGER4" ||
        d == "BIGINT")
        return ColumnKind::Long;
    if (hasWord(d, "DOUBLE") || d == "REAL" || d == "FLOAT" || d == "SINGLE" || d == "NUMERIC" || d == "DECIMAL" ||
        d == "CURRENCY" || d == "MONEY")
        return ColumnKind::Double;
    if (hasWord(d, "TEXT") || hasWord(d, "CHAR") || d == "MEMO" || d == "STRING" || d == "CLOB") return ColumnKind::String;
    return ColumnKind::Auto;
}

// Used by setField on a value about to be written. Null and Empty become Null for every kind,
// before a conversion could turn them into zero or an empty text; Auto passes the value through
// unchanged.
Variant convertForKind(ColumnKind kind, const Variant& value) {
    if (value.isNull() || value.isEmpty()) return Variant::null();
    switch (kind) {
    case ColumnKind::Date:
        return Variant(value.toDate());
    case ColumnKind::Boolean:
        return Variant(value.toBoolean());
    case ColumnKind::Integer:
        return Variant(value.toInteger());
    case ColumnKind::Long:
        return Variant(value.toLong());
    case ColumnKind::Double:
        return Variant(value.toDouble());
    case ColumnKind::String:
        return Variant(value.toText());
    case ColumnKind::Auto:
        break;
    }
    return value;
}

namespace {

constexpr std::uint64_t kNullBits = 0x7ff8dead00000000ull;  // the NaN that marks Null among numbers

// The bits are copied with memcpy because reading a double through an integer pointer is undefined
// behaviour in C++.
double nullNumber() {
    double d;
    std::memcpy(&d, &kNullBits, sizeof d);
    return d;
}

// Compares the exact bit pattern. A test such as d != d would take every NaN for Null, and == on
// doubles would never find it, since a NaN is unequal even to itself.
bool isNullNumber(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits == kNullBits;
}

}  // namespace

// Rebuilds a full Cell from the compact form. In the Numbers form tag_ holds the type of the whole
// column, so only the value itself is stored per row.
Dynaset::Cell Dynaset::ColumnStore::get(std::size_t row) const {
    Cell c{};
    switch (rep_) {
    case Rep::Nulls:
        c.tag = TNull;
        break;
    case Rep::Numbers: {
        const double d = numbers_[row];
        if (isNullNumber(d)) {
            c.tag = TNull;
        } else if (tag_ == TDouble || tag_ == TDate) {
            c.tag = tag_;
            c.real = d;
        } else {
            // Whole numbers and yes/no values come back from a double without loss: readCell gives
            // an integer tag only to values within 32 bits, far below the 53 bits a double keeps
            // exactly.
            c.tag = tag_;
            c.integer = static_cast<std::int64_t>(d);
        }
        break;
    }
    case Rep::Texts: {
        const TextRef& t = texts_[row];
        if (t.length == kNullText) {
            c.tag = TNull;
        } else {
            c.tag = TText;
            c.offset = t.offset;
            c.length = t.length;
        }
        break;
    }
    case Rep::Cells:
        c = cells_[row];
        break;
    }
    return c;
}

// Tells whether a cell can be stored without changing the column's form. Numbers takes a single
// tag, so a double does not fit among 32-bit integers. Texts keeps 32-bit offsets, so a text that
// starts beyond 4 GiB in text_ does not fit, and the length kNullText is reserved as the mark of
// Null.
bool Dynaset::ColumnStore::fits(const Cell& cell) const {
    switch (rep_) {
    case Rep::Nulls:
        return cell.tag == TNull;
    case Rep::Numbers:
        return cell.tag == TNull || cell.tag == tag_;
    case Rep::Texts:
        return cell.tag == TNull ||
               (cell.tag == TText && cell.offset <= 0xffffffffu && cell.length < kNullText);
    case Rep::Cells:
        return true;
    }
    return false;
}

// Appends one cell and settles the form of the column on its first value that is not Null. Two
// Nulls followed by 5 turn nulls_ == 2 into numbers_ {null, null, 5}. In a SHORT column, 5 arrives
// as TInt16 and a later 40000 as TInt32; the second does not fit, so the column changes to Cells.
void Dynaset::ColumnStore::pushOther(const Cell& cell) {
    if (rep_ == Rep::Nulls && cell.tag != TNull) {
        // The first value decides; the Nulls before it are written out in that form.
        if (cell.tag == TText && cell.offset <= 0xffffffffu && cell.length < kNullText) {
            rep_ = Rep::Texts;
            for (std::size_t i = 0; i < nulls_; ++i) texts_.push_back(TextRef{0, kNullText});
        } else if (cell.tag != TText) {
            rep_ = Rep::Numbers;
            tag_ = cell.tag;
            for (std::size_t i = 0; i < nulls_; ++i) numbers_.push_back(nullNumber());
        } else {
            // A text whose offset or length is too large for a TextRef: the column goes straight
            // to full cells.
            rep_ = Rep::Cells;
            Cell null{};
            null.tag = TNull;
            for (std::size_t i = 0; i < nulls_; ++i) cells_.push_back(null);
        }
        // From here on the rows are counted by the buffer, no longer by nulls_.
        nulls_ = 0;
    }
    if (!fits(cell)) toCells();
    switch (rep_) {
    case Rep::Nulls:
        ++nulls_;
        break;
    case Rep::Numbers:
        numbers_.push_back(cell.tag == TNull ? nullNumber() : numberOf(cell));
        break;
    case Rep::Texts:
        texts_.push_back(cell.tag == TNull ? TextRef{0, kNullText}
                                           : TextRef{static_cast<std::uint32_t>(cell.offset), cell.length});
        break;
    case Rep::Cells:
        cells_.push_back(cell);
        break;
    }
}

// Replaces a value in an existing row. Unlike pushOther it chooses no compact form: a value set in
// a column that holds only Nulls turns it into Cells, since fits accepts nothing but Null there.
void Dynaset::ColumnStore::set(std::size_t row, const Cell& cell) {
    if (rep_ == Rep::Nulls && cell.tag == TNull) return;
    if (!fits(cell)) toCells();
    switch (rep_) {
    case Rep::Nulls:
        break;
    case Rep::Numbers:
        numbers_[row] = cell.tag == TNull ? nullNumber() : numberOf(cell);
        break;
    case Rep::Texts:
        texts_[row] = cell.tag == TNull ? TextRef{0, kNullText}
                                        : TextRef{static_cast<std::uint32_t>(cell.offset), cell.length};
        break;
    case Rep::Cells:
        cells_[row] = cell;
        break;
    }
}

// Changes to the general form, in which each row carries its own tag. There is no way back short
// of release, so one odd value costs the column its compact storage until the next load.
void Dynaset::ColumnStore::toCells() {
    if (rep_ == Rep::Cells) return;
    const std::size_t rows = rep_ == Rep::Nulls ? nulls_ : rep_ == Rep::Numbers ? numbers_.size() : texts_.size();
    PodBuffer<Cell> cells;
    cells.reserve(rows);
    // get reads by rep_, so the copy must be complete before rep_ changes and the old buffers are
    // released.
    for (std::size_t i = 0; i < rows; ++i) cells.push_back(get(i));
    cells_ = std::move(cells);
    numbers_.release();
    texts_.release();
    nulls_ = 0;
    rep_ = Rep::Cells;
}

// Rows after the erased one move down by one, as they do in rowids_. A column of Nulls has no
// buffer, only its count.
void Dynaset::ColumnStore::erase(std::size_t row) {
    switch (rep_) {
    case Rep::Nulls:
        --nulls_;
        break;
    case Rep::Numbers:
        numbers_.erase(row, 1);
        break;
    case Rep::Texts:
        texts_.erase(row, 1);
        break;
    case Rep::Cells:
        cells_.erase(row, 1);
        break;
    }
}

// order[i] names the old row that belongs at position i. The values 30, 10, 20 with the order 1,
// 2, 0 become 10, 20, 30.
template <class T>
void Dynaset::ColumnStore::permuteBuffer(PodBuffer<T>& buffer, const std::vector<std::uint32_t>& order) {
    PodBuffer<T> sorted;
    sorted.reserve(order.size());
    for (std::uint32_t row : order) sorted.push_back(buffer[row]);
    buffer = std::move(sorted);
}

// A column of Nulls needs no work, since its rows are all alike.
void Dynaset::ColumnStore::permute(const std::vector<std::uint32_t>& order) {
    if (rep_ == Rep::Numbers) permuteBuffer(numbers_, order);
    if (rep_ == Rep::Texts) permuteBuffer(texts_, order);
    if (rep_ == Rep::Cells) permuteBuffer(cells_, order);
}

void Dynaset::ColumnStore::clear() {
    release();
}

// Returns to the starting state, an empty column of Nulls, so that the next value pushed chooses
// the form afresh.
void Dynaset::ColumnStore::release() {
    numbers_.release();
    texts_.release();
    cells_.release();
    nulls_ = 0;
    rep_ = Rep::Nulls;
    tag_ = TNull;
}

void Dynaset::ColumnStore::reserve(std::size_t rows) {
    // Numbers or text is the likely form; the other one is given back at the end.
    numbers_.reserve(rows);
}

void Dynaset::ColumnStore::shrinkToFit() {
    numbers_.shrinkToFit();
    texts_.shrinkToFit();
    cells_.shrinkToFit();
}

// Counts capacity rather than size, so room reserved but not filled is included.
std::size_t Dynaset::ColumnStore::bytes() const {
    return numbers_.capacity() * sizeof(double) + texts_.capacity() * sizeof(TextRef) + cells_.capacity() * sizeof(Cell);
}

// Shows one row of the recordset to a compiled criterion. A single view serves a whole search:
// find moves it with at() before each test.
class Dynaset::RowView final : public criteria::Row {
public:
    RowView(const Dynaset& rs) : rs_(rs) {}
    void at(std::size_t row) { row_ = row; }
    criteria::Value value(int column) const override {
        const Cell c = rs_.cellAt(row_, static_cast<std::size_t>(column));
        switch (c.tag) {
        case TNull:
            return criteria::Value::null();
        case TBool:
            // True counts as -1 in criteria although the cell stores 1; find uses the same value
            // in its shortcut for numbers.
            return criteria::Value::num(c.integer ? -1 : 0);
        case TInt16:
        case TInt32:
            return criteria::Value::num(static_cast<double>(c.integer));
        case TDouble:
        case TDate:
            return criteria::Value::num(c.real);
        default:
            // A view into text_, not a copy: it holds only until text_ is changed.
            return criteria::Value::textView(std::string_view(rs_.text_.data() + c.offset, c.length));
        }
    }

private:
    const Dynaset& rs_;
    std::size_t row_ = 0;
};

// Builds the object and loads it at once, so a caller never receives one without its rows. If load
// throws, the shared pointer frees the half-built object.
std::shared_ptr<Dynaset> Dynaset::open(std::shared_ptr<Connection> conn, const dialect::Translation& translation,
                                       std::shared_ptr<ParameterValues> parameters, RecordsetType type) {
    if (translation.hasTrailingStatement) {
        throw engineError(err::CharactersAfterEnd, "Characters found after end of SQL statement.");
    }
    auto rs = std::shared_ptr<Dynaset>(new Dynaset());
    rs->conn_ = std::move(conn);
    rs->sql_ = translation.sql;
    rs->snapshot_ = type == RecordsetType::Snapshot;
    // The row id is what ties a record to its table row for later writes. A snapshot does not take
    // over the insert position, and load also leaves its table_ empty, which makes it read-only.
    if (!rs->snapshot_) rs->rowidInsertAt_ = translation.rowidInsertAt;
    rs->orderByAt_ = translation.orderByAt;
    rs->orderBy_ = translation.orderBy;
    rs->parameters_ = std::move(parameters);
    rs->load();
    return rs;
}

// SQLite numbers parameters from 1 and the values are held from 0, so parameter i takes values[i -
// 1]. An unset value stops the open; the error then carries the number of unset values, for
// example 2 when two of three are missing.
void Dynaset::bindParameters(Statement& st) const {
    const int count = sqlite3_bind_parameter_count(st.get());
    for (int i = 1; i <= count; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        if (!parameters_ || k >= parameters_->values.size()) throw tooFewParameters(1);
        if (!parameters_->values[k]) {
            std::size_t missing = 0;
            for (const auto& v : parameters_->values) missing += v ? 0 : 1;
            throw tooFewParameters(missing);
        }
        st.bind(i, *parameters_->values[k]);
    }
}

// Reads one column of the current result row. The declared kind decides first; a value that does
// not suit it is kept as stored, so text in a date column stays text. Text bytes are copied to the
// end of text_, because SQLite's pointer is good only until the next step or conversion.
Dynaset::Cell Dynaset::readCell(sqlite3_stmt* st, int index, ColumnKind kind) {
    Cell cell{};
    auto asText = [&] {
        const auto* p = sqlite3_column_text(st, index);
        // Asked after sqlite3_column_text, so that it counts the bytes of the converted text and
        // not of the stored value.
        const int n = sqlite3_column_bytes(st, index);
        cell.tag = TText;
        cell.offset = text_.size();
        cell.length = static_cast<std::uint32_t>(n);
        // An empty blob gives a null pointer and the length 0, so nothing is appended then.
        if (n > 0) text_.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    };
    // Values beyond 32 bits become doubles: 2147483647 stays TInt32, 2147483648 becomes TDouble.
    auto asInteger = [&](std::int64_t v) {
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            cell.tag = TInt32;
            cell.integer = v;
        } else {
            cell.tag = TDouble;
            cell.real = static_cast<double>(v);
        }
    };
    if (kind == ColumnKind::String) {
        // Text as text whatever is stored; only a Null has no text. One call
        // fewer per value than asking for the type first.
        const auto* p = sqlite3_column_text(st, index);
        if (!p) {
            // A null pointer for a value that is not Null means SQLite had no memory for the text;
            // without this check the value would pass for Null.
            if (sqlite3_column_type(st, index) != SQLITE_NULL) throw std::bad_alloc();
            cell.tag = TNull;
            return cell;
        }
        const int n = sqlite3_column_bytes(st, index);
        cell.tag = TText;
        cell.offset = text_.size();
        cell.length = static_cast<std::uint32_t>(n);
        text_.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        return cell;
    }
    const int type = sqlite3_column_type(st, index);
    if (type == SQLITE_NULL) {
        cell.tag = TNull;
        return cell;
    }
    const bool numeric = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    switch (kind) {
    case ColumnKind::Date:
        // Leaving the switch sends a text or blob to the part below that goes by storage; the
        // other kinds do the same with values that do not suit them.
        if (!numeric) break;
        cell.tag = TDate;
        cell.real = sqlite3_column_double(st, index);
        return cell;
    case ColumnKind::Boolean:
        if (!numeric) break;
        cell.tag = TBool;
        // Any number other than zero is True, so a stored -1 and a stored 1 give the same cell.
        cell.integer = sqlite3_column_double(st, index) != 0.0 ? 1 : 0;
        return cell;
    case ColumnKind::Integer:
        if (type == SQLITE_INTEGER) {
            const std::int64_t v = sqlite3_column_int64(st, index);
            if (v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max()) {
                cell.tag = TInt16;
                cell.integer = v;
            } else {
                // Too large for 16 bits: 40000 becomes TInt32 and 3000000000 becomes TDouble,
                // instead of being cut short.
                asInteger(v);
            }
            return cell;
        }
        break;
    case ColumnKind::Long:
        if (type == SQLITE_INTEGER) {
            asInteger(sqlite3_column_int64(st, index));
            return cell;
        }
        break;
    case ColumnKind::Double:
        if (!numeric) break;
        cell.tag = TDouble;
        cell.real = sqlite3_column_double(st, index);
        return cell;
    case ColumnKind::String:
        asText();
        return cell;
    case ColumnKind::Auto:
        break;
    }
    // By what is stored: a number where text was declared stays a number, and so on.
    if (type == SQLITE_INTEGER) {
        asInteger(sqlite3_column_int64(st, index));
    } else if (type == SQLITE_FLOAT) {
        cell.tag = TDouble;
        cell.real = sqlite3_column_double(st, index);
    } else {
        asText();
    }
    return cell;
}

// Cuts first and inserts second. Both positions count from the start of sql_; inserting first
// would push orderByAt_ out of place. With rowidInsertAt_ at 6, "SELECT a FROM t" becomes SELECT
// rowid AS "qor$rowid", a FROM t.
std::string Dynaset::statementText(bool withOrder, bool withRowid) const {
    std::string text = withOrder || orderByAt_ == std::string::npos ? sql_ : sql_.substr(0, orderByAt_);
    if (withRowid) text.insert(rowidInsertAt_, " rowid AS \"qor$rowid\",");
    return text;
}

// SQLite sorts by storing every whole row in its sorter and copying it out
// again, which costs more than reading the table; sorting row numbers by the
// values already held costs a fraction of it. Only orders whose meaning is
// certain are taken over: plain result columns read from a table, with
// SQLite's BINARY or NOCASE collation, and never yes/no columns, whose stored
// -1 and 1 are both read as True.
std::vector<Dynaset::SortKey> Dynaset::sortKeys(sqlite3_stmt* st, int first, const std::vector<Column>& columns) const {
    std::vector<SortKey> keys;
    for (const auto& term : orderBy_) {
        int found = -1;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!dialect::equalsNoCase(columns[c].name, term.name)) continue;
            if (found >= 0) return {};  // ambiguous: let SQLite resolve it
            found = static_cast<int>(c);
        }
        if (found < 0) return {};
        const Column& col = columns[static_cast<std::size_t>(found)];
        if (col.origin.empty() || col.kind == ColumnKind::Boolean) return {};
        // The result columns of the statement are shifted by one when the row id stands in front.
        const int index = found + first;
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(conn_->db, sqlite3_column_database_name(st, index),
                                          sqlite3_column_table_name(st, index), col.origin.c_str(), nullptr, &collation,
                                          nullptr, nullptr, nullptr) != SQLITE_OK ||
            !collation) {
            return {};
        }
        const bool noCase = dialect::equalsNoCase(collation, "NOCASE");
        // Another collation, such as RTRIM or one registered by the program, has rules that
        // sortRows does not know.
        if (!noCase && !dialect::equalsNoCase(collation, "BINARY")) return {};
        keys.push_back(SortKey{static_cast<std::size_t>(found), term.descending, noCase});
    }
    return keys;
}

// SQLite gives rows that tie in every key in the order its plan reads them,
// and with ORDER BY it may choose a plan that reads in another order: an index
// on the key walked backwards for DESC, or another index that yields the order.
// Sorting the rows of the plain scan in memory gives SQLite's order only when
// its plan for the ordered statement is that same scan followed by one sort of
// the whole result, or, for ascending keys over a whole-table scan, that table
// read through an index on exactly the key columns (an index orders equal keys
// by row id, the order of the plain scan); anything else, or a plan that
// cannot be read, stays with SQLite.
bool Dynaset::sqliteWouldSortThisScan(bool withRowid, const std::vector<std::string>& ascendingKeyColumns) const {
    struct Step {
        std::string where;  // select, order and table numbers
        std::string detail;
        bool operator==(const Step&) const = default;
    };
    // Collects the plan one row at a time: the last column is the description, the ones before it
    // place the step. False means the plan could not be read to its end, and the caller gives up
    // the shortcut. No parameters are bound, since EXPLAIN QUERY PLAN describes the statement
    // without running it.
    auto plan = [&](bool withOrder, std::vector<Step>& steps) {
        Statement st;
        if (st.tryPrepare(*conn_, "EXPLAIN QUERY PLAN " + statementText(withOrder, withRowid)) != SQLITE_OK || !st.get()) {
            return false;
        }
        const int columns = sqlite3_column_count(st.get());
        if (columns < 1) return false;
        for (;;) {
            const int rc = sqlite3_step(st.get());
            if (rc == SQLITE_DONE) return true;
            if (rc != SQLITE_ROW) return false;
            auto text = [&](int c) {
                const auto* t = sqlite3_column_text(st.get(), c);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            Step step;
            for (int c = 0; c + 1 < columns; ++c) step.where += text(c) + '\t';
            step.detail = text(columns - 1);
            steps.push_back(std::move(step));
        }
    };
    std::vector<Step> sorted, scan;
    if (!plan(true, sorted) || !plan(false, scan)) return false;
    // Depends on SQLite's wording of its plans. A wording not recognised here leads to false,
    // which costs only the shortcut and not the right order.
    if (!ascendingKeyColumns.empty() && sorted.size() == 1 && scan.size() == 1 && sorted[0].where == scan[0].where &&
        scan[0].detail.rfind("SCAN TABLE ", 0) == 0 && scan[0].detail.find(" USING ") == std::string::npos) {
        const std::string& ordered = sorted[0].detail;
        for (const char* via : {" USING INDEX ", " USING COVERING INDEX "}) {
            // From "SCAN TABLE t" and "SCAN TABLE t USING INDEX i", the prefix ends just before
            // "i", and what follows it is the index name.
            const std::string prefix = scan[0].detail + via;
            if (ordered.rfind(prefix, 0) != 0) continue;
            const std::string index = ordered.substr(prefix.size());
            Statement info;
            if (info.tryPrepare(*conn_, "PRAGMA index_info(" + quoteName(index) + ")") != SQLITE_OK || !info.get())
                return false;
            std::size_t n = 0;
            for (;;) {
                const int rc = sqlite3_step(info.get());
                if (rc == SQLITE_DONE) break;
                if (rc != SQLITE_ROW) return false;
                const auto* name = sqlite3_column_text(info.get(), 2);
                // Column 2 of index_info is the column name, null for an expression or the row id.
                // The index must have the key columns in the same order; the count after the loop
                // rejects an index with fewer of them.
                if (!name || n >= ascendingKeyColumns.size() ||
                    !dialect::equalsNoCase(reinterpret_cast<const char*>(name), ascendingKeyColumns[n]))
                    return false;
                ++n;
            }
            return n == ascendingKeyColumns.size();
        }
        return false;
    }
    // The ordered plan must have exactly one step more than the scan, and that step must be the
    // sort. With it taken out, the rest has to equal the scan step by step, numbers included.
    if (sorted.size() != scan.size() + 1) return false;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i].detail != "USE TEMP B-TREE FOR ORDER BY") continue;
        std::vector<Step> rest = sorted;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        return rest == scan;
    }
    return false;
}

namespace {

// Doubles hold every whole number up to 2^53 = 9007199254740992. The next one, 9007199254740993,
// rounds to the same double, so the two would tie in sortRows although SQLite tells them apart.
bool exactAsDouble(std::int64_t v) { return v <= (std::int64_t{1} << 53) && v >= -(std::int64_t{1} << 53); }

// NOCASE as SQLite has it: ASCII letters folded to lower case, and the
// comparison of the common length ends at a zero byte of the first text, so
// that texts alike up to a shared zero byte are told apart by length alone.
int compareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == 0) {
            // "a", zero byte, "x" against "a", zero byte, "b": the loop stops at the shared zero
            // byte, the lengths are equal, and the result is 0.
            if (y == 0) break;
            return -1;
        }
        const int fx = x >= 'A' && x <= 'Z' ? x + 32 : x;
        const int fy = y >= 'A' && y <= 'Z' ? y + 32 : y;
        if (fx != fy) return fx < fy ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

// Puts the loaded rows into the order of the keys. The sort works on row numbers; afterwards each
// column and the row ids are rearranged by that one order, so that records stay whole. Every sort
// here is stable, which leaves ties in the order of the scan, as sqliteWouldSortThisScan requires.
void Dynaset::sortRows(const std::vector<SortKey>& keys, std::vector<std::int64_t>& rowids) {
    // SQLite's order of storage classes: NULL, then numbers, then text.
    auto rank = [](const Cell& c) { return c.tag == TNull ? 0 : c.tag == TText ? 2 : 1; };
    auto compare = [&](const Cell& a, const Cell& b, bool noCase) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb) return ra < rb ? -1 : 1;
        if (ra == 1) {
            // Integer tags keep their value in integer, TDouble and TDate in real. Yes/no cells do
            // not get here, because sortKeys refuses such columns.
            const double x = a.tag == TInt16 || a.tag == TInt32 ? static_cast<double>(a.integer) : a.real;
            const double y = b.tag == TInt16 || b.tag == TInt32 ? static_cast<double>(b.integer) : b.real;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        if (ra == 0) return 0;
        const std::string_view x(text_.data() + a.offset, a.length), y(text_.data() + b.offset, b.length);
        if (noCase) return compareNoCase(x, y);
        const int r = x.compare(y);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    };
    // Starts as 0, 1, 2 and so on, the order of the scan. 32 bits are enough, as load stops before
    // the row count passes the range of int32.
    std::vector<std::uint32_t> order(rows_);
    for (std::size_t i = 0; i < rows_; ++i) order[i] = static_cast<std::uint32_t>(i);
    bool done = false;
    if (keys.size() == 1) {
        // The usual case, a date or a number: compare plain pairs, not cells.
        const std::size_t col = keys[0].column;
        // Sorted as (value, row) entries side by side rather than row numbers
        // that point into the column: the sort then reads memory in order.
        struct Entry {
            double number;
            std::uint32_t row;
            int rank;
        };
        std::vector<Entry> entries(rows_);
        bool numeric = true;
        for (std::size_t i = 0; i < rows_ && numeric; ++i) {
            const Cell c = cellAt(i, col);
            const int r = rank(c);
            // One text in the column ends this attempt; order is still untouched then, and the
            // general sort below takes over.
            numeric = r != 2;
            // Nulls all get the number 0, so they tie with one another; their rank 0 puts them
            // before real zeros, whose rank is 1.
            entries[i] = Entry{c.tag == TInt16 || c.tag == TInt32 ? static_cast<double>(c.integer) : c.tag == TNull ? 0 : c.real,
                               static_cast<std::uint32_t>(i), r};
        }
        if (numeric) {
            auto less = [](const Entry& x, const Entry& y) { return x.rank != y.rank ? x.rank < y.rank : x.number < y.number; };
            if (keys[0].descending) {
                // Descending swaps the arguments instead of reversing the sorted list, because a
                // reversal would also turn round the rows that tie.
                std::stable_sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) { return less(y, x); });
            } else {
                std::stable_sort(entries.begin(), entries.end(), less);
            }
            for (std::size_t i = 0; i < rows_; ++i) order[i] = entries[i].row;
            done = true;
        }
    }
    if (!done) {
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (const auto& key : keys) {
                const int r = compare(cellAt(a, key.column), cellAt(b, key.column), key.noCase);
                // The first key that differs decides; later keys matter only for rows equal in all
                // the keys before them.
                if (r != 0) return key.descending ? r > 0 : r < 0;
            }
            return false;
        });
    }
    for (auto& column : store_) column.permute(order);
    // Empty when the statement was read without row ids, and there is then nothing to rearrange.
    if (!rowids.empty()) {
        std::vector<std::int64_t> ids(rowids.size());
        for (std::size_t i = 0; i < rows_; ++i) ids[i] = rowids[order[i]];
        rowids = std::move(ids);
    }
}

// Reads the whole result anew, for open and for requery. With sortInMemory the statement runs
// without its ORDER BY and sortRows restores the order; when that proves impossible, before or
// during the reading, the method calls itself with false and SQLite sorts. The member data changes
// only once reading is about to start, so an error in preparing or binding leaves the previous
// rows in place.
void Dynaset::load(bool sortInMemory) {
    Statement st;
    bool withRowid = false;
    sortInMemory = sortInMemory && orderByAt_ != std::string::npos;
    const bool rowidPossible = rowidInsertAt_ != std::string::npos;
    // Tries the row id first. A WITHOUT ROWID table has no such column, the statement does not
    // prepare, and the next attempt does without it, which makes the recordset read-only.
    if (rowidPossible && st.tryPrepare(*conn_, statementText(!sortInMemory, true)) == SQLITE_OK && st.get()) {
        withRowid = true;
    } else if (sortInMemory && st.tryPrepare(*conn_, statementText(false, false)) == SQLITE_OK && st.get()) {
    } else {
        sortInMemory = false;
        st.prepare(*conn_, statementText(true, false));
    }
    // Checked before the first step, so a statement that writes is refused without having run.
    if (!sqlite3_stmt_readonly(st.get()) || sqlite3_column_count(st.get()) == 0) {
        throw engineError(err::InvalidOperation, "Invalid operation: only a query that returns rows opens a recordset.");
    }
    bindParameters(st);

    sqlite3_stmt* s = st.get();
    const int first = withRowid ? 1 : 0;
    const int count = sqlite3_column_count(s) - first;
    std::vector<Column> columns(static_cast<std::size_t>(count));
    std::string table;
    // Stays true only if the row id and every column with an origin come from one table.
    // Calculated columns have neither table nor origin and do not count against it.
    bool oneTable = withRowid;
    if (withRowid) {
        const char* t = sqlite3_column_table_name(s, 0);
        if (t) table = t;
        else oneTable = false;
    }
    for (int c = 0; c < count; ++c) {
        Column& col = columns[static_cast<std::size_t>(c)];
        const char* name = sqlite3_column_name(s, c + first);
        col.name = name ? name : "";
        col.kind = kindOfDeclaredType(sqlite3_column_decltype(s, c + first));
        const char* t = sqlite3_column_table_name(s, c + first);
        const char* origin = sqlite3_column_origin_name(s, c + first);
        if (t && origin) {
            col.origin = origin;
            if (table != t) oneTable = false;
        }
    }

    std::vector<SortKey> keys;
    if (sortInMemory) {
        keys = sortKeys(s, first, columns);
        // The key columns when every key is ascending: an index on exactly them
        // reads ties in table order, as a sort of the plain scan does.
        std::vector<std::string> ascending;
        // An empty string marks a descending key. One of them empties the whole list below, which
        // rules out the index case in sqliteWouldSortThisScan.
        for (const SortKey& k : keys) ascending.push_back(k.descending ? std::string() : columns[k.column].origin);
        if (std::find(ascending.begin(), ascending.end(), std::string()) != ascending.end()) ascending.clear();
        // The members are still untouched at this point, so starting again loses nothing.
        if (keys.empty() || !sqliteWouldSortThisScan(withRowid, ascending)) return load(false);
    }

    std::vector<std::int64_t> rowids;
    // A requery usually returns about as much as before: grow once, not by doubling.
    rowids.reserve(rowids_.size());
    text_.clear();
    std::vector<ColumnStore> store(static_cast<std::size_t>(count));
    // Uses the row count of the previous load, so it has to come before rows_ is set to 0.
    for (auto& column : store) column.reserve(rows_);
    store_ = std::move(store);
    rows_ = 0;
    columns_ = std::move(columns);
    try {
        while (st.step(*conn_)) {
            // Positions and recordCount are int32, so a larger result could not be addressed.
            if (rows_ >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
                throw engineError(err::EngineFailure, "The query returns more records than a recordset can hold.");
            }
            if (withRowid) rowids.push_back(sqlite3_column_int64(s, 0));
            for (const auto& key : keys) {
                // Values whose order the cells do not keep: leave the sorting to
                // SQLite. Asked before the values are read, which may convert them.
                const int index = static_cast<int>(key.column) + first;
                const int type = sqlite3_column_type(s, index);
                // A blob would become a text cell and lose its place after all texts. A number in
                // a text column would be compared as text, "10" before "9", where SQLite puts 9
                // before 10. A whole number beyond 2^53 might tie with its neighbour.
                if (type == SQLITE_BLOB || (type != SQLITE_NULL && type != SQLITE_TEXT && columns_[key.column].kind == ColumnKind::String) ||
                    (type == SQLITE_INTEGER && !exactAsDouble(sqlite3_column_int64(s, index)))) {
                    // The running statement is given up before the second load prepares its own;
                    // that load clears text_, the columns and rows_ again, so the rows read so far
                    // do not remain.
                    st.reset();
                    return load(false);
                }
            }
            for (int c = 0; c < count; ++c) {
                const auto k = static_cast<std::size_t>(c);
                store_[k].push(readCell(s, c + first, columns_[k].kind));
            }
            ++rows_;
        }
        if (!keys.empty()) sortRows(keys, rowids);
        // What doubling left over: a recordset may live as long as its window.
        for (auto& column : store_) column.shrinkToFit();
        text_.shrinkToFit();
        rowids.shrink_to_fit();
    } catch (...) {
        // A failure in the middle of reading leaves an empty recordset, not a partial one: rows,
        // texts and row ids go together, and the position returns to before the first record.
        for (auto& column : store_) column.clear();
        text_.clear();
        rowids_.clear();
        rows_ = 0;
        place(Place::Before);
        throw;
    }
    rowids_ = std::move(rowids);
    // An empty table_ is the mark of a read-only recordset that checkUpdatable looks for. It
    // results for a snapshot, for columns from several tables and for a statement without row ids.
    table_ = oneTable && !snapshot_ ? table : std::string();
    mode_ = EditMode::None;
    noMatch_ = false;
    if (rows_ > 0) place(Place::On, 0);
    else place(Place::Before);
}

// Makes the value a caller receives. Text is copied out of text_, so the Variant stays good after
// a requery or close.
Variant Dynaset::variantOf(const Cell& c) const {
    switch (c.tag) {
    case TNull:
        return Variant::null();
    case TBool:
        return Variant(c.integer != 0);
    case TInt16:
        return Variant(static_cast<std::int16_t>(c.integer));
    case TInt32:
        return Variant(static_cast<std::int32_t>(c.integer));
    case TDouble:
        return Variant(c.real);
    case TDate:
        return Variant(automation::Date(c.real));
    default:
        return Variant(std::string(text_.data() + c.offset, c.length));
    }
}

void Dynaset::checkOpen() const {
    if (!open_) throw objectClosed();
}

// For calls that reach the database. Moving, searching and reading fields use checkOpen alone,
// since they work on rows already in memory.
void Dynaset::checkConnection() const {
    checkOpen();
    if (!conn_->isOpen()) throw objectClosed();
}

// The one place where the position is set. current_ is a row index only for Place::On and -1
// otherwise; the mark of a deleted record goes with the move.
void Dynaset::place(Place p, std::int32_t row) {
    place_ = p;
    current_ = p == Place::On ? row : -1;
    deleted_ = false;
    mode_ = EditMode::None;  // a move abandons a pending change, as a cancelUpdate would
}

std::int32_t Dynaset::recordCount() const {
    checkOpen();
    return static_cast<std::int32_t>(rows_);
}

std::int32_t Dynaset::absolutePosition() const {
    checkOpen();
    return hasCurrent() ? current_ : -1;
}

// Counts from 0: with three records 0, 1 and 2 are accepted, 3 is refused, and a refused call
// leaves the position as it was.
void Dynaset::setAbsolutePosition(std::int32_t position) {
    checkOpen();
    if (position < 0 || static_cast<std::size_t>(position) >= rows_) {
        throw engineError(err::InvalidArgument, "Invalid argument.");
    }
    place(Place::On, position);
}

// An empty recordset is at both ends at once, so bof and eof are both true whatever place_ says.
bool Dynaset::bof() const {
    checkOpen();
    return rows_ == 0 || place_ == Place::Before;
}

bool Dynaset::eof() const {
    checkOpen();
    return rows_ == 0 || place_ == Place::After;
}

bool Dynaset::noMatch() const {
    checkOpen();
    return noMatch_;
}

void Dynaset::moveFirst() {
    checkOpen();
    if (rows_ == 0) throw noCurrentRecord();
    place(Place::On, 0);
}

void Dynaset::moveLast() {
    checkOpen();
    if (rows_ == 0) throw noCurrentRecord();
    place(Place::On, static_cast<std::int32_t>(rows_) - 1);
}

// Moves by a signed number of records. A step past either end stops before the first or after the
// last record without an error; only a further step in the same direction from there throws.
void Dynaset::move(std::int32_t rows) {
    checkOpen();
    if (rows_ == 0) throw noCurrentRecord();
    if (rows == 0) {
        // Moving by 0 keeps the position and any pending edit, but still needs a current record.
        if (!hasCurrent()) throw noCurrentRecord();
        return;
    }
    if ((place_ == Place::Before && rows < 0) || (place_ == Place::After && rows > 0)) throw noCurrentRecord();
    // A deleted record sits between its neighbours: the record after it now has its index.
    std::int64_t from = place_ == Place::Before ? -1 : place_ == Place::After ? static_cast<std::int64_t>(rows_) : current_;
    // After record 3 is deleted, the former record 4 has index 3. moveNext computes 3 - 1 + 1 = 3
    // and lands on it; movePrevious computes 3 - 1 = 2 without a correction.
    if (deleted_ && rows > 0) from -= 1;
    // Added in 64 bits, so that a very large step cannot overflow before it is compared with the
    // ends.
    const std::int64_t target = from + rows;
    if (target < 0) place(Place::Before);
    else if (target >= static_cast<std::int64_t>(rows_)) place(Place::After);
    else place(Place::On, static_cast<std::int32_t>(target));
}

void Dynaset::moveNext() { move(1); }

void Dynaset::movePrevious() { move(-1); }

// Where several columns have the same name, the first one is found; -1 means none.
int Dynaset::columnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (dialect::equalsNoCase(columns_[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

// Tests rows from the given start in the direction of step. A start outside the rows, such as -1
// or rows_, tests nothing and counts as no match. A match moves the position and so drops a
// pending edit; without one, position and edit stay and only noMatch_ is set.
void Dynaset::find(const std::string& criterion, std::int32_t from, int step) {
    const auto compiled = criteria::Criterion::parse(criterion, [this](std::string_view n) { return columnIndex(n); });
    RowView view(*this);
    // For a simple comparison of a column with a number, cells are tested directly, without going
    // through RowView and the whole criterion for each row.
    const auto number = compiled.numberComparison();
    for (std::int64_t row = from; row >= 0 && row < static_cast<std::int64_t>(rows_); row += step) {
        bool met;
        const Cell cell = number ? cellAt(static_cast<std::size_t>(row), static_cast<std::size_t>(number->column)) : Cell{};
        if (number && cell.tag == TNull) {
            // Null meets no comparison with a number.
            met = false;
        } else if (number && cell.tag != TText) {
            const double value = cell.tag == TDouble || cell.tag == TDate ? cell.real
                                 : cell.tag == TBool                      ? (cell.integer ? -1.0 : 0.0)
                                                                          : static_cast<double>(cell.integer);
            met = number->test(value);
        } else {
            // Text cells come here even in a comparison with a number, so that the criterion
            // itself settles how text and number compare.
            view.at(static_cast<std::size_t>(row));
            met = compiled.matches(view);
        }
        if (met) {
            place(Place::On, static_cast<std::int32_t>(row));
            noMatch_ = false;
            return;
        }
    }
    noMatch_ = true;
}

void Dynaset::findFirst(const std::string& criterion) {
    checkOpen();
    find(criterion, 0, 1);
}

void Dynaset::findLast(const std::string& criterion) {
    checkOpen();
    // With no records the start is -1, and find ends at once with noMatch_ set.
    find(criterion, static_cast<std::int32_t>(rows_) - 1, -1);
}

void Dynaset::findNext(const std::string& criterion) {
    checkOpen();
    // Before the first record the search starts at row 0, after the last one it finds nothing.
    // After a deletion the next record has taken over the index current_, so starting at current_
    // + 1 would skip it.
    const std::int32_t from = place_ == Place::Before ? 0
                              : place_ == Place::After ? static_cast<std::int32_t>(rows_)
                              : deleted_               ? current_
                                                       : current_ + 1;
    find(criterion, from, 1);
}

// No special case for a deleted record: the one before it kept its index, current_ - 1.
void Dynaset::findPrevious(const std::string& criterion) {
    checkOpen();
    const std::int32_t from = place_ == Place::After ? static_cast<std::int32_t>(rows_) - 1
                              : place_ == Place::Before ? -1
                                                        : current_ - 1;
    find(criterion, from, -1);
}

// Binds parameters_ again. The object is shared and not copied, so values changed in it since the
// open take effect here.
void Dynaset::requery() {
    checkConnection();
    load();
}

// Gives the row memory back at once, although the object may live on. A second close throws,
// because checkOpen comes first.
void Dynaset::close() {
    checkOpen();
    open_ = false;
    for (auto& column : store_) column.release();
    text_.release();
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<std::int64_t>().swap(rowids_);
    rows_ = 0;
    mode_ = EditMode::None;
}

Variant Dynaset::field(const std::string& name) const {
    checkOpen();
    const int index = columnIndex(name);
    if (index < 0) throw itemNotFound();
    return valueAt(static_cast<std::size_t>(index));
}

// While a record is edited or added, its pending values are read. That test comes first, so the
// fields of a new record can be read even if the recordset is empty or the current record has been
// deleted. The callers have checked the index.
Variant Dynaset::valueAt(std::size_t index) const {
    if (mode_ != EditMode::None) return buffer_[index];
    if (deleted_) throw engineError(err::RecordDeleted, "Record is deleted.");
    if (!hasCurrent()) throw noCurrentRecord();
    return variantOf(cellAt(static_cast<std::size_t>(current_), index));
}

Variant Dynaset::fieldAt(int index) const {
    checkOpen();
    if (index < 0 || static_cast<std::size_t>(index) >= columns_.size()) throw itemNotFound();
    return valueAt(static_cast<std::size_t>(index));
}

std::vector<std::string> Dynaset::fieldNames() const {
    checkOpen();
    std::vector<std::string> names;
    names.reserve(columns_.size());
    for (const auto& c : columns_) names.push_back(c.name);
    return names;
}

int Dynaset::fieldCount() const {
    checkOpen();
    return static_cast<int>(columns_.size());
}

// Tells the declared type, not the type of the current value: an Undeclared column may hold
// numbers in one row and text in the next.
FieldType Dynaset::fieldType(int index) const {
    checkOpen();
    if (index < 0 || static_cast<std::size_t>(index) >= columns_.size()) throw itemNotFound();
    switch (columns_[static_cast<std::size_t>(index)].kind) {
    case ColumnKind::Date: return FieldType::Date;
    case ColumnKind::Boolean: return FieldType::Boolean;
    case ColumnKind::Integer: return FieldType::Integer;
    case ColumnKind::Long: return FieldType::Long;
    case ColumnKind::Double: return FieldType::Double;
    case ColumnKind::String: return FieldType::Text;
    case ColumnKind::Auto: break;
    }
    return FieldType::Undeclared;
}

// update, edit, addNew and deleteCurrent pass through here, so table_ is known to be filled
// wherever they build a statement.
void Dynaset::checkUpdatable() const {
    checkConnection();
    if (table_.empty()) throw engineError(err::ReadOnly, "Cannot update. Database or object is read-only.");
}

// Copies the current record into buffer_. The stored row is untouched until update, so
// cancelUpdate or a move has nothing to restore.
void Dynaset::edit() {
    checkUpdatable();
    if (!hasCurrent()) throw noCurrentRecord();
    buffer_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) buffer_.push_back(variantOf(cellAt(static_cast<std::size_t>(current_), i)));
    dirty_.assign(columns_.size(), false);
    mode_ = EditMode::Edit;
}

// Needs no current record and does not move the position. Fields start as Null but unmarked in
// dirty_; update leaves them out of the INSERT, so the table's defaults apply.
void Dynaset::addNew() {
    checkUpdatable();
    buffer_.assign(columns_.size(), Variant::null());
    dirty_.assign(columns_.size(), false);
    mode_ = EditMode::Add;
}

void Dynaset::setField(const std::string& name, const Variant& value) {
    checkOpen();
    const int index = columnIndex(name);
    if (index < 0) throw itemNotFound();
    if (mode_ == EditMode::None) throw engineError(err::UpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
    const auto i = static_cast<std::size_t>(index);
    // Without an origin there is no table column to write to; update relies on marked columns
    // having one.
    if (columns_[i].origin.empty()) {
        throw engineError(err::ReadOnly, "Field '" + columns_[i].name + "' is calculated and cannot be updated.");
    }
    // The conversion comes before the mark: if it fails, the pending value and dirty_ stay as they
    // were and the edit goes on.
    try {
        buffer_[i] = convertForKind(columns_[i].kind, value);
    } catch (const automation::Error&) {
        throw engineError(err::ConversionError, "Data type conversion error.");
    }
    dirty_[i] = true;
}

void Dynaset::cancelUpdate() {
    checkOpen();
    mode_ = EditMode::None;
}

// Reads a row back after a write, because the table may hold something other than what was sent:
// defaults, values changed by triggers, or types converted by SQLite. Calculated columns are left
// out, so they keep the value held before, which is Null in a record just added.
void Dynaset::rereadRow(std::size_t row, std::int64_t rowid) {
    std::string select;
    for (const auto& c : columns_) {
        if (c.origin.empty()) continue;
        select += select.empty() ? "SELECT " : ", ";
        select += quoteName(c.origin);
    }
    if (select.empty()) return;
    select += " FROM " + quoteName(table_) + " WHERE rowid = ?1";
    Statement st;
    st.prepare(*conn_, select);
    sqlite3_bind_int64(st.get(), 1, rowid);
    if (!st.step(*conn_)) return;  // the row is gone: keep what was written
    // k counts the selected columns and i all of them; they drift apart after the first calculated
    // column.
    int k = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].origin.empty()) continue;
        store_[i].set(row, readCell(st.get(), k++, columns_[i].kind));
    }
}

// Writes the marked fields, then brings the rows in memory in line with the table. The edit mode
// ends only on the last line: if a statement throws, the pending values remain for another update
// or a cancelUpdate.
void Dynaset::update() {
    checkOpen();
    if (mode_ == EditMode::None) throw engineError(err::UpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
    checkUpdatable();
    Statement st;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (dirty_[i]) changed.push_back(i);
    }
    if (mode_ == EditMode::Edit) {
        // An edit in which no field was set writes nothing and simply ends.
        if (!changed.empty()) {
            std::string sql = "UPDATE " + quoteName(table_) + " SET ";
            for (std::size_t k = 0; k < changed.size(); ++k) {
                if (k) sql += ", ";
                sql += quoteName(columns_[changed[k]].origin) + " = ?" + std::to_string(k + 1);
            }
            sql += " WHERE rowid = ?" + std::to_string(changed.size() + 1);
            st.prepare(*conn_, sql);
            for (std::size_t k = 0; k < changed.size(); ++k) st.bind(static_cast<int>(k + 1), buffer_[changed[k]]);
            // The row id takes the number after the last field. With a and b changed, the text
            // reads SET "a" = ?1, "b" = ?2 WHERE rowid = ?3.
            sqlite3_bind_int64(st.get(), static_cast<int>(changed.size() + 1), rowids_[static_cast<std::size_t>(current_)]);
            st.step(*conn_);
            rereadRow(static_cast<std::size_t>(current_), rowids_[static_cast<std::size_t>(current_)]);
        }
    } else {
        std::string sql = "INSERT INTO " + quoteName(table_);
        // An INSERT with an empty column list is not valid in SQLite; DEFAULT VALUES is its form
        // for a row with no values given.
        if (changed.empty()) {
            sql += " DEFAULT VALUES";
        } else {
            std::string names, values;
            for (std::size_t k = 0; k < changed.size(); ++k) {
                names += (k ? ", " : "") + quoteName(columns_[changed[k]].origin);
                values += (k ? ", ?" : "?") + std::to_string(k + 1);
            }
            sql += " (" + names + ") VALUES (" + values + ")";
        }
        st.prepare(*conn_, sql);
        for (std::size_t k = 0; k < changed.size(); ++k) st.bind(static_cast<int>(k + 1), buffer_[changed[k]]);
        st.step(*conn_);
        // Belongs to the connection and not to the statement, so it is read before another insert
        // can replace it.
        const std::int64_t rowid = sqlite3_last_insert_rowid(conn_->db);
        // The new record joins the end of the set; the current record stays.
        const std::size_t row = rows_;
        // Every column gets a Null first, so that all have the new row before rereadRow sets
        // values in it; set works only on rows that exist.
        for (auto& column : store_) {
            Cell c{};
            c.tag = TNull;
            column.push(c);
        }
        rowids_.push_back(rowid);
        ++rows_;
        rereadRow(row, rowid);
    }
    mode_ = EditMode::None;
}

// Deletes in the table first, so a failing statement leaves the rows in memory as they were.
// current_ keeps its index, which now belongs to the following record; deleted_ records this for
// move, findNext and valueAt until place clears it.
void Dynaset::deleteCurrent() {
    checkUpdatable();
    if (!hasCurrent()) throw noCurrentRecord();
    const auto row = static_cast<std::size_t>(current_);
    Statement st;
    st.prepare(*conn_, "DELETE FROM " + quoteName(table_) + " WHERE rowid = ?1");
    sqlite3_bind_int64(st.get(), 1, rowids_[row]);
    st.step(*conn_);
    for (auto& column : store_) column.erase(row);
    rowids_.erase(rowids_.begin() + static_cast<std::ptrdiff_t>(row));
    --rows_;
    mode_ = EditMode::None;
    deleted_ = true;
}

// An estimate of the row data alone: column descriptions and the edit buffer are not counted.
std::size_t Dynaset::memoryUsed() const {
    std::size_t bytes = text_.capacity() + rowids_.capacity() * sizeof(std::int64_t);
    for (const auto& column : store_) bytes += column.bytes();
    return bytes;
}

}  // namespace qor::database::engine::detail
