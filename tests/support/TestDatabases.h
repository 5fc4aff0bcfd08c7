#pragma once
// Writes small database files for tests: a new password-protected file (the
// library's password setting), the given statements run in the engine's
// dialect, and the given stored queries defined. Include it only from tests that
// link qor::database.
#include <string>
#include <utility>
#include <vector>

#include "database/QORDatabase.h"
#include "database/engine/Engine.h"

namespace qor::test {

struct StoredQuery {
    std::string name;
    std::string sql;
};

inline void writeDatabase(const std::string& path, const std::vector<std::string>& statements,
                          const std::vector<StoredQuery>& queries = {}) {
    auto db = database::engine::createDatabase(path, database::databasePassword());
    for (const auto& s : statements) db->execute(s);
    for (const auto& q : queries) db->createQueryDef(q.name, q.sql);
    db->close();
}

}  // namespace qor::test
