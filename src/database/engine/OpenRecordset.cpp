#include "database/engine/EngineError.h"
#include "database/engine/ForwardOnly_p.h"
#include "database/engine/Keyset_p.h"
#include "database/engine/Recordsets_p.h"
#include "database/engine/SelectShape_p.h"
#include "database/engine/Snapshot_p.h"

namespace qor::database::engine::detail {

std::shared_ptr<Recordset> openRecordset(const std::shared_ptr<Connection>& conn, const dialect::Translation& translation,
                                         const std::shared_ptr<ParameterValues>& parameters, RecordsetType type) {
    if (translation.hasTrailingStatement) {
        throw engineError(err::CharactersAfterEnd, "Characters found after end of SQL statement.");
    }
    if (!conn->isOpen()) throw objectClosed();
    if (type == RecordsetType::ForwardOnly) return ForwardOnly::open(conn, translation.sql, parameters);
    if (type != RecordsetType::Snapshot) {
        const SelectShape shape = analyseSelect(translation.sql);
        if (shape.singleTable) {
            if (auto keyset = Keyset::open(conn, shape, parameters)) return keyset;
        }
    }
    return Snapshot::open(conn, translation.sql, parameters);
}

}  // namespace qor::database::engine::detail
