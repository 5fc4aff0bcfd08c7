/*
 * Moves values between SQLite statements, compact cells and the Variants callers see. A column's
 * declared type is first reduced to a kind; reading a row then combines that kind with the storage
 * class SQLite reports, because SQLite lets a value differ from its column's declaration. Text
 * goes into one shared buffer and a cell keeps just an offset and a length, so a cell holding text
 * is meaningful only together with the buffer it was read into. The remaining functions describe
 * columns and find them by name or position.
 */
#include "database/engine/Values_p.h"

#include <limits>

#include "automation/Ascii.h"
#include "database/engine/EngineError.h"

namespace qor::database::engine::detail {

using automation::Variant;

namespace {

// Matches anywhere in the string, so CHAR is found inside VARCHAR and NVARCHAR too.
bool hasWord(const std::string& declared, const char* word) { return declared.find(word) != std::string::npos; }

}  // namespace

// Expects the text SQLite reports for a column, which is null for an expression such as a sum;
// that gives Auto, as does a type not listed here. Case and anything from the first parenthesis on
// are ignored: "Decimal (10,2)" becomes "DECIMAL ", loses its trailing space and yields Double.
ColumnKind kindOfDeclaredType(const char* declared) {
    if (!declared) return ColumnKind::Auto;
    std::string d = automation::ascii::upper(declared);
    if (const auto paren = d.find('('); paren != std::string::npos) d.resize(paren);
    while (!d.empty() && d.back() == ' ') d.pop_back();
    if (d.empty()) return ColumnKind::Auto;
    if (d == "DATETIME" || d == "DATE" || d == "TIME" || d == "TIMESTAMP") return ColumnKind::Date;
    if (d == "YESNO" || d == "BIT" || d == "BOOLEAN" || d == "BOOL" || d == "LOGICAL") return ColumnKind::Boolean;
    if (d == "SHORT" || d == "SMALLINT" || d == "INTEGER2" || d == "BYTE" || d == "TINYINT") return ColumnKind::Integer;
    if (d == "LONG" || d == "INTEGER" || d == "INT" || d == "COUNTER" || d == "AUTOINCREMENT" || d == "INTEGER4" ||
        d == "BIGINT")
        return ColumnKind::Long;
    // The exact comparisons come before the substring ones, and DOUBLE is searched for so that
    // "DOUBLE PRECISION" matches as well.
    if (hasWord(d, "DOUBLE") || d == "REAL" || d == "FLOAT" || d == "SINGLE" || d == "NUMERIC" || d == "DECIMAL" ||
        d == "CURRENCY" || d == "MONEY")
        return ColumnKind::Double;
    if (hasWord(d, "TEXT") || hasWord(d, "CHAR") || d == "MEMO" || d == "STRING" || d == "CLOB") return ColumnKind::String;
    return ColumnKind::Auto;
}

Variant convertForKind(ColumnKind kind, const Variant& value) {
    // Empty and Null both become Null before the switch, so no conversion below sees a missing
    // value.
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

// Appends to text and never clears it, so the cells of many rows can share one buffer. Offsets are
// stored instead of pointers because the buffer may move as it grows. The index counts from 0, as
// SQLite's column functions do.
Cell readCell(sqlite3_stmt* st, int index, ColumnKind kind, PodBuffer<char>& text) {
    Cell cell{};
    auto asText = [&] {
        // The text is fetched before its size: this call may convert the value to UTF-8, and the
        // byte count must be that of the converted form.
        const auto* p = sqlite3_column_text(st, index);
        const int n = sqlite3_column_bytes(st, index);
        // A null pointer for a value that is not Null means SQLite ran out of memory during the
        // conversion; without this check it would pass for an empty string.
        if (!p && sqlite3_column_type(st, index) != SQLITE_NULL) throw std::bad_alloc();
        cell.tag = Cell::Text;
        cell.offset = text.size();
        cell.length = static_cast<std::uint32_t>(n);
        if (n > 0) text.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    };
    auto asInteger = [&](std::int64_t v) {
        // Integers beyond 32 bits are carried as Double: 3000000000 becomes 3000000000.0, while
        // 2000000000 stays Int32.
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            cell.tag = Cell::Int32;
            cell.integer = v;
        } else {
            cell.tag = Cell::Double;
            cell.real = static_cast<double>(v);
        }
    };
    // Taken before any column is read as text or number, since SQLite leaves the reported type
    // undefined after a conversion.
    const int type = sqlite3_column_type(st, index);
    if (type == SQLITE_NULL) {
        cell.tag = Cell::Null;
        return cell;
    }
    const bool numeric = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    switch (kind) {
    case ColumnKind::String:
        // Text as text whatever is stored: a MEMO "007" keeps its zeros.
        asText();
        return cell;
    case ColumnKind::Date:
        // A value stored as text in a date column leaves the switch and is kept as text by the
        // fallback at the end.
        if (!numeric) break;
        cell.tag = Cell::Date;
        cell.real = sqlite3_column_double(st, index);
        return cell;
    case ColumnKind::Boolean:
        if (!numeric) break;
        cell.tag = Cell::Bool;
        // Compared as a double so that a stored 0.5 counts as true; converted to an integer first
        // it would be 0.
        cell.integer = sqlite3_column_double(st, index) != 0.0 ? 1 : 0;
        return cell;
    case ColumnKind::Integer:
        if (type == SQLITE_INTEGER) {
            const std::int64_t v = sqlite3_column_int64(st, index);
            // A value too large for the declared type is widened, not cut: 40000 in a SHORT column
            // becomes Int32.
            if (v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max()) {
                cell.tag = Cell::Int16;
                cell.integer = v;
            } else {
                asInteger(v);
            }
            return cell;
        }
        // A fraction such as 2.5 in an integer column is not rounded; the fallback below reads it
        // as Double.
        break;
    case ColumnKind::Long:
        if (type == SQLITE_INTEGER) {
            asInteger(sqlite3_column_int64(st, index));
            return cell;
        }
        break;
    case ColumnKind::Double:
        if (!numeric) break;
        cell.tag = Cell::Double;
        cell.real = sqlite3_column_double(st, index);
        return cell;
    case ColumnKind::Auto:
        break;
    }
    // By what is stored: a number where text was declared stays a number, and so on.
    if (type == SQLITE_INTEGER) {
        asInteger(sqlite3_column_int64(st, index));
    } else if (type == SQLITE_FLOAT) {
        cell.tag = Cell::Double;
        cell.real = sqlite3_column_double(st, index);
    } else {
        asText();
    }
    return cell;
}

// Here text must be the start of the buffer the cell was read into; it is used for Text cells
// alone.
Variant variantOf(const Cell& c, const char* text) {
    switch (c.tag) {
    case Cell::Null:
        return Variant::null();
    case Cell::Bool:
        return Variant(c.integer != 0);
    case Cell::Int16:
        return Variant(static_cast<std::int16_t>(c.integer));
    case Cell::Int32:
        return Variant(static_cast<std::int32_t>(c.integer));
    case Cell::Double:
        return Variant(c.real);
    case Cell::Date:
        return Variant(automation::Date(c.real));
    case Cell::Text:
        break;
    }
    // Built from pointer and length, so zero bytes inside the text survive and the string no
    // longer depends on the buffer.
    return Variant(std::string(text + c.offset, c.length));
}

// The index counts from 1, unlike the one readCell takes. Text is bound without a copy, so the
// buffer must neither move nor be freed while the statement may still use the binding.
void bindCell(sqlite3_stmt* st, int index, const Cell& c, const char* text) {
    switch (c.tag) {
    case Cell::Null: sqlite3_bind_null(st, index); break;
    // True is written as -1, as Statement::bind does, although the cell holds 1.
    case Cell::Bool: sqlite3_bind_int(st, index, c.integer ? -1 : 0); break;
    case Cell::Int16:
    case Cell::Int32: sqlite3_bind_int64(st, index, c.integer); break;
    case Cell::Double:
    case Cell::Date: sqlite3_bind_double(st, index, c.real); break;
    case Cell::Text:
        // An empty text may have no buffer at all, and a null pointer would bind Null.
        sqlite3_bind_text(st, index, c.length ? text + c.offset : "", static_cast<int>(c.length), SQLITE_STATIC);
        break;
    }
}

// Both integer widths map to one type here, and Auto is reported as Unknown.
jet::Type jetTypeOf(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Date: return jet::Type::Date;
    case ColumnKind::Boolean: return jet::Type::Boolean;
    case ColumnKind::Integer:
    case ColumnKind::Long: return jet::Type::Integer;
    case ColumnKind::Double: return jet::Type::Double;
    case ColumnKind::String: return jet::Type::Text;
    case ColumnKind::Auto: break;
    }
    return jet::Type::Unknown;
}

std::vector<Column> columnsOf(sqlite3_stmt* st, int count) {
    std::vector<Column> columns(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        Column& col = columns[static_cast<std::size_t>(c)];
        const char* name = sqlite3_column_name(st, c);
        col.name = name ? name : "";
        col.kind = kindOfDeclaredType(sqlite3_column_decltype(st, c));
        const char* table = sqlite3_column_table_name(st, c);
        const char* origin = sqlite3_column_origin_name(st, c);
        // Both names are null for a computed column; table and origin are set together or not at
        // all.
        if (table && origin) {
            col.table = table;
            col.origin = origin;
        }
    }
    return columns;
}

// Ignores ASCII case and returns the first match, so when a join yields two columns called ID, the
// name reaches the left one. Returns -1 if there is none.
int columnIndex(const std::vector<Column>& columns, std::string_view name) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (automation::ascii::equalsNoCase(columns[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

std::size_t fieldIndex(const std::vector<Column>& columns, std::string_view name) {
    const int index = columnIndex(columns, name);
    if (index < 0) throw itemNotFound();
    return static_cast<std::size_t>(index);
}

std::size_t fieldIndex(const std::vector<Column>& columns, int index) {
    // The negative test must come first: cast to size_t, -1 would be a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= columns.size()) throw itemNotFound();
    return static_cast<std::size_t>(index);
}

std::vector<std::string> namesOf(const std::vector<Column>& columns) {
    std::vector<std::string> names;
    names.reserve(columns.size());
    for (const auto& c : columns) names.push_back(c.name);
    return names;
}

// Depends on the declaration alone, so a single value in the column can still be of another type.
FieldType fieldTypeOf(const Column& column) {
    switch (column.kind) {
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

}  // namespace qor::database::engine::detail
