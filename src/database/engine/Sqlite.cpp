#include "database/engine/Sqlite_p.h"

#include <cstring>

#include "database/engine/Engine.h"
#include "database/engine/EngineError.h"
#include "database/engine/jet/Functions.h"

namespace qor::database::engine {

namespace detail {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string sentence(std::string message) {
    if (!message.empty()) {
        message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
        if (message.back() != '.') message += '.';
    }
    return message;
}

}  // namespace

automation::Error sqliteError(const Connection& conn, int rc) {
    const std::string message = conn.db ? sqlite3_errmsg(conn.db) : sqlite3_errstr(rc);
    // A function of the query language failed with its own error (13, 5, 94, ...).
    if (auto error = jet::functionError(message)) return *error;
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return engineError(err::UnrecognizedFormat, "Unrecognized database format '" + conn.path + "'.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return lockedError(conn.path);
    case SQLITE_READONLY:
        return engineError(err::ReadOnly);
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
        return engineError(err::NoPermission, "Cannot open the file '" + conn.path + "': permission denied.");
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
            return engineError(err::DuplicateKey,
                               "The changes were not made because they would create duplicate values in a key or "
                               "unique index (" + message + ").");
        }
        return engineError(err::EngineFailure, sentence(message));
    case SQLITE_ERROR:
        if (startsWith(message, "no such column: ")) return tooFewParameters(1);
        if (startsWith(message, "no such table: ")) {
            return engineError(err::NoSuchTable, "Cannot find the input table or query '" + message.substr(15) + "'.");
        }
        if (message.find("syntax error") != std::string::npos || message.find("incomplete input") != std::string::npos ||
            message.find("unrecognized token") != std::string::npos) {
            return engineError(err::SyntaxError, "Syntax error in query: " + message + ".");
        }
        return engineError(err::EngineFailure, sentence(message));
    default:
        return engineError(err::EngineFailure, sentence(message));
    }
}

// --- Statements --------------------------------------------------------------

void Statement::bind(int index, const automation::Variant& value) {
    using automation::VarType;
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null:
        sqlite3_bind_null(stmt_, index);
        break;
    case VarType::Boolean:
        sqlite3_bind_int(stmt_, index, value.toBoolean() ? -1 : 0);
        break;
    case VarType::Integer:
    case VarType::Long:
        sqlite3_bind_int(stmt_, index, value.toLong());
        break;
    case VarType::Double:
        sqlite3_bind_double(stmt_, index, value.toDouble());
        break;
    case VarType::Date:
        sqlite3_bind_double(stmt_, index, value.toDate().serial());
        break;
    case VarType::String: {
        const std::string& s = value.asString();
        sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // sqlite3_errmsg after a failed step holds the specific message only once reset.
    const int code = sqlite3_reset(stmt_);
    throw sqliteError(*conn_, code != SQLITE_OK ? code : rc);
}

void Statement::reset() {
    if (stmt_) sqlite3_reset(stmt_);
}

void Statement::release() {
    if (!stmt_) return;
    sqlite3_stmt* stmt = stmt_;
    stmt_ = nullptr;
    if (cached_ && conn_ && conn_->isOpen()) {
        conn_->giveBack(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
}

// --- Connection ----------------------------------------------------------------

void Connection::close() {
    for (auto& [sql, entry] : cache_) {
        // A lent statement is finalized by its borrower when it comes back.
        if (!entry.lent) sqlite3_finalize(entry.stmt);
    }
    cache_.clear();
    // The schema reads through the handle.
    schema.reset();
    readQueries.clear();
    // close_v2: a statement still lent keeps the handle until it is finalized.
    if (db) {
        sqlite3_close_v2(db);
        --openFiles;
    }
    db = nullptr;
    versionKnown_ = false;
}

Statement Connection::tryPrepare(const std::string& sql, int& rc) {
    rc = SQLITE_MISUSE;
    if (!db) return {};
    ++useClock_;
    if (auto it = cache_.find(sql); it != cache_.end() && !it->second.lent) {
        it->second.lent = true;
        it->second.lastUse = useClock_;
        rc = SQLITE_OK;
        return Statement(this, it->second.stmt, true);
    }
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return {};
    }
    if (cache_.count(sql)) return Statement(this, stmt, false);  // the cached one is in use: a second, uncached copy
    if (cache_.size() >= kCacheCapacity) {
        auto victim = cache_.end();
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (!it->second.lent && (victim == cache_.end() || it->second.lastUse < victim->second.lastUse)) victim = it;
        }
        if (victim == cache_.end()) return Statement(this, stmt, false);
        sqlite3_finalize(victim->second.stmt);
        cache_.erase(victim);
    }
    cache_.emplace(sql, Entry{stmt, true, useClock_});
    return Statement(this, stmt, true);
}

Statement Connection::prepare(const std::string& sql) {
    if (!db) throw objectClosed();
    int rc = SQLITE_OK;
    Statement st = tryPrepare(sql, rc);
    if (rc != SQLITE_OK) throw sqliteError(*this, rc);
    if (!st) throw syntaxError("Syntax error in query: the statement is empty.");
    return st;
}

void Connection::giveBack(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (auto& [sql, entry] : cache_) {
        if (entry.stmt == stmt) {
            entry.lent = false;
            return;
        }
    }
    sqlite3_finalize(stmt);
}

bool Connection::readRaw(unsigned char* out, int size, std::int64_t offset) const {
    sqlite3_file* file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods) {
        return false;
    }
    return file->pMethods->xRead(file, out, size, offset) == SQLITE_OK;
}

// Every commit in the rollback-journal mode the library keeps its files in
// rewrites page 1 (its change counter lives there; SQLCipher also writes each
// page with a fresh IV), so the first bytes of the file after the 16 that hold
// the salt or the format's name change with every committed change by anyone.
// Reading them through SQLite's own file handle costs one pread and no lock;
// asking SQLite (PRAGMA data_version) would start a read, about fifteen times
// as much. A read that races a commit sees the old bytes or the new: either
// way the rows fetched afterwards are at least as new as the stamp says.
// Changes of this connection's own, committed or not, show in total_changes.
std::uint64_t Connection::changeStamp() {
    if (!db) return stamp_;
    unsigned char version[48] = {};
    bool known = false;
    if (walMode) {
        int rc = SQLITE_OK;
        Statement st = tryPrepare("PRAGMA data_version", rc);
        if (st && sqlite3_step(st.get()) == SQLITE_ROW) {
            const std::int64_t v = sqlite3_column_int64(st.get(), 0);
            std::memcpy(version, &v, sizeof v);
            known = true;
        }
    } else {
        known = readRaw(version, sizeof version, 16);
    }
    const int total = sqlite3_total_changes(db);
    if (!known || !versionKnown_ || std::memcmp(version, lastVersion_, sizeof version) != 0 ||
        total != lastTotalChanges_) {
        ++stamp_;
        if (known) std::memcpy(lastVersion_, version, sizeof version);
        versionKnown_ = known;
        lastTotalChanges_ = total;
    }
    return stamp_;
}

ReadScope::ReadScope(Connection& conn) {
    if (!conn.isOpen() || !sqlite3_get_autocommit(conn.db)) return;
    exec(conn, "BEGIN");
    conn_ = &conn;
}

ReadScope::~ReadScope() {
    if (!conn_ || !conn_->isOpen() || sqlite3_get_autocommit(conn_->db)) return;
    try {
        exec(*conn_, "COMMIT");
    } catch (const automation::Error&) {
        // Ending a read cannot fail in a way that loses anything.
        sqlite3_exec(conn_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void exec(Connection& conn, const std::string& sql) {
    Statement st = conn.prepare(sql);
    while (st.step()) {
    }
}

}  // namespace detail
}  // namespace qor::database::engine
