#pragma once
// Private to the engine: the one place that decides which kind of recordset a
// query opens as.
#include <memory>

#include "database/engine/Engine.h"
#include "database/engine/SelectShape_p.h"
#include "database/engine/Sqlite_p.h"
#include "database/engine/Values_p.h"
#include "database/engine/jet/Translator.h"

namespace qor::database::engine::detail {

// A query's text read once: its translation and, for a SELECT, its shape.
struct ReadQuery {
    std::string statement;  // as written
    jet::Translation translation;
    SelectShape shape;
};
// The reading of a query's text, from a small cache per connection: the same
// lookups run again and again (a marked text per row of every page).
std::shared_ptr<const ReadQuery> readQuery(Connection& conn, const std::string& sql);

// A keyset for a dynaset (or table) on one table's rows; a snapshot for other
// rows or when asked for; a forward-only recordset when asked for.
std::shared_ptr<Recordset> openRecordset(const std::shared_ptr<Connection>& conn, const ReadQuery& query,
                                         const std::shared_ptr<ParameterValues>& parameters, RecordsetType type);

}  // namespace qor::database::engine::detail
