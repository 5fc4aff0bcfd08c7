// Opening a keyset, its requery, and reading its fields.
#include "database/engine/Keyset_p.h"

#include <algorithm>
#include <limits>

#include "automation/Ascii.h"
#include "database/engine/Quoting.h"
#include "database/engine/EngineError.h"

namespace qor::database::engine::detail {

using automation::Variant;

namespace {

constexpr const char* kIdentity = "rowid AS \"qor$rowid\"";

// Every term of the order is one of the table's columns as it is, compared as
// SQLite compares it (a number or a date): an index of the column may serve
// it. A text term sorts by the language's collation, which no index serves.
bool orderOfColumns(const SelectShape& shape) {
    for (const auto& term : shape.orderTerms) {
        bool plain = false;
        for (const auto& c : shape.columns) plain = plain || (!c.column.empty() && term.expression == c.expression);
        if (!plain) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<Keyset> Keyset::open(std::shared_ptr<Connection> conn, const SelectShape& shape,
                                     std::shared_ptr<ParameterValues> parameters) {
    auto rs = std::shared_ptr<Keyset>(new Keyset());
    rs->conn_ = std::move(conn);
    rs->shape_ = shape;
    rs->parameters_ = std::move(parameters);
    rs->parameterCount_ = rs->parameters_ ? static_cast<int>(rs->parameters_->values.size()) : 0;
    rs->values_ = rs->boundValues();
    Connection& connection = *rs->conn_;

    // The statement that fetches values is also the one that says what the
    // columns are; text that does not prepare here is left for the snapshot
    // path to report.
    rs->fetchSql_ = "SELECT " + shape.selectList + ", " + kIdentity + " FROM " + shape.from + " WHERE rowid IN (" +
                    rs->inList(kBatch, rs->parameterCount_ + 1) + ")";
    int rc = SQLITE_OK;
    Statement fetch = connection.tryPrepare(rs->fetchSql_, rc);
    if (!fetch || !sqlite3_stmt_readonly(fetch.get())) return nullptr;
    const int count = sqlite3_column_count(fetch.get()) - 1;
    if (count < 1) return nullptr;
    // The identity must be a table's own rowid: a view's reads as Null, a table
    // without rowid has none.
    const char* table = sqlite3_column_table_name(fetch.get(), count);
    if (!table || sqlite3_table_column_metadata(connection.db, sqlite3_column_database_name(fetch.get(), count), table,
                                                "rowid", nullptr, nullptr, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    rs->shape_.table = table;
    rs->columns_ = columnsOf(fetch.get(), count);
    // A column a subquery of the list reads from another table is calculated here.
    for (auto& c : rs->columns_) {
        if (!c.origin.empty() && !automation::ascii::equalsNoCase(c.table, table)) c.origin.clear(), c.table.clear();
    }
    fetch.release();

    // The translation's terms of order are expressions of the table's columns
    // (a result column's number or alias is written out), so that the
    // identities are read without the list, which SQLite can often take from an index.
    for (std::size_t i = 0; i < rs->columns_.size(); ++i) {
        const Column& c = rs->columns_[i];
        jet::CriterionField field{c.name, {}, jetTypeOf(c.kind)};
        if (shape.columns.size() == rs->columns_.size()) {
            field.expression = shape.columns[i].expression;
            if (field.type == jet::Type::Unknown) field.type = shape.columns[i].type;
        } else if (!c.origin.empty()) {
            field.expression = quoteIdentifier(c.origin);
        } else {
            continue;
        }
        rs->criterionFields_.push_back(std::move(field));
    }
    // Only then: where SQLite sorts, it may read the rows that tie in another
    // order without the list than with it (its plan may take another index).
    const std::string lean = "SELECT rowid FROM " + shape.from + shape.tail();
    if (orderOfColumns(shape) && connection.tryPrepare(lean, rc)) {
        rs->keysetSql_ = lean;
        rs->leanKeyset_ = true;
    } else {
        rs->keysetSql_ = "SELECT " + shape.selectList + ", " + kIdentity + " FROM " + shape.from + shape.tail();
    }
    {
        ReadScope read(connection);
        rs->ids_ = rs->readIds();
        rs->rewind();
        rs->prefetch();
    }
    return rs;
}

std::vector<Variant> Keyset::boundValues() const {
    std::vector<Variant> values;
    if (!parameters_) return values;
    std::size_t missing = 0;
    for (const auto& v : parameters_->values) missing += v ? 0 : 1;
    if (missing) throw tooFewParameters(missing);
    for (const auto& v : parameters_->values) values.push_back(*v);
    return values;
}

void Keyset::bindQuery(Statement& st) const {
    const int count = sqlite3_bind_parameter_count(st.get());
    for (int i = 1; i <= count && i <= parameterCount_; ++i) st.bind(i, values_[static_cast<std::size_t>(i - 1)]);
}

std::string Keyset::inList(std::size_t count, int first) const {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += (i ? ", ?" : "?") + std::to_string(first + static_cast<int>(i));
    return list;
}

PodBuffer<Keyset::Id> Keyset::readIds() const {
    Statement st = conn_->prepare(keysetSql_);
    bindQuery(st);
    const int last = sqlite3_column_count(st.get()) - 1;
    PodBuffer<Id> ids;
    // A requery usually returns about as many as before.
    ids.reserve(ids_.size());
    while (st.step()) {
        if (ids.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw engineError(err::EngineFailure, "The query returns more records than a recordset can hold.");
        }
        ids.push_back(sqlite3_column_int64(st.get(), last));
    }
    // What doubling left over: a recordset may live as long as its window.
    ids.shrinkToFit();
    return ids;
}

void Keyset::prefetch() {
    // As a dynaset reads its first record on opening, so that it stays
    // readable after the file is closed. A failure here shows again, and is
    // reported, when the row is read.
    // A page's worth: a lookup reads one row, and a selection is usually read
    // from somewhere else than its start.
    if (ids_.empty()) return;
    try {
        stamp_ = conn_->changeStamp();
        checked_ = 0;
        fetch(0, std::min<std::int64_t>(static_cast<std::int64_t>(ids_.size()), 8));
    } catch (const automation::Error&) {
    }
}

void Keyset::requery() {
    checkConnection();
    // The new identities are read whole beside the old ones; a failure leaves
    // the rows, their values and the cursor as they were.
    std::vector<Variant> values = boundValues();
    std::swap(values, values_);
    ReadScope read(*conn_);
    PodBuffer<Id> ids;
    try {
        ids = readIds();
    } catch (...) {
        std::swap(values, values_);
        throw;
    }
    ids_ = std::move(ids);
    for (auto& slot : slots_) slot.position = -1;
    lastFetch_ = -1;
    rewind();
    prefetch();
}

void Keyset::close() {
    checkOpen();
    open_ = false;
    ids_.release();
    for (auto& slot : slots_) {
        slot.position = -1;
        slot.text.release();
        std::vector<Cell>().swap(slot.cells);
    }
    mode_ = EditMode::None;
}

void Keyset::checkConnection() const {
    checkOpen();
    if (!conn_->isOpen()) throw objectClosed();
}

void Keyset::moved() {
    // A move abandons a pending change, as a cancelUpdate would, and the row
    // moved to is checked against the file when it is read.
    mode_ = EditMode::None;
    checked_ = -1;
}

std::optional<std::int64_t> Keyset::positionOf(Id id) const {
    const Id* ids = ids_.data();
    for (std::size_t i = 0, n = ids_.size(); i < n; ++i) {
        if (ids[i] == id) return static_cast<std::int64_t>(i);
    }
    return std::nullopt;
}

Variant Keyset::valueAt(std::size_t column) const {
    if (mode_ != EditMode::None) return buffer_[column];
    if (deleted_) throw recordDeleted();
    if (!hasCurrent()) throw noCurrentRecord();
    const Slot& slot = row(current_);
    if (!slot.present) throw recordDeleted();
    return variantOf(slot.cells[column], slot.text.data());
}

Variant Keyset::field(const std::string& name) const {
    checkOpen();
    return valueAt(fieldIndex(columns_, name));
}

Variant Keyset::fieldAt(int index) const {
    checkOpen();
    return valueAt(fieldIndex(columns_, index));
}

std::vector<std::string> Keyset::fieldNames() const {
    checkOpen();
    return namesOf(columns_);
}

int Keyset::fieldCount() const {
    checkOpen();
    return static_cast<int>(columns_.size());
}

FieldType Keyset::fieldType(int index) const {
    checkOpen();
    return fieldTypeOf(columns_[fieldIndex(columns_, index)]);
}

}  // namespace qor::database::engine::detail
