/*
 * Runs a query and hands out its rows straight from the live statement, keeping no copy of earlier
 * ones. Opening already takes the first step, so the cursor starts on the first row, or at the end
 * if there is none. Moves then step the same statement, and onRow_ tells whether it has a row that
 * may be read.
 */
#include "database/engine/ForwardOnly_p.h"

#include <limits>

#include "database/engine/EngineError.h"
#include "database/engine/Snapshot_p.h"

namespace qor::database::engine::detail {

using automation::Variant;

std::shared_ptr<ForwardOnly> ForwardOnly::open(std::shared_ptr<Connection> conn, std::string sql,
                                               std::shared_ptr<ParameterValues> parameters) {
    auto rs = std::shared_ptr<ForwardOnly>(new ForwardOnly());
    rs->conn_ = std::move(conn);
    rs->sql_ = std::move(sql);
    rs->parameters_ = std::move(parameters);
    rs->start();
    return rs;
}

void ForwardOnly::start() {
    Statement st = conn_->prepare(sql_);
    checkReturnsRows(st);
    bindParameters(st, parameters_);
    columns_ = columnsOf(st.get(), sqlite3_column_count(st.get()));
    // The columns are taken before this move, which empties st. They stay in columns_, so names
    // and types can still be asked for at the end, when the statement has gone back.
    statement_ = std::move(st);
    read_ = 0;
    onRow_ = false;
    step();
}

void ForwardOnly::step() {
    if (statement_.step()) {
        onRow_ = true;
        // The count stops at the largest 32-bit value instead of overflowing, while the cursor
        // goes on.
        if (read_ < std::numeric_limits<std::int32_t>::max()) ++read_;
    } else {
        // At the end: the statement goes back, and with it the read lock.
        onRow_ = false;
        statement_.release();
    }
}

void ForwardOnly::checkOpen() const {
    if (!open_) throw objectClosed();
}

// Returns int only so that the one-line overrides returning a number or a bool can return its
// call. A closed recordset is reported as closed first.
int ForwardOnly::unsupported() const {
    checkOpen();
    throw notSupported();
}

void ForwardOnly::readOnly() const {
    checkOpen();
    throw engineError(err::ReadOnly);
}

std::int32_t ForwardOnly::recordCount() const {
    checkOpen();
    return read_;
}

bool ForwardOnly::bof() const {
    checkOpen();
    // The first row is read on opening, so this is true only when the query gave no rows.
    return read_ == 0;
}

bool ForwardOnly::eof() const {
    checkOpen();
    return !onRow_;
}

void ForwardOnly::move(std::int32_t rows) {
    checkOpen();
    if (rows < 0) throw notSupported();
    if (!onRow_) throw noCurrentRecord();
    if (!conn_->isOpen()) throw objectClosed();
    // Stops at the end without error: on row 1 of 3, move(5) reads rows 2 and 3, then finds the
    // end. A further move, even move(0), throws noCurrentRecord.
    for (std::int32_t i = 0; i < rows && onRow_; ++i) {
        try {
            step();
        } catch (...) {
            // A failed step leaves no current record, so valueAt cannot read from the released
            // statement.
            onRow_ = false;
            statement_.release();
            throw;
        }
    }
}

void ForwardOnly::requery() {
    checkOpen();
    if (!conn_->isOpen()) throw objectClosed();
    statement_.release();
    start();
}

void ForwardOnly::close() {
    checkOpen();
    open_ = false;
    onRow_ = false;
    statement_.release();
}

Variant ForwardOnly::valueAt(std::size_t column) const {
    if (!onRow_) throw noCurrentRecord();
    // Must outlive the cell, since variantOf still reads from this buffer.
    PodBuffer<char> text;
    const Cell cell = readCell(statement_.get(), static_cast<int>(column), columns_[column].kind, text);
    return variantOf(cell, text.data());
}

Variant ForwardOnly::field(const std::string& name) const {
    checkOpen();
    return valueAt(fieldIndex(columns_, name));
}

Variant ForwardOnly::fieldAt(int index) const {
    checkOpen();
    return valueAt(fieldIndex(columns_, index));
}

std::vector<std::string> ForwardOnly::fieldNames() const {
    checkOpen();
    return namesOf(columns_);
}

int ForwardOnly::fieldCount() const {
    checkOpen();
    return static_cast<int>(columns_.size());
}

FieldType ForwardOnly::fieldType(int index) const {
    checkOpen();
    return fieldTypeOf(columns_[fieldIndex(columns_, index)]);
}

}  // namespace qor::database::engine::detail
