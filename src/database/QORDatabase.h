#pragma once
// A session on one password-protected database file in the application folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/Variant.h"
#include "database/engine/Engine.h"

namespace qor::database {

using RecordsetPtr = std::shared_ptr<engine::Recordset>;
using DatabasePtr = std::shared_ptr<engine::Database>;

class QORDatabase {
public:
    // Closes the recordset, ignoring every error, also when none is given.
    void closeRSnoErr(RecordsetPtr& pRs);
    // Closes the database; fails with the engine's error when there is none or it is closed.
    automation::Variant closeDB();
    // The database; null before a successful start.
    DatabasePtr getDB() const { return db_; }
    // A dynaset on sql, on its first record when there is one; on failure the
    // error is reported (context "OpenRsFullUpdate") and null is returned.
    RecordsetPtr OpenRsFullUpdate(const std::string& sql);
    // The field's values of every record, converted to 32-bit integers; element 0
    // of the result is the published index 1. The cursor ends on the first record.
    std::vector<std::int32_t> getAllIDs(const RecordsetPtr& rs, const std::string& sFieldName);
    // Opens appPath + '\' + pFileName; empty on success, else the error's description.
    std::string start(const std::string& appPath, const std::string& pFileName = "data.qor");

    // Keeps the session on the file at its path: when that is no longer the
    // file it holds (another file renamed over it, or the file rewritten in
    // place as another), opens the one there now in its place and returns
    // true. Recordsets of the old file keep it open until they are closed. A
    // file that does not open now throws its error and leaves the session on
    // the file it had. Nothing to follow before start or after closeDB.
    bool followFile();

private:
    DatabasePtr open(const std::string& path) const;

    DatabasePtr db_;
};

// The database password: a setting of the library. See PasswordSetting.cpp.
std::string databasePassword();
// Replaces the setting for this process (empty: the shipped value), for a host
// that keeps the password elsewhere.
void setDatabasePassword(const std::string& password);
// "MS ACCESS;pwd=" followed by the password.
std::string connectString();
// What the query language's functions take from the platform, for the engine's
// open options (OpenOptions::queryContext): "now" from the clock and time zone
// in force at each call, the formats of the locale in force now.
std::shared_ptr<const engine::jet::Context> queryContext();

}  // namespace qor::database
