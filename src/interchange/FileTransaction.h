#pragma once
// All of one import into a data file or none of it.
#include <functional>
#include <string>

#include "database/engine/Engine.h"

namespace qor::interchange {

// Opens the database file at path (creating it, with the library's password,
// when missing), runs work inside one transaction and commits. On any failure
// the file is as it was: rolled back, or removed again when it was created here.
void inFileTransaction(const std::string& path, const std::function<void(database::engine::Database&)>& work);

}  // namespace qor::interchange
