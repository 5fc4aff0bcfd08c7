#pragma once
// What the translator needs to know of a database: its tables and their
// columns with declared types, looked up without regard to letter case, and
// the text of its stored queries, which a statement may name as a table.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace qor::database::engine::jet {

struct ColumnInfo {
    std::string name;
    std::string declaredType;  // as created: "DATETIME", "TEXT(50)", "YESNO"
};

struct TableInfo {
    std::string name;  // as the database spells it
    std::vector<ColumnInfo> columns;
};

class Schema {
public:
    virtual ~Schema() = default;
    virtual const TableInfo* table(std::string_view name) const = 0;
    // The statement of a stored query of that name, as written.
    virtual std::optional<std::string> storedQuery(std::string_view name) const {
        (void)name;
        return std::nullopt;
    }
};

// The tables of an SQLite connection, read when first asked for. Call
// forget() after the tables change.
class ConnectionSchema : public Schema {
public:
    explicit ConnectionSchema(sqlite3* db) : db_(db) {}
    const TableInfo* table(std::string_view name) const override;
    void forget() { tables_.clear(); }

private:
    sqlite3* db_;
    mutable std::unordered_map<std::string, std::unique_ptr<TableInfo>> tables_;  // by upper-case name
};

// A fixed set of tables, for tests and for callers that know them.
class ListSchema : public Schema {
public:
    ListSchema() = default;
    explicit ListSchema(std::vector<TableInfo> tables) : tables_(std::move(tables)) {}
    void add(TableInfo table) { tables_.push_back(std::move(table)); }
    void addQuery(std::string name, std::string sql) { queries_.emplace_back(std::move(name), std::move(sql)); }
    const TableInfo* table(std::string_view name) const override;
    std::optional<std::string> storedQuery(std::string_view name) const override;

private:
    std::vector<TableInfo> tables_;
    std::vector<std::pair<std::string, std::string>> queries_;
};

}  // namespace qor::database::engine::jet
