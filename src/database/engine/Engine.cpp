#include "database/engine/Engine.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "database/engine/Codec_p.h"
#include "automation/Ascii.h"
#include "database/engine/EngineError.h"
#include "database/engine/FileAccess_p.h"
#include "database/engine/Language_p.h"
#include "database/engine/Recordsets_p.h"
#include "database/engine/Sqlite_p.h"
#include "database/engine/Values_p.h"

namespace qor::database::engine {

using automation::Variant;
using detail::Connection;
using detail::Statement;

namespace {

std::atomic<std::uint64_t> openedCount{0};

using detail::kQueryTable;
constexpr const char* kBusySetting = "QOR_DATABASE_BUSY_TIMEOUT_MS";
// Ten minutes: a longer wait is taken for a mistake rather than a wish.
constexpr int kLongestBusyTimeoutMs = 600000;

automation::Error fileNotFound(const std::string& path) {
    return engineError(err::FileNotFound, "Could not find file '" + path + "'.");
}
automation::Error unrecognized(const std::string& path) {
    return engineError(err::UnrecognizedFormat, "Unrecognized database format '" + path + "'.");
}
automation::Error noPermission(const std::string& path) {
    return engineError(err::NoPermission, "Cannot open the file '" + path + "': permission denied.");
}

automation::Error fileError(const detail::FileResult& result, const std::string& path) {
    switch (result.problem) {
    case detail::FileProblem::NoPermission: return noPermission(path);
    case detail::FileProblem::NotFound: return fileNotFound(path);
    case detail::FileProblem::Exists: return engineError(err::DatabaseExists, "Database '" + path + "' already exists.");
    default: return engineError(err::EngineFailure, "Cannot open the file '" + path + "': " + result.reason + ".");
    }
}

int busyTimeoutOf(const OpenOptions& options) {
    if (options.busyTimeoutMs >= 0) return std::min(options.busyTimeoutMs, kLongestBusyTimeoutMs);
    return busyTimeoutSetting();
}

void configure(Connection& conn, const OpenOptions& options) {
    // Decrypting a page costs more than reading it: keep up to 4 MiB of
    // decrypted pages (a keyset of a million rows walks about 17 MiB of index,
    // which no cache of a sensible size keeps anyway).
    detail::exec(conn, "PRAGMA cache_size = -4096");
    if (options.exclusive) detail::exec(conn, "PRAGMA locking_mode = EXCLUSIVE");
    Statement mode = conn.prepare("PRAGMA journal_mode");
    const unsigned char* journal = mode.step() ? sqlite3_column_text(mode.get(), 0) : nullptr;
    conn.walMode = journal && automation::ascii::equalsNoCase(reinterpret_cast<const char*>(journal), "wal");
}

bool hasQueryTable(Connection& conn) {
    Statement st = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    st.bind(1, Variant(kQueryTable));
    return st.step();
}

std::string textOf(const Statement& st, int column) {
    const auto* p = sqlite3_column_text(st.get(), column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st.get(), column)))
             : std::string();
}

// The parameters a statement's translation names, with no value yet; none
// for a text that does not translate (opening it reports why).
std::shared_ptr<detail::ParameterValues> parametersOf(Connection& conn, const std::string& sql) {
    auto values = std::make_shared<detail::ParameterValues>();
    try {
        for (const auto& p : detail::readQuery(conn, sql)->translation.parameters) {
            values->declared.push_back(Parameter{p.name, p.declaredType});
        }
    } catch (const automation::Error&) {
    }
    values->values.resize(values->declared.size());
    return values;
}

std::size_t missingValues(const detail::ParameterValues& values) {
    std::size_t missing = 0;
    for (const auto& v : values.values) missing += v ? 0 : 1;
    return missing;
}

// The values for the parameters of a translation: the query's own when they
// are the same names (so that a requery takes the values of its moment), else
// the values of the names it has (the tables changed since it was read).
std::shared_ptr<detail::ParameterValues> valuesFor(const std::shared_ptr<detail::ParameterValues>& values,
                                                   const jet::Translation& translation) {
    bool same = translation.parameters.size() == values->declared.size();
    for (std::size_t i = 0; same && i < values->declared.size(); ++i) {
        same = automation::ascii::equalsNoCase(translation.parameters[i].name, values->declared[i].name);
    }
    if (same) return values;
    auto out = std::make_shared<detail::ParameterValues>();
    for (const auto& p : translation.parameters) {
        out->declared.push_back(Parameter{p.name, p.declaredType});
        out->values.emplace_back();
        for (std::size_t i = 0; i < values->declared.size(); ++i) {
            if (automation::ascii::equalsNoCase(values->declared[i].name, p.name)) out->values.back() = values->values[i];
        }
    }
    return out;
}

class StoredQuery final : public QueryDef {
public:
    StoredQuery(std::shared_ptr<Connection> conn, std::string name, std::string sql)
        : conn_(std::move(conn)), name_(std::move(name)), sql_(std::move(sql)), values_(parametersOf(*conn_, sql_)) {}

    const std::string& name() const override { return name_; }
    const std::string& sql() const override { return sql_; }
    std::vector<Parameter> parameters() const override { return values_->declared; }

    void setParameter(const std::string& name, const Variant& value) override {
        const std::size_t i = indexOf(name);
        try {
            values_->values[i] = detail::convertForKind(detail::kindOfDeclaredType(values_->declared[i].type.c_str()), value);
        } catch (const automation::Error&) {
            throw engineError(err::ConversionError);
        }
    }

    Variant parameter(const std::string& name) const override {
        const auto& v = values_->values[indexOf(name)];
        return v ? *v : Variant::null();
    }

    std::shared_ptr<Recordset> openRecordset(RecordsetType type) override {
        if (!conn_->isOpen()) throw objectClosed();
        const auto query = detail::readQuery(*conn_, sql_);
        const auto values = valuesFor(values_, query->translation);
        if (const std::size_t missing = missingValues(*values)) throw tooFewParameters(missing);
        return detail::openRecordset(conn_, *query, values, type);
    }

    void execute() override {
        if (!conn_->isOpen()) throw objectClosed();
        const auto query = detail::readQuery(*conn_, sql_);
        const jet::Translation& translation = query->translation;
        if (translation.kind == jet::Translation::Kind::Select) {
            throw engineError(err::CannotExecuteSelect, "Cannot execute a select query.");
        }
        const auto values = valuesFor(values_, translation);
        if (const std::size_t missing = missingValues(*values)) throw tooFewParameters(missing);
        {
            // The connection keeps the prepared statement for the next run; a lent
            // statement goes back reset, holding no lock and no value between runs.
            Statement st = conn_->prepare(translation.sql);
            // Parameter i is ?i in the translation.
            const int count = sqlite3_bind_parameter_count(st.get());
            for (int i = 1; i <= count && static_cast<std::size_t>(i) <= values->values.size(); ++i) {
                st.bind(i, *values->values[static_cast<std::size_t>(i - 1)]);
            }
            while (st.step()) {
            }
        }
        if (translation.kind == jet::Translation::Kind::Definition) detail::schemaChanged(*conn_);
    }

private:
    std::size_t indexOf(const std::string& name) const {
        for (std::size_t i = 0; i < values_->declared.size(); ++i) {
            if (automation::ascii::equalsNoCase(values_->declared[i].name, name)) return i;
        }
        throw itemNotFound();
    }

    std::shared_ptr<Connection> conn_;
    std::string name_;
    std::string sql_;
    std::shared_ptr<detail::ParameterValues> values_;
};

class SqlDatabase final : public Database {
public:
    // identity: what the path named just before the file was opened, so that
    // a file put there while it opened is taken for a replacement, never missed.
    SqlDatabase(std::shared_ptr<Connection> conn, const detail::FileIdentity& identity)
        : conn_(std::move(conn)), path_(conn_->path), identity_(identity) {
        saltKnown_ = conn_->readRaw(salt_, sizeof salt_, 0);
    }

    std::shared_ptr<Recordset> openRecordset(const std::string& sql, RecordsetType type) override {
        ensureOpen();
        const auto query = detail::readQuery(*conn_, sql);
        if (!query->translation.parameters.empty()) throw tooFewParameters(query->translation.parameters.size());
        return detail::openRecordset(conn_, *query, nullptr, type);
    }

    void execute(const std::string& sql) override {
        ensureOpen();
        // Not kept among the read queries: an action's text usually carries its values.
        const auto translation = jet::translate(sql, *conn_->schema);
        if (translation.kind == jet::Translation::Kind::Select) {
            throw engineError(err::CannotExecuteSelect, "Cannot execute a select query.");
        }
        if (!translation.parameters.empty()) throw tooFewParameters(translation.parameters.size());
        {
            Statement st = conn_->prepare(translation.sql);
            while (st.step()) {
            }
        }
        if (translation.kind == jet::Translation::Kind::Definition) detail::schemaChanged(*conn_);
    }

    std::shared_ptr<QueryDef> queryDef(const std::string& name) override {
        ensureOpen();
        if (!hasQueryTable(*conn_)) throw itemNotFound();
        Statement st = conn_->prepare(std::string("SELECT name, sql FROM ") + kQueryTable + " WHERE name = ?1 COLLATE NOCASE");
        st.bind(1, Variant(name));
        if (!st.step()) throw itemNotFound();
        return std::make_shared<StoredQuery>(conn_, textOf(st, 0), textOf(st, 1));
    }

    std::vector<std::string> queryDefNames() override {
        ensureOpen();
        std::vector<std::string> names;
        if (!hasQueryTable(*conn_)) return names;
        Statement st = conn_->prepare(std::string("SELECT name FROM ") + kQueryTable + " ORDER BY name COLLATE NOCASE");
        while (st.step()) names.push_back(textOf(st, 0));
        return names;
    }

    std::shared_ptr<QueryDef> createQueryDef(const std::string& name, const std::string& sql) override {
        ensureOpen();
        if (name.empty() || name.find_first_of("[]") != std::string::npos) {
            throw engineError(err::InvalidArgument, "'" + name + "' is not a valid name for a stored query.");
        }
        // Refuse text that can never run; tables unknown today may be created later.
        try {
            const auto translation = jet::translate(sql, *conn_->schema);
            int rc = SQLITE_OK;
            Statement check = conn_->tryPrepare(translation.sql, rc);
            if (rc != SQLITE_OK) {
                auto error = detail::sqliteError(*conn_, rc);
                if (error.number() != err::NoSuchTable) throw error;
            } else if (!check && translation.crosstabHeadings.empty()) {
                throw syntaxError("Syntax error in query: the statement is empty.");
            }
        } catch (const automation::Error& e) {
            if (e.number() != err::NoSuchTable) throw;
        }
        detail::exec(*conn_, std::string("CREATE TABLE IF NOT EXISTS ") + kQueryTable +
                                 " (name TEXT PRIMARY KEY COLLATE NOCASE, sql TEXT NOT NULL)");
        Statement st = conn_->prepare(std::string("INSERT OR REPLACE INTO ") + kQueryTable + " (name, sql) VALUES (?1, ?2)");
        st.bind(1, Variant(name));
        st.bind(2, Variant(sql));
        st.step();
        st.release();
        // A statement may name the query as a table.
        detail::schemaChanged(*conn_);
        return std::make_shared<StoredQuery>(conn_, name, sql);
    }

    std::shared_ptr<QueryDef> temporaryQueryDef(const std::string& sql) override {
        ensureOpen();
        return std::make_shared<StoredQuery>(conn_, std::string(), sql);
    }

    std::vector<std::string> tableNames() override {
        ensureOpen();
        Statement st = conn_->prepare(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
            "AND name <> ?1 COLLATE NOCASE ORDER BY name COLLATE NOCASE");
        st.bind(1, Variant(kQueryTable));
        std::vector<std::string> names;
        while (st.step()) names.push_back(textOf(st, 0));
        return names;
    }

    const std::string& path() const override { return path_; }
    bool isOpen() const override { return conn_->isOpen(); }

    bool isFileAtPath() const override {
        ensureOpen();
        detail::FileIdentity now;
        if (!detail::fileIdentity(path_, now) || now != identity_) return false;
        // The same file rewritten in place: read through the open handle, the
        // first bytes are what lies there now (a file cut short reads as another).
        unsigned char salt[sizeof salt_];
        if (!saltKnown_ || !conn_->readRaw(salt, sizeof salt, 0)) return false;
        return std::memcmp(salt, salt_, sizeof salt) == 0;
    }

    void close() override {
        ensureOpen();
        conn_->close();
    }

private:
    void ensureOpen() const {
        if (!conn_->isOpen()) throw objectClosed();
    }

    // Shared with the recordsets and queries, which keep the file open while
    // they live, as long as nobody closes the database explicitly. Recordsets
    // hold no statement of it between calls (a forward-only one excepted, until
    // its end), only their rows' identities and the text of their queries.
    std::shared_ptr<Connection> conn_;
    std::string path_;
    detail::FileIdentity identity_;
    unsigned char salt_[16] = {};
    bool saltKnown_ = false;
};

}  // namespace

std::uint64_t openCount() { return openedCount.load(); }
int openDatabaseCount() { return detail::openFiles.load(); }

std::string sqliteVersion() { return sqlite3_libversion(); }

bool encryptsFiles() { return detail::encrypts(); }

int busyTimeoutSetting() {
    const char* text = std::getenv(kBusySetting);
    if (!text || !*text) return kDefaultBusyTimeoutMs;
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [rest, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || rest != end || value < 0) return kDefaultBusyTimeoutMs;
    return std::min(value, kLongestBusyTimeoutMs);
}

std::shared_ptr<Database> openDatabase(const std::string& path, const OpenOptions& options) {
    ++openedCount;
    bool regular = false;
    std::uint64_t size = 0;
    if (auto r = detail::fileInfo(path, regular, size); !r) throw fileError(r, path);
    if (!regular) throw unrecognized(path);
    detail::FileIdentity identity;
    detail::fileIdentity(path, identity);
    auto conn = std::make_shared<Connection>(path);
    detail::openFile(*conn, options, busyTimeoutOf(options));
    configure(*conn, options);
    detail::prepareLanguage(*conn, options.queryContext);
    return std::make_shared<SqlDatabase>(std::move(conn), identity);
}

std::shared_ptr<Database> createDatabase(const std::string& path, const std::string& password,
                                         std::shared_ptr<const jet::Context> queryContext) {
    if (password.empty()) throw engineError(err::NotValidPassword, "Not a valid password: a new database needs one.");
    if (detail::entryExists(path)) throw engineError(err::DatabaseExists, "Database '" + path + "' already exists.");
    // Exclusive: never overwrite a file that appeared in the meantime. Nothing
    // else has this new file open, so closing it drops nobody's lock.
    if (auto r = detail::createExclusive(path); !r) throw fileError(r, path);
    try {
        auto conn = std::make_shared<Connection>(path);
        detail::createFile(*conn, password, busyTimeoutSetting());
        detail::exec(*conn, std::string("CREATE TABLE ") + kQueryTable +
                                " (name TEXT PRIMARY KEY COLLATE NOCASE, sql TEXT NOT NULL)");
        configure(*conn, OpenOptions{});
        detail::prepareLanguage(*conn, std::move(queryContext));
        detail::FileIdentity identity;
        detail::fileIdentity(path, identity);
        return std::make_shared<SqlDatabase>(std::move(conn), identity);
    } catch (...) {
        detail::removeFile(path);
        throw;
    }
}

}  // namespace qor::database::engine
