#include "database/engine/Snapshot_p.h"

#include <limits>

#include "database/engine/jet/Translator.h"
#include "database/engine/EngineError.h"

namespace qor::database::engine::detail {

using automation::Variant;

void bindParameters(Statement& st, const std::shared_ptr<ParameterValues>& parameters) {
    const int count = sqlite3_bind_parameter_count(st.get());
    const std::size_t declared = parameters ? parameters->values.size() : 0;
    std::size_t missing = 0;
    for (std::size_t k = 0; k < declared; ++k) missing += parameters->values[k] ? 0 : 1;
    if (missing) throw tooFewParameters(missing);
    for (int i = 1; i <= count && static_cast<std::size_t>(i) <= declared; ++i) {
        st.bind(i, *parameters->values[static_cast<std::size_t>(i - 1)]);
    }
}

void checkReturnsRows(const Statement& st) {
    if (!sqlite3_stmt_readonly(st.get()) || sqlite3_column_count(st.get()) == 0) {
        throw engineError(err::InvalidOperation, "Invalid operation: only a query that returns rows opens a recordset.");
    }
}

std::shared_ptr<Snapshot> Snapshot::open(std::shared_ptr<Connection> conn, std::string sql,
                                         std::shared_ptr<ParameterValues> parameters) {
    auto rs = std::shared_ptr<Snapshot>(new Snapshot());
    rs->conn_ = std::move(conn);
    rs->sql_ = std::move(sql);
    rs->parameters_ = std::move(parameters);
    rs->rows_ = rs->read();
    rs->rewind();
    return rs;
}

Snapshot::Rows Snapshot::read() const {
    Statement st = conn_->prepare(sql_);
    checkReturnsRows(st);
    bindParameters(st, parameters_);
    Rows rows;
    const int count = sqlite3_column_count(st.get());
    rows.columns = columnsOf(st.get(), count);
    // A requery usually returns about as much as before.
    rows.cells.reserve(rows_.cells.size());
    while (st.step()) {
        if (rows.count >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw engineError(err::EngineFailure, "The query returns more records than a recordset can hold.");
        }
        for (int c = 0; c < count; ++c) {
            rows.cells.push_back(readCell(st.get(), c, rows.columns[static_cast<std::size_t>(c)].kind, rows.text));
        }
        ++rows.count;
    }
    // What doubling left over: a recordset may live as long as its window.
    rows.cells.shrinkToFit();
    rows.text.shrinkToFit();
    return rows;
}

void Snapshot::requery() {
    checkOpen();
    if (!conn_->isOpen()) throw objectClosed();
    // Read whole before anything changes: a failure leaves the rows and the cursor as they were.
    Rows fresh = read();
    rows_ = std::move(fresh);
    rewind();
}

void Snapshot::close() {
    checkOpen();
    open_ = false;
    rows_ = Rows{};
}

namespace {

// A held value compares as the column it was read from would: SQLite gives a
// column's affinity to what it is compared with (a text '5' against a LONG
// column is the number 5), and a CAST to the declared type's affinity is the
// one expression that carries it. The values already have that type.
std::string withAffinity(ColumnKind kind, const std::string& parameter) {
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Long: return "CAST(" + parameter + " AS INTEGER)";
    case ColumnKind::Double: return "CAST(" + parameter + " AS REAL)";
    case ColumnKind::Date:
    case ColumnKind::Boolean: return "CAST(" + parameter + " AS NUMERIC)";
    case ColumnKind::String: return "CAST(" + parameter + " AS TEXT)";
    case ColumnKind::Auto: break;
    }
    return parameter;
}

}  // namespace

// The criterion is evaluated by SQLite on the rows held here: translated with
// each field standing for a parameter, it runs as one statement, bound to one
// row after another, from the cursor on.
void Snapshot::find(const std::string& criterion, std::int64_t from, Direction direction, bool) {
    std::vector<jet::CriterionField> fields;
    const std::size_t width = rows_.columns.size();
    for (std::size_t c = 0; c < width; ++c) {
        const ColumnKind kind = rows_.columns[c].kind;
        fields.push_back({rows_.columns[c].name, withAffinity(kind, "?" + std::to_string(c + 1)), jetTypeOf(kind)});
    }
    const bool open = conn_->isOpen();
    const std::string condition =
        "SELECT (" + jet::translateCriterion(criterion, fields, open ? conn_->schema.get() : nullptr) + ") <> 0";
    const auto n = static_cast<std::int64_t>(rows_.count);
    if (from >= 0 && from < n) {
        if (!open) throw objectClosed();
        Statement st = conn_->prepare(condition);
        for (std::int64_t row = from; row >= 0 && row < n; row += static_cast<int>(direction)) {
            const std::size_t first = static_cast<std::size_t>(row) * width;
            for (std::size_t c = 0; c < width; ++c) {
                bindCell(st.get(), static_cast<int>(c) + 1, rows_.cells[first + c], rows_.text.data());
            }
            const bool met = st.step() && sqlite3_column_type(st.get(), 0) != SQLITE_NULL && sqlite3_column_int(st.get(), 0);
            st.reset();
            if (met) {
                found(row);
                return;
            }
        }
    }
    noMatch_ = true;
}

Variant Snapshot::valueAt(std::size_t column) const {
    if (deleted_) throw recordDeleted();
    if (!hasCurrent()) throw noCurrentRecord();
    const std::size_t index = static_cast<std::size_t>(current_) * rows_.columns.size() + column;
    return variantOf(rows_.cells[index], rows_.text.data());
}

Variant Snapshot::field(const std::string& name) const {
    checkOpen();
    return valueAt(fieldIndex(rows_.columns, name));
}

Variant Snapshot::fieldAt(int index) const {
    checkOpen();
    return valueAt(fieldIndex(rows_.columns, index));
}

std::vector<std::string> Snapshot::fieldNames() const {
    checkOpen();
    return namesOf(rows_.columns);
}

int Snapshot::fieldCount() const {
    checkOpen();
    return static_cast<int>(rows_.columns.size());
}

FieldType Snapshot::fieldType(int index) const {
    checkOpen();
    return fieldTypeOf(rows_.columns[fieldIndex(rows_.columns, index)]);
}

void Snapshot::readOnly() const {
    checkOpen();
    throw engineError(err::ReadOnly);
}

}  // namespace qor::database::engine::detail
