#include "database/engine/Codec_p.h"
#include "database/engine/EngineError.h"
#include "database/engine/FileAccess_p.h"

namespace qor::database::engine::detail {

int openHandle(Connection& conn, int flags, int busyTimeoutMs) {
    conn.close();
    // A connection is only ever used by the thread that runs the library's
    // objects, so SQLite's per-call locking is not needed (it costs a lock per
    // value read).
    int rc = sqlite3_open_v2(conn.path.c_str(), &conn.db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (conn.db) ++openFiles;
    if (rc != SQLITE_OK) {
        conn.close();
        return rc;
    }
    sqlite3_extended_result_codes(conn.db, 1);
    sqlite3_busy_timeout(conn.db, busyTimeoutMs);
    return SQLITE_OK;
}

int readSchema(Connection& conn) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn.db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        rc = rc == SQLITE_ROW ? SQLITE_OK : sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return rc;
}

automation::Error unrecognized(const std::string& path) {
    return engineError(err::UnrecognizedFormat, "Unrecognized database format '" + path + "'.");
}

automation::Error noPermissionIfUnreadable(Connection& conn, int rc) {
    if ((rc & 0xff) == SQLITE_CANTOPEN && !readable(conn.path)) {
        return engineError(err::NoPermission, "Cannot open the file '" + conn.path + "': permission denied.");
    }
    return sqliteError(conn, rc);
}

}  // namespace qor::database::engine::detail
