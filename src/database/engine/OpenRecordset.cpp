/*
 * Turns statement text into a cached reading (translation plus shape) and opens the kind of
 * recordset that reading allows. readQuery fills the cache on the connection; openRecordset takes
 * such a reading, refuses anything but a select, and chooses between a snapshot, a forward-only
 * pass and a keyset. A crosstab whose headings come from data is translated a second time once
 * those headings are known.
 */
#include "database/engine/EngineError.h"
#include "database/engine/ForwardOnly_p.h"
#include "database/engine/Keyset_p.h"
#include "database/engine/Recordsets_p.h"
#include "database/engine/SelectShape_p.h"
#include "database/engine/Snapshot_p.h"

namespace qor::database::engine::detail {

// The key is the exact text, so the same query with other spacing is read separately. Readings are
// shared pointers: one handed out earlier outlives the emptying of the cache.
std::shared_ptr<const ReadQuery> readQuery(Connection& conn, const std::string& sql) {
    auto& cache = conn.readQueries;
    if (auto it = cache.find(sql); it != cache.end()) return std::static_pointer_cast<const ReadQuery>(it->second);
    auto read = std::make_shared<ReadQuery>();
    read->statement = sql;
    read->translation = jet::translate(sql, *conn.schema);
    read->shape = shapeOf(read->translation);
    // Small: a handful of lookups and selections; the rest is read again.
    if (cache.size() >= 64) cache.clear();
    // Reached only if translating did not throw, so a failing statement is not cached.
    cache.emplace(sql, read);
    return read;
}

namespace {

// A crosstab whose column headings come from the data: its headings query
// first, with the same parameters, then the statement for those headings.
std::string crosstabSql(Connection& conn, const ReadQuery& query,
                        const std::shared_ptr<ParameterValues>& parameters) {
    std::vector<automation::Variant> headings;
    {
        Statement st = conn.prepare(query.translation.crosstabHeadings);
        bindParameters(st, parameters);
        while (st.step()) {
            // Whole and fractional headings both become doubles, so a stored 1 and 1.0 give the
            // same heading value; text and blobs are taken by byte length.
            switch (sqlite3_column_type(st.get(), 0)) {
            case SQLITE_NULL: headings.push_back(automation::Variant::null()); break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: headings.emplace_back(sqlite3_column_double(st.get(), 0)); break;
            default:
                headings.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)),
                                                  static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 0))));
            }
        }
    }
    jet::TranslateOptions options;
    options.crosstabHeadings = &headings;
    return jet::translate(query.statement, *conn.schema, options).sql;
}

}  // namespace

std::shared_ptr<Recordset> openRecordset(const std::shared_ptr<Connection>& conn, const ReadQuery& query,
                                         const std::shared_ptr<ParameterValues>& parameters, RecordsetType type) {
    if (!conn->isOpen()) throw objectClosed();
    const jet::Translation& translation = query.translation;
    if (translation.kind != jet::Translation::Kind::Select) {
        throw engineError(err::InvalidOperation, "Invalid operation: only a query that returns rows opens a recordset.");
    }
    if (!translation.crosstabHeadings.empty()) {
        // A requery reads the rows again under the headings of the open.
        return Snapshot::open(conn, crosstabSql(*conn, query, parameters), parameters);
    }
    if (type == RecordsetType::ForwardOnly) return ForwardOnly::open(conn, translation.sql, parameters);
    if (type != RecordsetType::Snapshot && query.shape.singleTable) {
        // Keyset::open may return null; the snapshot below then serves instead.
        if (auto keyset = Keyset::open(conn, query.shape, parameters)) return keyset;
    }
    return Snapshot::open(conn, translation.sql, parameters);
}

}  // namespace qor::database::engine::detail
