#pragma once
// A Jet file's tables and stored queries into one of our database files.
#include <string>
#include <utility>
#include <vector>

#include "database/engine/Engine.h"
#include "interchange/JetFile.h"

namespace qor::interchange {

struct MigrationReport {
    struct Table {
        std::string name;
        std::size_t rows = 0;
    };
    std::vector<Table> tables;
    std::vector<std::pair<std::string, std::string>> columnsLeftOut;  // "table.column", why
    std::vector<std::string> queries;                                 // carried
    std::vector<std::pair<std::string, std::string>> queriesLeftOut;  // name, why
};

// Into an open database, inside the caller's transaction. A table of the same
// name in the target is an error (nothing is merged into a table of ours).
MigrationReport migrateJet(const JetDatabase& source, database::engine::Database& target);

// Reads the Jet file, then opens (or creates) the target and migrates in one
// transaction; on failure the target is as it was (a file it created is removed).
MigrationReport migrateJetFile(const std::string& mdbPath, const std::string& qorPath);

}  // namespace qor::interchange
