// Files protected with SQLCipher 3's defaults (1024-byte pages, a 16-byte salt
// at the start, PBKDF2-HMAC-SHA1), keyed with the library's password setting.
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "database/engine/Codec_p.h"
#include "database/engine/Crypto_p.h"
#include "automation/Ascii.h"
#include "database/engine/EngineError.h"
#include "database/engine/FileAccess_p.h"

namespace qor::database::engine::detail {

namespace {

constexpr std::size_t kPageSize = 1024;  // SQLCipher 3's page size

automation::Error notValidPassword() { return engineError(err::NotValidPassword, "Not a valid password."); }

// "MS ACCESS;pwd=<password>": segments separated by ';', the password after "pwd=".
std::string passwordOf(const std::string& connect) {
    std::size_t start = 0;
    while (start <= connect.size()) {
        std::size_t end = connect.find(';', start);
        if (end == std::string::npos) end = connect.size();
        std::string_view segment(connect.data() + start, end - start);
        while (!segment.empty() && segment.front() == ' ') segment.remove_prefix(1);
        if (segment.size() >= 4 && automation::ascii::equalsNoCase(segment.substr(0, 4), "pwd=")) return std::string(segment.substr(4));
        start = end + 1;
    }
    return {};
}

// --- Keys: derived once per file salt and password in a process ---------------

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

// "x'<hex key>[<hex salt>]'" as SQLCipher takes a raw key.
std::string rawKeyText(const RawKey& key, const Salt* salt = nullptr) {
    static constexpr const char* hex = "0123456789ABCDEF";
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

// Overwrites a text that held key material before it is released.
void wipe(std::string& secret) {
    if (!secret.empty()) crypto::cleanse(secret.data(), secret.size());
    secret.clear();
}

// --- Opening -----------------------------------------------------------------

// Keys the connection and reads the schema, which is where a wrong key shows.
int keyAndRead(Connection& conn, const std::string& key) {
    if (!key.empty()) sqlite3_key(conn.db, key.data(), static_cast<int>(key.size()));
    return readSchema(conn);
}

}  // namespace

RawKey deriveKey(const std::string& password, const Salt& salt) {
    RawKey key{};
    if (!crypto::pbkdf2HmacSha1(password, salt.data(), salt.size(), kdfIterations(), key.data(), key.size())) {
        throw engineError(err::EngineFailure, "The database key could not be derived.");
    }
    return key;
}

bool pageOneDecrypts(const unsigned char* page, std::size_t size, const RawKey& key) {
    // SQLCipher 3 pages: 16 bytes of salt on page 1, then AES-256-CBC data; the
    // last 48 bytes of each page hold the IV (first 16) and the HMAC.
    constexpr std::size_t kReserve = 48, kSalt = 16;
    if (size < kPageSize) return false;
    unsigned char plain[16];
    if (!crypto::aes256CbcDecrypt(key.data(), page + kPageSize - kReserve, page + kSalt, sizeof plain, plain)) return false;
    // The database header from offset 16: page size 1024, file format versions
    // 1 or 2, 48 reserved bytes, payload fractions 64/32/32.
    const bool looksRight = plain[0] == 0x04 && plain[1] == 0x00 && (plain[2] == 1 || plain[2] == 2) &&
                            (plain[3] == 1 || plain[3] == 2) && plain[4] == kReserve && plain[5] == 64 &&
                            plain[6] == 32 && plain[7] == 32;
    crypto::cleanse(plain, sizeof plain);
    return looksRight;
}

bool encrypts() { return true; }

void openFile(Connection& conn, const OpenOptions& options, int busyTimeoutMs) {
    bool regular = false;
    std::uint64_t size = 0;
    // Every file of ours is a whole number of pages; anything else is not one
    // (or was cut short).
    if (!fileInfo(conn.path, regular, size) || size < kPageSize || size % kPageSize != 0) throw unrecognized(conn.path);
    const int flags = options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    int rc = openHandle(conn, flags, busyTimeoutMs);
    if (rc != SQLITE_OK) throw noPermissionIfUnreadable(conn, rc);
    unsigned char page[kPageSize];
    // A plain unencrypted database is not a file of ours.
    if (!conn.readRaw(page, static_cast<int>(kPageSize), 0) || std::memcmp(page, "SQLite format 3", 16) == 0) {
        conn.close();
        throw unrecognized(conn.path);
    }

    const std::string password = passwordOf(options.connect);
    Salt salt;
    std::memcpy(salt.data(), page, salt.size());
    const auto cached = cachedKey(password, salt);
    const RawKey key = cached ? *cached : deriveKey(password, salt);

    std::string keyText = rawKeyText(key);
    rc = keyAndRead(conn, keyText);
    wipe(keyText);
    if (rc == SQLITE_OK) {
        if (!cached) rememberKey(password, salt, key);
        return;
    }
    if ((rc & 0xff) == SQLITE_NOTADB) {
        conn.close();
        // The right key decrypts the first page's header even when the rest of
        // the file is damaged.
        if (pageOneDecrypts(page, sizeof page, key)) throw unrecognized(conn.path);
        // Let SQLCipher derive the key itself, in case the file was written with
        // settings other than the defaults assumed above; it is slow but rare.
        rc = openHandle(conn, flags, busyTimeoutMs);
        if (rc == SQLITE_OK) rc = keyAndRead(conn, password);
        if (rc != SQLITE_OK) {
            const bool busy = (rc & 0xff) == SQLITE_BUSY;
            conn.close();
            if (busy) throw lockedError(conn.path);
            throw notValidPassword();
        }
        return;
    }
    auto error = sqliteError(conn, rc);
    conn.close();
    throw error;
}

void createFile(Connection& conn, const std::string& password, int busyTimeoutMs) {
    const Salt salt = randomSalt();
    const RawKey key = deriveKey(password, salt);
    int rc = openHandle(conn, SQLITE_OPEN_READWRITE, busyTimeoutMs);
    if (rc == SQLITE_OK) {
        std::string keyText = rawKeyText(key, &salt);
        rc = keyAndRead(conn, keyText);
        wipe(keyText);
    }
    if (rc != SQLITE_OK) {
        auto error = sqliteError(conn, rc);
        conn.close();
        throw error;
    }
    rememberKey(password, salt, key);
}

}  // namespace qor::database::engine::detail
