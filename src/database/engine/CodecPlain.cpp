// Plain SQLite files, without encryption: the build that proves the engine
// against the system's SQLite release. The password is not checked.
#include <cstring>

#include "database/engine/Codec_p.h"
#include "database/engine/EngineError.h"
#include "database/engine/FileAccess_p.h"

namespace qor::database::engine::detail {

bool encrypts() { return false; }

void openFile(Connection& conn, const OpenOptions& options, int busyTimeoutMs) {
    bool regular = false;
    std::uint64_t size = 0;
    // The smallest page is 512 bytes, and a file is a whole number of pages.
    if (!fileInfo(conn.path, regular, size) || size < 512 || size % 512 != 0) throw unrecognized(conn.path);
    int rc = openHandle(conn, options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, busyTimeoutMs);
    if (rc != SQLITE_OK) throw noPermissionIfUnreadable(conn, rc);
    unsigned char header[16];
    if (!conn.readRaw(header, sizeof header, 0) || std::memcmp(header, "SQLite format 3", 16) != 0) {
        conn.close();
        throw unrecognized(conn.path);
    }
    rc = readSchema(conn);
    if (rc != SQLITE_OK) {
        auto error = sqliteError(conn, rc);
        conn.close();
        throw error;
    }
}

void createFile(Connection& conn, const std::string&, int busyTimeoutMs) {
    int rc = openHandle(conn, SQLITE_OPEN_READWRITE, busyTimeoutMs);
    if (rc == SQLITE_OK) rc = readSchema(conn);
    if (rc != SQLITE_OK) {
        auto error = sqliteError(conn, rc);
        conn.close();
        throw error;
    }
}

}  // namespace qor::database::engine::detail
