#include "database/engine/Snapshot_p.h"

#include <limits>

#include "database/engine/Criteria.h"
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

class Snapshot::RowView final : public criteria::Row {
public:
    explicit RowView(const Rows& rows) : rows_(rows) {}
    void at(std::size_t row) { first_ = row * rows_.columns.size(); }
    criteria::Value value(int column) const override {
        return criteriaValueOf(rows_.cells[first_ + static_cast<std::size_t>(column)], rows_.text.data());
    }

private:
    const Rows& rows_;
    std::size_t first_ = 0;
};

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

void Snapshot::find(const std::string& criterion, std::int64_t from, Direction direction, bool) {
    const auto compiled =
        criteria::Criterion::parse(criterion, [this](std::string_view n) { return columnIndex(rows_.columns, n); });
    RowView view(rows_);
    const auto n = static_cast<std::int64_t>(rows_.count);
    for (std::int64_t row = from; row >= 0 && row < n; row += static_cast<int>(direction)) {
        view.at(static_cast<std::size_t>(row));
        if (compiled.matches(view)) {
            found(row);
            return;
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
