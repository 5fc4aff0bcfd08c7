// Changes through a keyset: edit, addNew, update, delete, on its one table,
// by row identity.
#include "database/engine/Quoting.h"
#include "database/engine/EngineError.h"
#include "database/engine/Keyset_p.h"

namespace qor::database::engine::detail {

using automation::Variant;

namespace {

automation::Error withoutEdit() { return engineError(err::UpdateWithoutEdit); }

}  // namespace

void Keyset::checkUpdatable() const { checkConnection(); }

// Copies the current row into buffer_, which valueAt() reads instead of the cache while a mode is
// set. mode_ is set last, so a row that is gone throws before any new edit begins.
void Keyset::edit() {
    checkUpdatable();
    if (!hasCurrent()) throw noCurrentRecord();
    // The values as they are now, not as they were fetched.
    checked_ = -1;
    const Slot& slot = row(current_);
    if (!slot.present) throw recordDeleted();
    buffer_.clear();
    // Copied out because a cache slot is shared by every position with the same remainder modulo
    // kSlots and may be refilled.
    for (const Cell& cell : slot.cells) buffer_.push_back(variantOf(cell, slot.text.data()));
    dirty_.assign(columns_.size(), false);
    mode_ = EditMode::Edit;
}

// Needs no current record, so it works on an empty set. Fields start as Null, but update() names
// only those that were set, leaving the rest to the table's defaults.
void Keyset::addNew() {
    checkUpdatable();
    buffer_.assign(columns_.size(), Variant::null());
    dirty_.assign(columns_.size(), false);
    mode_ = EditMode::Add;
}

void Keyset::setField(const std::string& name, const Variant& value) {
    checkOpen();
    const int index = columnIndex(columns_, name);
    if (index < 0) throw itemNotFound();
    if (mode_ == EditMode::None) throw withoutEdit();
    const auto i = static_cast<std::size_t>(index);
    // open() also clears the origin of a column read from another table, so those are refused here
    // too.
    if (columns_[i].origin.empty()) {
        throw engineError(err::ReadOnly, "Field '" + columns_[i].name + "' is calculated and cannot be updated.");
    }
    try {
        // A failed conversion throws before the assignment, so the field keeps its earlier value
        // and dirty mark.
        buffer_[i] = convertForKind(columns_[i].kind, value);
    } catch (const automation::Error&) {
        throw engineError(err::ConversionError);
    }
    dirty_[i] = true;
}

void Keyset::cancelUpdate() {
    checkOpen();
    mode_ = EditMode::None;
}

void Keyset::update() {
    checkOpen();
    if (mode_ == EditMode::None) throw withoutEdit();
    checkUpdatable();
    // The place in this list gives the parameter number: with columns 0 and 2 set, they bind as ?1
    // and ?2, and an edit's rowid as ?3.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (dirty_[i]) changed.push_back(i);
    }
    const std::string table = quoteIdentifier(shape_.table);
    if (mode_ == EditMode::Edit) {
        // With no field set, nothing is written, and a row deleted meanwhile goes unnoticed here.
        if (!changed.empty()) {
            std::string sql = "UPDATE " + table + " SET ";
            for (std::size_t k = 0; k < changed.size(); ++k) {
                if (k) sql += ", ";
                sql += quoteIdentifier(columns_[changed[k]].origin) + " = ?" + std::to_string(k + 1);
            }
            sql += " WHERE rowid = ?" + std::to_string(changed.size() + 1);
            Statement st = conn_->prepare(sql);
            for (std::size_t k = 0; k < changed.size(); ++k) st.bind(static_cast<int>(k + 1), buffer_[changed[k]]);
            st.bindInt64(static_cast<int>(changed.size() + 1), ids_[static_cast<std::size_t>(current_)]);
            // SQLite counts a matched row even when its values stay the same, so zero means that
            // no row has this rowid.
            st.step();
            // Another process deleted the row since it was read.
            if (sqlite3_changes(conn_->db) == 0) throw recordDeleted();
        }
    } else {
        std::string sql = "INSERT INTO " + table;
        if (changed.empty()) {
            sql += " DEFAULT VALUES";
        } else {
            std::string names, values;
            for (std::size_t k = 0; k < changed.size(); ++k) {
                names += (k ? ", " : "") + quoteIdentifier(columns_[changed[k]].origin);
                values += (k ? ", ?" : "?") + std::to_string(k + 1);
            }
            sql += " (" + names + ") VALUES (" + values + ")";
        }
        Statement st = conn_->prepare(sql);
        for (std::size_t k = 0; k < changed.size(); ++k) st.bind(static_cast<int>(k + 1), buffer_[changed[k]]);
        st.step();
        // The new record joins the end of the set; the current record stays.
        ids_.push_back(sqlite3_last_insert_rowid(conn_->db));
    }
    // Reached only on success: after an exception the mode and the buffered values remain, and
    // update() can be called again.
    mode_ = EditMode::None;
    checked_ = -1;
}

void Keyset::deleteCurrent() {
    checkUpdatable();
    if (!hasCurrent()) throw noCurrentRecord();
    const auto row = static_cast<std::size_t>(current_);
    {
        Statement st = conn_->prepare("DELETE FROM " + quoteIdentifier(shape_.table) + " WHERE rowid = ?1");
        st.bindInt64(1, ids_[row]);
        st.step();
        if (sqlite3_changes(conn_->db) == 0) throw recordDeleted();
    }
    // Later rows move down one position. Their cached slots need no clearing, since holds() also
    // compares the identity.
    ids_.erase(row);
    mode_ = EditMode::None;
    checked_ = -1;
    // With rowids 10, 20, 30 and current_ at 1, current_ now indexes 30; this flag makes valueAt()
    // report a deleted record instead of showing that row.
    deleted_ = true;
}

}  // namespace qor::database::engine::detail
