#pragma once
// The contents of a Jet 3 or Jet 4 database file (.mdb), read through
// mdbtools' libmdb: the user tables with their columns and values, and the
// stored queries as the file keeps them (rows of its query table).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/Variant.h"

namespace qor::interchange {

struct JetColumn {
    std::string name;
    int jetType = 0;           // the file's type code (1 Yes/No ... 16 Numeric)
    std::string declaredType;  // as our engine declares it; empty when the column is not carried
    std::string reason;        // why not, when it is not
};

struct JetTable {
    std::string name;
    std::vector<JetColumn> columns;
    std::vector<std::vector<automation::Variant>> rows;  // one value per column, Null where not carried
};

// One row of the file's query table: what a stored query is made of.
struct JetQueryRow {
    int attribute = 0;
    std::optional<std::string> name1, name2, expression;
    std::optional<std::int32_t> flag;
    std::string order;  // the row's order among rows of one attribute
};

struct JetQuery {
    std::string name;
    std::vector<JetQueryRow> rows;
};

struct JetDatabase {
    int jetVersion = 0;  // 3 or 4
    std::vector<JetTable> tables;
    std::vector<JetQuery> queries;
};

// Throws SourceError naming fileName and the table and record at fault for a
// file that is not a Jet database, is cut short or cannot be read.
JetDatabase readJetBytes(const std::string& bytes, const std::string& fileName);
JetDatabase readJetFile(const std::string& path);

}  // namespace qor::interchange
