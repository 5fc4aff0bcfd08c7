#pragma once
// Private to the engine: how the storage library keeps a file of ours, how one
// is recognised, keyed and created. One implementation per build:
// CodecSqlCipher.cpp (the library's password-protected files) and
// CodecPlain.cpp (the system's plain SQLite, unencrypted, for proving the
// engine against another SQLite release).
#include <array>
#include <cstddef>
#include <string>

#include "database/engine/Engine.h"
#include "database/engine/Sqlite_p.h"

namespace qor::database::engine::detail {

// Opens the existing file conn.path; the busy wait is set before the first read
// of the file. Throws the engine's error: 3343 for a file that is not ours,
// 3031 for a wrong password, 3260 when a writer holds the file longer than the
// wait, and so on.
void openFile(Connection& conn, const OpenOptions& options, int busyTimeoutMs);
// Makes conn.path, an empty file just created, a new database of ours.
void createFile(Connection& conn, const std::string& password, int busyTimeoutMs);
bool encrypts();

// SQLCipher's keys (CodecSqlCipher.cpp), for the tests that hold them against
// SQLCipher's own: the key derived from a password and a file's salt, and
// whether a first page decrypts with a key.
using RawKey = std::array<unsigned char, 32>;
using Salt = std::array<unsigned char, 16>;
RawKey deriveKey(const std::string& password, const Salt& salt);
bool pageOneDecrypts(const unsigned char* page, std::size_t size, const RawKey& key);

// What both codecs share (Codec.cpp). Opens the connection without reading
// anything yet, the busy wait set first; closed again on failure.
int openHandle(Connection& conn, int flags, int busyTimeoutMs);
// Reads the schema: the first read of the file, where a wrong key or a foreign
// file shows.
int readSchema(Connection& conn);
automation::Error unrecognized(const std::string& path);
automation::Error noPermissionIfUnreadable(Connection& conn, int rc);

}  // namespace qor::database::engine::detail
