#include <cstring>
#include <map>
#include <mutex>

#include "database/engine/Crypto_p.h"
#include "database/engine/Engine.h"
#include "database/engine/EngineError.h"
#include "database/engine/Sqlite_p.h"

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
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return engineError(err::UnrecognizedFormat, "Unrecognized database format '" + conn.path + "'.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return engineError(err::Locked, "Could not update; the file '" + conn.path + "' is locked by another user.");
    case SQLITE_READONLY:
        return engineError(err::ReadOnly, "Cannot update. Database or object is read-only.");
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

int Statement::tryPrepare(const Connection& conn, const std::string& sql) {
    reset();
    if (!conn.isOpen()) return SQLITE_MISUSE;
    return sqlite3_prepare_v2(conn.db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
}

void Statement::prepare(const Connection& conn, const std::string& sql) {
    if (!conn.isOpen()) throw objectClosed();
    const int rc = tryPrepare(conn, sql);
    if (rc != SQLITE_OK) {
        auto error = sqliteError(conn, rc);
        reset();
        throw error;
    }
    if (!stmt_) throw syntaxError("Syntax error in query: the statement is empty.");
}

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

bool Statement::step(const Connection& conn) {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // sqlite3_errmsg after a failed step holds the specific message only once reset.
    const int code = sqlite3_reset(stmt_);
    throw sqliteError(conn, code != SQLITE_OK ? code : rc);
}

void exec(const Connection& conn, const std::string& sql) {
    Statement st;
    st.prepare(conn, sql);
    while (st.step(conn)) {
    }
}

namespace {

std::mutex keyMutex;

// Indexed by a digest of salt and password, so that the password itself is not
// kept in the cache.
std::map<std::string, RawKey>& keyCache() {
    static std::map<std::string, RawKey> cache;
    return cache;
}

std::string cacheIndex(const std::string& password, const Salt& salt) {
    return crypto::sha256(std::string_view(reinterpret_cast<const char*>(salt.data()), salt.size()), password);
}

int kdfIterations() {
    static const int iterations = [] {
        int value = 64000;  // SQLCipher 3's default, should the pragma not answer
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA cipher_default_kdf_iter", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW) {
                const int v = sqlite3_column_int(st, 0);
                if (v > 0) value = v;
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return value;
    }();
    return iterations;
}

}  // namespace

RawKey deriveKey(const std::string& password, const Salt& salt) {
    RawKey key{};
    if (!crypto::pbkdf2HmacSha1(password, salt.data(), salt.size(), kdfIterations(), key.data(), key.size())) {
        throw engineError(err::EngineFailure, "The database key could not be derived.");
    }
    return key;
}

std::optional<RawKey> cachedKey(const std::string& password, const Salt& salt) {
    const std::string index = cacheIndex(password, salt);
    std::lock_guard lock(keyMutex);
    auto it = keyCache().find(index);
    if (it == keyCache().end()) return std::nullopt;
    return it->second;
}

void rememberKey(const std::string& password, const Salt& salt, const RawKey& key) {
    const std::string index = cacheIndex(password, salt);
    std::lock_guard lock(keyMutex);
    keyCache()[index] = key;
}

Salt randomSalt() {
    Salt salt{};
    if (!crypto::randomBytes(salt.data(), salt.size())) {
        throw engineError(err::EngineFailure, "No random source for a new database's salt.");
    }
    return salt;
}

std::string rawKeyText(const RawKey& key, const Salt* salt) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "x'";
    auto append = [&](const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            out += hex[p[i] >> 4];
            out += hex[p[i] & 0xf];
        }
    };
    append(key.data(), key.size());
    if (salt) append(salt->data(), salt->size());
    out += '\'';
    return out;
}

void wipe(std::string& secret) {
    if (!secret.empty()) crypto::cleanse(secret.data(), secret.size());
    secret.clear();
}

bool pageOneDecrypts(const unsigned char* page, std::size_t size, const RawKey& key) {
    // SQLCipher 3 pages: 16 bytes of salt on page 1, then AES-256-CBC data; the
    // last 48 bytes of each page hold the IV (first 16) and the HMAC.
    constexpr std::size_t kPage = 1024, kReserve = 48, kSalt = 16;
    if (size < kPage) return false;
    unsigned char plain[16];
    if (!crypto::aes256CbcDecrypt(key.data(), page + kPage - kReserve, page + kSalt, sizeof plain, plain)) return false;
    // The database header from offset 16: page size 1024, file format versions
    // 1 or 2, 48 reserved bytes, payload fractions 64/32/32.
    const bool looksRight = plain[0] == 0x04 && plain[1] == 0x00 && (plain[2] == 1 || plain[2] == 2) &&
                            (plain[3] == 1 || plain[3] == 2) && plain[4] == kReserve && plain[5] == 64 &&
                            plain[6] == 32 && plain[7] == 32;
    crypto::cleanse(plain, sizeof plain);
    return looksRight;
}

}  // namespace detail
}  // namespace qor::database::engine
