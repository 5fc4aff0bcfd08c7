#pragma once
// Private to the engine: the one place that decides which kind of recordset a
// query opens as.
#include <memory>

#include "database/engine/Dialect.h"
#include "database/engine/Engine.h"
#include "database/engine/Sqlite_p.h"
#include "database/engine/Values_p.h"

namespace qor::database::engine::detail {

// A keyset for a dynaset (or table) on one table's rows; a snapshot for other
// rows or when asked for; a forward-only recordset when asked for.
std::shared_ptr<Recordset> openRecordset(const std::shared_ptr<Connection>& conn, const dialect::Translation& translation,
                                         const std::shared_ptr<ParameterValues>& parameters, RecordsetType type);

}  // namespace qor::database::engine::detail
