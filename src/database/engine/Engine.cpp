#include "database/engine/Engine.h"

#include <atomic>
#include <cstring>

#include "database/engine/Dialect.h"
#include "database/engine/EngineError.h"
#include "database/engine/FileAccess_p.h"
#include "database/engine/Recordset_p.h"
#include "database/engine/Sqlite_p.h"

namespace qor::database::engine {

using automation::Variant;
using detail::Connection;
using detail::Statement;

namespace {

std::atomic<std::uint64_t> openedCount{0};

// The table that keeps stored queries inside the file; not one of the user's tables.
constexpr const char* kQueryTable = "qor_stored_queries";
constexpr std::size_t kPageSize = 1024;  // SQLCipher 3's page size

automation::Error fileNotFound(const std::string& path) {
    return engineError(err::FileNotFound, "Could not find file '" + path + "'.");
}
automation::Error unrecognized(const std::string& path) {
    return engineError(err::UnrecognizedFormat, "Unrecognized database format '" + path + "'.");
}
automation::Error noPermission(const std::string& path) {
    return engineError(err::NoPermission, "Cannot open the file '" + path + "': permission denied.");
}
automation::Error notValidPassword() { return engineError(err::NotValidPassword, "Not a valid password."); }

automation::Error fileError(const detail::FileResult& result, const std::string& path) {
    switch (result.problem) {
    case detail::FileProblem::NoPermission: return noPermission(path);
    case detail::FileProblem::NotFound: return fileNotFound(path);
    case detail::FileProblem::Exists: return engineError(err::DatabaseExists, "Database '" + path + "' already exists.");
    default: return engineError(err::EngineFailure, "Cannot open the file '" + path + "': " + result.reason + ".");
    }
}

// "MS ACCESS;pwd=<password>": segments separated by ';', the password after "pwd=".
std::string passwordOf(const std::string& connect) {
    std::size_t start = 0;
    while (start <= connect.size()) {
        std::size_t end = connect.find(';', start);
        if (end == std::string::npos) end = connect.size();
        std::string_view segment(connect.data() + start, end - start);
        while (!segment.empty() && segment.front() == ' ') segment.remove_prefix(1);
        if (segment.size() >= 4 && dialect::equalsNoCase(segment.substr(0, 4), "pwd=")) return std::string(segment.substr(4));
        start = end + 1;
    }
    return {};
}

// Opens and keys a connection and reads the schema, which is where a wrong key
// shows. Returns the SQLite code; conn is open only on success.
int tryOpen(Connection& conn, int flags, const std::string& key) {
    conn.close();
    // A connection is only ever used by the thread that runs the library's
    // objects, so SQLite's per-call locking is not needed (it costs a lock per
    // value read).
    int rc = sqlite3_open_v2(conn.path.c_str(), &conn.db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (conn.db) ++detail::openFiles;
    if (rc != SQLITE_OK) {
        conn.close();
        return rc;
    }
    sqlite3_extended_result_codes(conn.db, 1);
    if (!key.empty()) sqlite3_key(conn.db, key.data(), static_cast<int>(key.size()));
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(conn.db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        rc = rc == SQLITE_ROW ? SQLITE_OK : sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) conn.close();
    return rc;
}

void configure(Connection& conn, const OpenOptions& options) {
    sqlite3_busy_timeout(conn.db, 1000);
    // Decrypting a page costs more than reading it: keep up to 16 MiB of
    // decrypted pages, so that requeries of the same rows do not pay again.
    detail::exec(conn, "PRAGMA cache_size = -16384");
    if (options.exclusive) detail::exec(conn, "PRAGMA locking_mode = EXCLUSIVE");
}

bool hasQueryTable(const Connection& conn) {
    Statement st;
    st.prepare(conn, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    st.bind(1, Variant(kQueryTable));
    return st.step(conn);
}

class StoredQuery final : public QueryDef {
public:
    StoredQuery(std::shared_ptr<Connection> conn, std::string name, std::string sql)
        : conn_(std::move(conn)), name_(std::move(name)), sql_(std::move(sql)),
          values_(std::make_shared<detail::ParameterValues>()) {
        try {
            values_->declared = dialect::declaredParameters(sql_);
        } catch (const automation::Error&) {
            // A malformed text declares nothing; opening it reports the syntax error.
        }
        values_->values.resize(values_->declared.size());
        for (const auto& p : values_->declared) kinds_.push_back(detail::kindOfDeclaredType(p.type.c_str()));
    }

    const std::string& name() const override { return name_; }
    const std::string& sql() const override { return sql_; }
    std::vector<Parameter> parameters() const override { return values_->declared; }

    void setParameter(const std::string& name, const Variant& value) override {
        const std::size_t i = indexOf(name);
        try {
            values_->values[i] = detail::convertForKind(kinds_[i], value);
        } catch (const automation::Error&) {
            throw engineError(err::ConversionError, "Data type conversion error.");
        }
    }

    Variant parameter(const std::string& name) const override {
        const auto& v = values_->values[indexOf(name)];
        return v ? *v : Variant::null();
    }

    std::shared_ptr<Recordset> openRecordset(RecordsetType type) override {
        if (!conn_->isOpen()) throw objectClosed();
        std::size_t missing = 0;
        for (const auto& v : values_->values) missing += v ? 0 : 1;
        if (missing) throw tooFewParameters(missing);
        return detail::Dynaset::open(conn_, dialect::translate(sql_), values_, type);
    }

    void execute() override {
        if (!conn_->isOpen()) throw objectClosed();
        if (!action_) {
            const auto translation = dialect::translate(sql_);
            if (translation.hasTrailingStatement) {
                throw engineError(err::CharactersAfterEnd, "Characters found after end of SQL statement.");
            }
            auto st = std::make_unique<Statement>();
            st->prepare(*conn_, translation.sql);
            if (!st->get()) throw syntaxError("Syntax error in query: the statement is empty.");
            if (sqlite3_column_count(st->get()) > 0 && sqlite3_stmt_readonly(st->get())) {
                throw engineError(err::CannotExecuteSelect, "Cannot execute a select query.");
            }
            action_ = std::move(st);
        }
        std::size_t missing = 0;
        for (const auto& v : values_->values) missing += v ? 0 : 1;
        if (missing) throw tooFewParameters(missing);
        sqlite3_stmt* st = action_->get();
        sqlite3_reset(st);
        // Parameter i is ?i in the translation, in the order of declaration.
        const int count = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= count && static_cast<std::size_t>(i) <= values_->values.size(); ++i) {
            action_->bind(i, *values_->values[static_cast<std::size_t>(i - 1)]);
        }
        try {
            while (action_->step(*conn_)) {
            }
        } catch (...) {
            sqlite3_reset(st);
            throw;
        }
        // Done with: a kept statement holds no lock and no value between runs.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

private:
    std::size_t indexOf(const std::string& name) const {
        for (std::size_t i = 0; i < values_->declared.size(); ++i) {
            if (dialect::equalsNoCase(values_->declared[i].name, name)) return i;
        }
        throw itemNotFound();
    }

    std::shared_ptr<Connection> conn_;
    std::string name_;
    std::string sql_;
    std::shared_ptr<detail::ParameterValues> values_;
    std::vector<detail::ColumnKind> kinds_;  // of the declared types, in their order
    std::unique_ptr<Statement> action_;      // prepared by the first execute()
};

class SqlDatabase final : public Database {
public:
    explicit SqlDatabase(std::shared_ptr<Connection> conn) : conn_(std::move(conn)), path_(conn_->path) {}

    std::shared_ptr<Recordset> openRecordset(const std::string& sql, RecordsetType type) override {
        ensureOpen();
        const auto translation = dialect::translate(sql);
        if (!translation.parameters.empty()) throw tooFewParameters(translation.parameters.size());
        return detail::Dynaset::open(conn_, translation, nullptr, type);
    }

    void execute(const std::string& sql) override {
        ensureOpen();
        const auto translation = dialect::translate(sql);
        if (translation.hasTrailingStatement) {
            throw engineError(err::CharactersAfterEnd, "Characters found after end of SQL statement.");
        }
        if (!translation.parameters.empty()) throw tooFewParameters(translation.parameters.size());
        Statement st;
        st.prepare(*conn_, translation.sql);
        if (sqlite3_column_count(st.get()) > 0 && sqlite3_stmt_readonly(st.get())) {
            throw engineError(err::CannotExecuteSelect, "Cannot execute a select query.");
        }
        while (st.step(*conn_)) {
        }
    }

    std::shared_ptr<QueryDef> queryDef(const std::string& name) override {
        ensureOpen();
        if (!hasQueryTable(*conn_)) throw itemNotFound();
        Statement st;
        st.prepare(*conn_, std::string("SELECT name, sql FROM ") + kQueryTable + " WHERE name = ?1 COLLATE NOCASE");
        st.bind(1, Variant(name));
        if (!st.step(*conn_)) throw itemNotFound();
        auto text = [&](int c) {
            const auto* p = sqlite3_column_text(st.get(), c);
            return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st.get(), c)))
                     : std::string();
        };
        return std::make_shared<StoredQuery>(conn_, text(0), text(1));
    }

    std::vector<std::string> queryDefNames() override {
        ensureOpen();
        std::vector<std::string> names;
        if (!hasQueryTable(*conn_)) return names;
        Statement st;
        st.prepare(*conn_, std::string("SELECT name FROM ") + kQueryTable + " ORDER BY name COLLATE NOCASE");
        while (st.step(*conn_)) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        return names;
    }

    std::shared_ptr<QueryDef> createQueryDef(const std::string& name, const std::string& sql) override {
        ensureOpen();
        if (name.empty() || name.find_first_of("[]") != std::string::npos) {
            throw engineError(err::InvalidArgument, "'" + name + "' is not a valid name for a stored query.");
        }
        const auto translation = dialect::translate(sql);
        if (translation.hasTrailingStatement) {
            throw engineError(err::CharactersAfterEnd, "Characters found after end of SQL statement.");
        }
        // Refuse text that can never run; names unknown today may be parameters
        // or tables created later.
        {
            Statement check;
            const int rc = check.tryPrepare(*conn_, translation.sql);
            if (rc != SQLITE_OK) {
                auto error = detail::sqliteError(*conn_, rc);
                if (error.number() != err::TooFewParameters && error.number() != err::NoSuchTable) throw error;
            } else if (!check.get()) {
                throw syntaxError("Syntax error in query: the statement is empty.");
            }
        }
        detail::exec(*conn_, std::string("CREATE TABLE IF NOT EXISTS ") + kQueryTable +
                                 " (name TEXT PRIMARY KEY COLLATE NOCASE, sql TEXT NOT NULL)");
        Statement st;
        st.prepare(*conn_, std::string("INSERT OR REPLACE INTO ") + kQueryTable + " (name, sql) VALUES (?1, ?2)");
        st.bind(1, Variant(name));
        st.bind(2, Variant(sql));
        st.step(*conn_);
        return std::make_shared<StoredQuery>(conn_, name, sql);
    }

    std::shared_ptr<QueryDef> temporaryQueryDef(const std::string& sql) override {
        ensureOpen();
        return std::make_shared<StoredQuery>(conn_, std::string(), sql);
    }

    std::vector<std::string> tableNames() override {
        ensureOpen();
        Statement st;
        st.prepare(*conn_,
                   "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                   "AND name <> ?1 COLLATE NOCASE ORDER BY name COLLATE NOCASE");
        st.bind(1, Variant(kQueryTable));
        std::vector<std::string> names;
        while (st.step(*conn_)) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        return names;
    }

    const std::string& path() const override { return path_; }
    bool isOpen() const override { return conn_->isOpen(); }

    void close() override {
        ensureOpen();
        conn_->close();
    }

private:
    void ensureOpen() const {
        if (!conn_->isOpen()) throw objectClosed();
    }

    // Shared with the recordsets and queries, which keep the file open while
    // they live, as long as nobody closes the database explicitly.
    std::shared_ptr<Connection> conn_;
    std::string path_;
};

}  // namespace

std::uint64_t openCount() { return openedCount.load(); }
int openDatabaseCount() { return detail::openFiles.load(); }

std::shared_ptr<Database> openDatabase(const std::string& path, const OpenOptions& options) {
    ++openedCount;
    bool regular = false;
    std::uint64_t size = 0;
    if (auto r = detail::fileInfo(path, regular, size); !r) throw fileError(r, path);
    // Every file of ours is a whole number of pages; anything else is not one
    // (or was cut short).
    if (!regular || size % kPageSize != 0) throw unrecognized(path);

    unsigned char page[kPageSize];
    std::size_t got = 0;
    if (auto r = detail::readStart(path, page, sizeof page, got); !r) throw fileError(r, path);
    // Shorter than one page (an empty file included), or a plain unencrypted
    // database: not a file of ours.
    if (got < kPageSize || std::memcmp(page, "SQLite format 3", 16) == 0) throw unrecognized(path);

    const std::string password = passwordOf(options.connect);
    detail::Salt salt;
    std::memcpy(salt.data(), page, salt.size());
    const auto cached = detail::cachedKey(password, salt);
    const detail::RawKey key = cached ? *cached : detail::deriveKey(password, salt);

    auto conn = std::make_shared<Connection>();
    conn->path = path;
    const int flags = options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    std::string keyText = detail::rawKeyText(key);
    int rc = tryOpen(*conn, flags, keyText);
    detail::wipe(keyText);
    if (rc == SQLITE_OK) {
        if (!cached) detail::rememberKey(password, salt, key);
    } else if ((rc & 0xff) == SQLITE_NOTADB) {
        // The right key decrypts the first page's header even when the rest of
        // the file is damaged.
        if (detail::pageOneDecrypts(page, got, key)) throw unrecognized(path);
        // Let SQLCipher derive the key itself, in case the file was written with
        // settings other than the defaults assumed above; it is slow but rare.
        rc = tryOpen(*conn, flags, password);
        if (rc != SQLITE_OK) throw notValidPassword();
    } else {
        if ((rc & 0xff) == SQLITE_CANTOPEN && !detail::readable(path)) throw noPermission(path);
        throw detail::sqliteError(*conn, rc);
    }
    configure(*conn, options);
    return std::make_shared<SqlDatabase>(std::move(conn));
}

std::shared_ptr<Database> createDatabase(const std::string& path, const std::string& password) {
    if (password.empty()) throw engineError(err::NotValidPassword, "Not a valid password: a new database needs one.");
    if (detail::entryExists(path)) throw engineError(err::DatabaseExists, "Database '" + path + "' already exists.");
    // Exclusive: never overwrite a file that appeared in the meantime.
    if (auto r = detail::createExclusive(path); !r) throw fileError(r, path);
    try {
        auto conn = std::make_shared<Connection>();
        conn->path = path;
        const detail::Salt salt = detail::randomSalt();
        const detail::RawKey key = detail::deriveKey(password, salt);
        std::string keyText = detail::rawKeyText(key, &salt);
        const int rc = tryOpen(*conn, SQLITE_OPEN_READWRITE, keyText);
        detail::wipe(keyText);
        if (rc != SQLITE_OK) throw detail::sqliteError(*conn, rc);
        detail::exec(*conn, std::string("CREATE TABLE ") + kQueryTable +
                                " (name TEXT PRIMARY KEY COLLATE NOCASE, sql TEXT NOT NULL)");
        detail::rememberKey(password, salt, key);
        configure(*conn, OpenOptions{});
        return std::make_shared<SqlDatabase>(std::move(conn));
    } catch (...) {
        detail::removeFile(path);
        throw;
    }
}

}  // namespace qor::database::engine
