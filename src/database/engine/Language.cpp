/*
 * Supplies the query-language side of a connection: a schema that answers table and stored-query
 * lookups from the SQLite file, and the set-up that has to run before statements are translated on
 * it. prepareLanguage registers the functions and creates conn.schema; schemaChanged later drops
 * what was derived from that schema.
 */
#include "database/engine/Language_p.h"

#include "automation/Ascii.h"
#include "database/engine/Sqlite_p.h"
#include "database/engine/jet/Functions.h"
#include "database/engine/jet/Text.h"

namespace qor::database::engine::detail {

const jet::TableInfo* FileSchema::table(std::string_view name) const {
    static const jet::TableInfo kCatalogue{
        "sqlite_master", {{"type", "TEXT"}, {"name", "TEXT"}, {"tbl_name", "TEXT"}, {"rootpage", "INTEGER"}, {"sql", "TEXT"}}};
    // Answered before the base class is asked; kCatalogue is static, so the returned pointer stays
    // valid after the call.
    if (automation::ascii::equalsNoCase(name, "sqlite_master")) return &kCatalogue;
    return ConnectionSchema::table(name);
}

std::optional<std::string> FileSchema::storedQuery(std::string_view name) const {
    sqlite3_stmt* st = nullptr;
    std::optional<std::string> sql;
    const std::string text = std::string("SELECT sql FROM ") + kQueryTable + " WHERE name = ?1 COLLATE NOCASE";
    // A file without stored queries has no such table: the statement does not prepare.
    if (sqlite3_prepare_v2(db_, text.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        // The length is passed because a string_view need not end in a zero byte.
        sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = sqlite3_column_text(st, 0);
            sql = std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
    }
    // Also reached when preparing failed: st is then null, and finalizing null does nothing.
    sqlite3_finalize(st);
    return sql;
}

void prepareLanguage(Connection& conn, std::shared_ptr<const jet::Context> context) {
    if (!context) {
        // One for every open without a context of its caller's: the collator is made once.
        static const std::shared_ptr<const jet::Context> kDefault = [] {
            auto c = std::make_shared<jet::Context>();
            c->collator = std::make_shared<const jet::TextCollator>(c->formats.name);
            return c;
        }();
        context = kDefault;
    }
    jet::registerFunctions(conn.db, std::move(context));
    conn.schema = std::make_unique<FileSchema>(conn.db);
}

void schemaChanged(Connection& conn) {
    // Cached readings hold translations made against the old schema.
    conn.readQueries.clear();
    if (conn.schema) conn.schema->forget();
}

}  // namespace qor::database::engine::detail
