/*
 * Answers what tables and columns exist, from a live SQLite connection or from a fixed list. The
 * connection's answers are read once and kept under the upper-case name until forget(). Both
 * lookups give a pointer the schema still owns, or null for an unknown name.
 */
#include "database/engine/jet/Schema.h"


#include "automation/Ascii.h"
#include "database/engine/SqliteApi_p.h"
#include "database/engine/jet/Types.h"

namespace qor::database::engine::jet {

namespace ascii = automation::ascii;

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = ascii::toUpper(c);
    return out;
}

// An SQL NULL becomes empty text. The bytes are copied because SQLite's buffer ends with the next
// step or finalize.
std::string column(sqlite3_stmt* st, int i) {
    const auto* p = sqlite3_column_text(st, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
             : std::string();
}

}  // namespace

// An unknown name is not remembered, so a table created later is found without forget().
const TableInfo* ConnectionSchema::table(std::string_view name) const {
    const std::string key = upper(name);
    if (auto it = tables_.find(key); it != tables_.end()) return it->second.get();
    // The real name first, so that PRAGMA reads the table's own spelling.
    sqlite3_stmt* st = nullptr;
    std::string real;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) real = column(st, 0);
    }
    sqlite3_finalize(st);
    if (real.empty()) return nullptr;
    auto info = std::make_unique<TableInfo>();
    info->name = real;
    std::string pragma = "PRAGMA table_info(\"";
    for (char c : real) {
        if (c == '"') pragma += '"';
        pragma += c;
    }
    pragma += "\")";
    if (sqlite3_prepare_v2(db_, pragma.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) info->columns.push_back(ColumnInfo{column(st, 1), column(st, 2)});
    }
    sqlite3_finalize(st);
    // The map holds pointers, so a TableInfo keeps its address when the map grows; forget() ends
    // it.
    return (tables_[key] = std::move(info)).get();
}

// The first match wins. The pointer leads into the vector, so a later add() can leave it dangling.
const TableInfo* ListSchema::table(std::string_view name) const {
    for (const auto& t : tables_) {
        if (automation::ascii::equalsNoCase(t.name, name)) return &t;
    }
    return nullptr;
}

std::optional<std::string> ListSchema::storedQuery(std::string_view name) const {
    for (const auto& [n, sql] : queries_) {
        if (automation::ascii::equalsNoCase(n, name)) return sql;
    }
    return std::nullopt;
}

}  // namespace qor::database::engine::jet
