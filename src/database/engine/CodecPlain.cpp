// Plain SQLite files, without encryption: the build that proves the engine
// against the system's SQLite release. The password is not checked.
#include <sys/stat.h>

#include <cstring>

#include "database/engine/Codec_p.h"
#include "database/engine/EngineError.h"

namespace qor::database::engine::detail {

bool encrypts() { return false; }

void openFile(Connection& conn, const OpenOptions& options, int busyTimeoutMs) {
    struct stat info {};
    // The smallest page is 512 bytes, and a file is a whole number of pages.
    if (::stat(conn.path.c_str(), &info) != 0 || info.st_size < 512 || info.st_size % 512 != 0) {
        throw unrecognized(conn.path);
    }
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
