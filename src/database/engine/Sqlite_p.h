#pragma once
// Private to the engine: the SQLCipher handle, statements and the mapping of
// its result codes to the engine's errors. Never include from a public header.
#include <sqlcipher/sqlite3.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "automation/Error.h"
#include "automation/Variant.h"

namespace qor::database::engine::detail {

// Database files open now, for openDatabaseCount().
inline std::atomic<int> openFiles{0};

struct Connection {
    sqlite3* db = nullptr;
    std::string path;
    ~Connection() { close(); }
    bool isOpen() const { return db != nullptr; }
    void close() {
        if (db) {
            sqlite3_close_v2(db);
            --openFiles;
        }
        db = nullptr;
    }
};

// The engine's error for a failed SQLite call on conn.
automation::Error sqliteError(const Connection& conn, int rc);

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { reset(); }

    // Throws the mapped error on failure.
    void prepare(const Connection& conn, const std::string& sql);
    // Returns the SQLite code instead of throwing.
    int tryPrepare(const Connection& conn, const std::string& sql);
    void reset() {
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    sqlite3_stmt* get() const { return stmt_; }

    void bind(int index, const automation::Variant& value);
    // Steps once; true for a row, false when done; throws on error.
    bool step(const Connection& conn);

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs one statement without parameters or rows (schema upkeep).
void exec(const Connection& conn, const std::string& sql);

// SQLCipher's key derivation, done once per file salt and password in a process.
using RawKey = std::array<unsigned char, 32>;
using Salt = std::array<unsigned char, 16>;
RawKey deriveKey(const std::string& password, const Salt& salt);
std::optional<RawKey> cachedKey(const std::string& password, const Salt& salt);
void rememberKey(const std::string& password, const Salt& salt, const RawKey& key);
Salt randomSalt();
// "x'<hex key>[<hex salt>]'" as SQLCipher takes a raw key.
std::string rawKeyText(const RawKey& key, const Salt* salt = nullptr);
// Overwrites a text that held key material before it is released.
void wipe(std::string& secret);
// True when the first page, decrypted with key, starts like a database page:
// the key is right and a failure to read lies in the file's contents.
bool pageOneDecrypts(const unsigned char* page, std::size_t size, const RawKey& key);

}  // namespace qor::database::engine::detail
