#pragma once
// The text of a Jet stored query, put together from the rows the file keeps
// for it: its kind, parameters, tables, joins, output columns, conditions,
// grouping and order.
#include <optional>
#include <string>

#include "interchange/JetFile.h"

namespace qor::interchange {

struct QueryText {
    std::optional<std::string> sql;  // none: not carried
    std::string reason;              // why not
};

QueryText jetQuerySql(const JetQuery& query);

}  // namespace qor::interchange
