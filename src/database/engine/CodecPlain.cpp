// Plain SQLite files, without encryption: the build that proves the engine
// against the system's SQLite release. The password is not checked.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "database/engine/Codec_p.h"
#include "database/engine/EngineError.h"

namespace qor::database::engine::detail {

namespace {

automation::Error unrecognized(const std::string& path) {
    return engineError(err::UnrecognizedFormat, "Unrecognized database format '" + path + "'.");
}

int openHandle(Connection& conn, int flags, int busyTimeoutMs) {
    conn.close();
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

}  // namespace

bool encrypts() { return false; }

void openFile(Connection& conn, const OpenOptions& options, int busyTimeoutMs) {
    struct stat info {};
    // The smallest page is 512 bytes, and a file is a whole number of pages.
    if (::stat(conn.path.c_str(), &info) != 0 || info.st_size < 512 || info.st_size % 512 != 0) {
        throw unrecognized(conn.path);
    }
    int rc = openHandle(conn, options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, busyTimeoutMs);
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_CANTOPEN && ::access(conn.path.c_str(), R_OK) != 0) {
            throw engineError(err::NoPermission, "Cannot open the file '" + conn.path + "': permission denied.");
        }
        throw sqliteError(conn, rc);
    }
    // Read through SQLite's own handle (see CodecSqlCipher.cpp).
    unsigned char header[16];
    sqlite3_file* file = nullptr;
    const bool read = sqlite3_file_control(conn.db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
                      file->pMethods && file->pMethods->xRead(file, header, sizeof header, 0) == SQLITE_OK;
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0) {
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
