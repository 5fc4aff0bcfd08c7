#include "database/engine/EngineError.h"
#include "database/engine/ForwardOnly_p.h"
#include "database/engine/Keyset_p.h"
#include "database/engine/Recordsets_p.h"
#include "database/engine/SelectShape_p.h"
#include "database/engine/Snapshot_p.h"

namespace qor::database::engine::detail {

std::shared_ptr<const ReadQuery> readQuery(Connection& conn, const std::string& sql) {
    auto& cache = conn.readQueries;
    if (auto it = cache.find(sql); it != cache.end()) return std::static_pointer_cast<const ReadQuery>(it->second);
    auto read = std::make_shared<ReadQuery>();
    read->translation = dialect::translate(sql);
    if (read->translation.firstWord == "SELECT") read->shape = analyseSelect(read->translation.sql);
    // Small: a handful of lookups and selections; the rest is read again.
    if (cache.size() >= 64) cache.clear();
    cache.emplace(sql, read);
    return read;
}

std::shared_ptr<Recordset> openRecordset(const std::shared_ptr<Connection>& conn, const ReadQuery& query,
                                         const std::shared_ptr<ParameterValues>& parameters, RecordsetType type) {
    const dialect::Translation& translation = query.translation;
    if (translation.hasTrailingStatement) {
        throw engineError(err::CharactersAfterEnd);
    }
    if (!conn->isOpen()) throw objectClosed();
    if (type == RecordsetType::ForwardOnly) return ForwardOnly::open(conn, translation.sql, parameters);
    if (type != RecordsetType::Snapshot && query.shape.singleTable) {
        if (auto keyset = Keyset::open(conn, query.shape, parameters)) return keyset;
    }
    return Snapshot::open(conn, translation.sql, parameters);
}

}  // namespace qor::database::engine::detail
