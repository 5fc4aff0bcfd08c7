#pragma once
// Private to the engine: a connection to one file with its cache of prepared
// statements, and the one place that turns SQLite's result codes into the
// engine's errors. Never include from a public header.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "automation/Error.h"
#include "automation/Variant.h"
#include "database/engine/SqliteApi_p.h"
#include "database/engine/jet/Schema.h"

namespace qor::database::engine::detail {

// Database files open now, for openDatabaseCount().
inline std::atomic<int> openFiles{0};

class Connection;

// A prepared statement lent by a connection. It is reset (which ends its read
// and so frees the file's read lock) and given back to the connection's cache
// when it goes out of scope, so that no statement holds a lock beyond the call
// that used it. Text that fails to prepare is never lent.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept { swap(other); }
    Statement& operator=(Statement&& other) noexcept {
        Statement(std::move(other)).swap(*this);
        return *this;
    }
    ~Statement() { release(); }

    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

    void bind(int index, const automation::Variant& value);
    void bindInt64(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    void bindNull(int index) { sqlite3_bind_null(stmt_, index); }
    // Steps once; true for a row, false when done; throws the mapped error.
    bool step();
    // Ends the current run (and its read lock) but keeps the statement.
    void reset();
    // Gives the statement back to its connection (or finalizes it).
    void release();
    void swap(Statement& other) noexcept {
        std::swap(conn_, other.conn_);
        std::swap(stmt_, other.stmt_);
        std::swap(cached_, other.cached_);
    }

private:
    friend class Connection;
    Statement(Connection* conn, sqlite3_stmt* stmt, bool cached) : conn_(conn), stmt_(stmt), cached_(cached) {}

    Connection* conn_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool cached_ = false;
};

class Connection {
public:
    explicit Connection(std::string filePath) : path(std::move(filePath)) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    bool isOpen() const { return db != nullptr; }
    // Finalizes the cached statements and closes the file; statements still lent
    // keep the handle alive until they are given back.
    void close();

    // The statement for sql, from the cache when one of the same text is free.
    // Throws the mapped error when the text does not prepare.
    Statement prepare(const std::string& sql);
    // As prepare, but returns the SQLite code in rc and an empty statement on failure.
    Statement tryPrepare(const std::string& sql, int& rc);

    // A number that changes whenever the rows of the file may differ from what
    // they were at the previous call: after a commit by any other connection or
    // process, and after any change made through this connection. Cheap enough
    // to ask for every row a cursor moves to (see Sqlite.cpp).
    std::uint64_t changeStamp();

    // Bytes of the file as they lie there, read through SQLite's own handle:
    // opening the file a second time and closing it would drop every lock this
    // process holds on it (fcntl locks belong to the process, not the descriptor).
    bool readRaw(unsigned char* out, int size, std::int64_t offset) const;

    sqlite3* db = nullptr;
    std::string path;
    // The file is in write-ahead-log mode (the library never puts it there; a
    // tool may): commits then leave page 1 alone, and changeStamp asks SQLite.
    bool walMode = false;
    // Queries' texts as the engine has read them (see Recordsets_p.h), by text.
    std::map<std::string, std::shared_ptr<const void>, std::less<>> readQueries;
    // The file's tables as the query language's translator sees them (Language_p.h).
    std::unique_ptr<jet::ConnectionSchema> schema;

private:
    friend class Statement;
    void giveBack(sqlite3_stmt* stmt);

    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        bool lent = false;
        std::uint64_t lastUse = 0;
    };
    // Keyed by SQL text. Small: the engine's own statements per recordset and the
    // lookups of a page; the least recently used free one goes first.
    static constexpr std::size_t kCacheCapacity = 64;
    std::map<std::string, Entry, std::less<>> cache_;
    std::uint64_t useClock_ = 0;

    std::uint64_t stamp_ = 1;
    int lastTotalChanges_ = -1;
    unsigned char lastVersion_[48] = {};
    bool versionKnown_ = false;
};

// One read of the file for several statements of one call: every statement in
// the scope sees the same state of the file, and the lock is taken (and the
// file checked for others' changes) once instead of once a statement. Inside a
// transaction of the caller's own it does nothing. Holds nothing beyond the
// scope, so nothing beyond the call.
class ReadScope {
public:
    explicit ReadScope(Connection& conn);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    Connection* conn_ = nullptr;
};

// The engine's error for a failed SQLite call on conn.
automation::Error sqliteError(const Connection& conn, int rc);
// 3260 with who holds the file's lock, where that can be told.
automation::Error lockedError(const std::string& path);

// Runs one statement without parameters or rows (schema upkeep).
void exec(Connection& conn, const std::string& sql);


}  // namespace qor::database::engine::detail
