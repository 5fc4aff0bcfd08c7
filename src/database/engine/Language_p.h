#pragma once
// Private to the engine: the query language on a connection. Every connection
// the engine opens has the language's functions and text collation registered
// with the context its open options carry, and a schema through which the
// translator sees the file's tables and stored queries.
#include <memory>
#include <string>

#include "database/engine/jet/Schema.h"

namespace qor::database::engine::jet {
struct Context;
}

namespace qor::database::engine::detail {

class Connection;

// The table that keeps stored queries inside the file; not one of the user's tables.
inline constexpr const char* kQueryTable = "qor_stored_queries";

// The tables of the file and its stored queries (which a statement may name as a table).
class FileSchema final : public jet::ConnectionSchema {
public:
    explicit FileSchema(sqlite3* db) : ConnectionSchema(db), db_(db) {}
    // The file's own catalogue (sqlite_master) is readable as a table too.
    const jet::TableInfo* table(std::string_view name) const override;
    std::optional<std::string> storedQuery(std::string_view name) const override;

private:
    sqlite3* db_;
};

// Registers the functions and the collation on conn (open) and gives it its schema.
void prepareLanguage(Connection& conn, std::shared_ptr<const jet::Context> context);
// After a statement that may have changed the tables or the stored queries:
// their columns and every query's reading are read again.
void schemaChanged(Connection& conn);

}  // namespace qor::database::engine::detail
