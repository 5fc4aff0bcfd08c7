#pragma once
// What the query language's targets share: an in-memory connection of the
// engine's SQLite with the language's functions registered on a fixed clock
// and the United States formats, the tables of a fixtures file holding a
// season of 385 fixtures (or the first of them), a few stored queries, and a runner that executes a
// translated statement within a time limit and rolls back whatever it changed.
//
// The runner's properties: SQLite takes every statement the translator gives
// (a refusal is a finding), and a statement that runs either gives its rows or
// fails with an error the engine reports as its own (a function's error, a
// key the table already holds, the time limit, SQLite's own arithmetic limits).
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "automation/Ascii.h"
#include "automation/Date.h"
#include "automation/Error.h"
#include "automation/Variant.h"
#include "database/engine/jet/Functions.h"
#include "database/engine/jet/Schema.h"
#include "database/engine/jet/Translator.h"

namespace qor::fuzz {

namespace jet = database::engine::jet;

// A slow query (a join of the table with itself a few times) is stopped here:
// the fuzzer looks for faults, not for the time such a query takes.
inline constexpr std::chrono::milliseconds kQueryLimit{100};
inline constexpr int kRowLimit = 2000;
inline constexpr int kFixtureRows = 385;

// A statement the translator gave that SQLite refuses or that fails in a way
// the engine could not report as its own.
[[noreturn]] inline void finding(const char* what, const std::string& sql, const char* message) {
    std::fprintf(stderr, "%s: %s\n  in: %.2000s\n", what, message, sql.c_str());
    std::abort();
}

class JetDb {
public:
    explicit JetDb(int fixtureRows = kFixtureRows) {
        QOR_FUZZ_CHECK(sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK);
        auto context = std::make_shared<jet::Context>();
        context->now = [] { return automation::Date::fromParts(2025, 8, 20, 10, 30, 0); };
        context->formats = jet::LocaleFormats::usEnglish();
        jet::registerFunctions(db_, context);
        sqlite3_progress_handler(db_, 1000, &JetDb::progress, this);
        raw("CREATE TABLE fixtures (id INTEGER PRIMARY KEY AUTOINCREMENT, gmtdate DATETIME, homeid LONG, awayid LONG, "
            "home YESNO, away YESNO, neutral YESNO, [round] TEXT(20), info1l TEXT(50), info1r TEXT(50), info2a TEXT(50), "
            "info2b TEXT(50), homegoals SHORT, awaygoals SHORT, rating DOUBLE, price CURRENCY, notes MEMO, played YESNO)");
        raw("CREATE TABLE teams (id LONG PRIMARY KEY, name TEXT(50), short TEXT(30))");
        raw("CREATE TABLE strings (id TEXT(50), field TEXT(100))");
        raw("CREATE INDEX fixtures_gmtdate ON fixtures (gmtdate)");
        static const char* const kClubs[] = {"Arsenal FC", "Chelsea FC", "Liverpool FC", "Everton FC", "Fulham FC",
                                             "Brentford FC", "Burnley FC", "Leeds United FC", "Sunderland AFC",
                                             "AFC Bournemouth", "Atlético Madrid", "Real Madrid CF", "Wolverhampton Wanderers FC",
                                             "Newcastle United FC", "Tottenham Hotspur FC", "West Ham United FC",
                                             "Aston Villa FC", "Manchester City FC", "Manchester United FC", "Crystal Palace FC"};
        constexpr int clubs = static_cast<int>(std::size(kClubs));
        raw("BEGIN");
        for (int i = 0; i < clubs; ++i) {
            const std::string name = kClubs[i];
            raw("INSERT INTO teams VALUES (" + std::to_string(i + 1) + ", " + quote(name) + ", " + quote(name.substr(0, 8)) + ")");
        }
        for (int i = 0; i < fixtureRows; ++i) {
            const int home = i % clubs, away = (i * 7 + 3) % clubs;
            // Kick-offs from 16 August 2025 on, three or four days apart, some still without one.
            const std::string date = i % 37 == 5 ? "NULL" : std::to_string(45885.0 + i * 0.875 + (i % 4) * 0.0625);
            const bool played = i < 30;
            raw("INSERT INTO fixtures (gmtdate, homeid, awayid, home, away, neutral, [round], info1l, info1r, info2a, info2b, "
                "homegoals, awaygoals, rating, price, notes, played) VALUES (" +
                date + ", " + std::to_string(home + 1) + ", " + std::to_string(away + 1) + ", " + (home == 0 ? "-1" : "0") +
                ", " + (away == 0 ? "-1" : "0") + ", 0, " + quote("Matchday " + std::to_string(i / 10 + 1)) + ", " +
                quote(i % 37 == 5 ? "Postponed" : "Sat 16 Aug 2025") + ", " + quote(i % 37 == 5 ? "TBC" : "15:00") + ", " +
                quote(kClubs[home]) + ", " + quote(kClubs[away]) + ", " + (played ? std::to_string(i % 4) : "NULL") + ", " +
                (played ? std::to_string(i % 3) : "NULL") + ", " + std::to_string(i * 0.25) + ", " +
                std::to_string(i % 50) + ".5, " + (i % 5 == 0 ? "NULL" : quote("Note " + std::to_string(i))) + ", " +
                (played ? "-1" : "0") + ")");
        }
        raw("INSERT INTO strings VALUES ('Postponed', 'Postponed'), ('tbc', 'TBC'), ('Cancelled', NULL)");
        raw("COMMIT");
        schema_.emplace(db_);
    }
    ~JetDb() { sqlite3_close_v2(db_); }
    JetDb(const JetDb&) = delete;
    JetDb& operator=(const JetDb&) = delete;

    sqlite3* db() const { return db_; }
    const jet::Schema& schema() const { return schema_->schema; }

    // A translated statement run as the engine would: a query gives its rows
    // (at most kRowLimit), anything else runs inside a savepoint rolled back
    // after it, so that every input meets the same tables.
    void run(const jet::Translation& t) {
        if (t.kind == jet::Translation::Kind::Transaction || t.sql.empty()) return;
        if (t.kind == jet::Translation::Kind::Select) {
            query(t.sql, t.parameters.size());
            if (t.table) {
                const jet::TableSelect& s = *t.table;
                std::string sql = "SELECT " + s.rowid + ", " + s.columns + " FROM " + s.from;
                if (!s.where.empty()) sql += " WHERE " + s.where;
                if (!s.orderBy.empty()) sql += " ORDER BY " + s.orderBy;
                query(sql, t.parameters.size());
            }
            return;
        }
        raw("SAVEPOINT fuzz");
        // A definition passes to SQLite word by word: a table it names may not
        // be there, and SQLite's refusal is the engine's error. An INSERT or
        // UPDATE names its target columns as written, and SQLite says which
        // one the table does not have.
        query(t.sql, t.parameters.size(),
              t.kind == jet::Translation::Kind::Definition ? Refusal::Any : Refusal::TargetColumns);
        raw("ROLLBACK TO fuzz");
        raw("RELEASE fuzz");
        schema_->forget();
    }

    // Runs sql, binding ?1..?n to a few kinds of value; returns the first
    // column of the rows it gives.
    enum class Refusal { None, TargetColumns, Any };
    std::vector<automation::Variant> query(const std::string& sql, std::size_t parameters, Refusal mayRefuse = Refusal::None) {
        sqlite3_stmt* st = nullptr;
        deadline_ = std::chrono::steady_clock::now() + kQueryLimit;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
            if (refusalAcceptable(mayRefuse, sqlite3_errmsg(db_))) return {};
            finding("SQLite refuses the translation", sql, sqlite3_errmsg(db_));
        }
        if (!st) return {};  // only a comment: nothing to run
        if (static_cast<std::size_t>(sqlite3_bind_parameter_count(st)) > parameters) {
            finding("the translation uses more parameters than it lists", sql, "");
        }
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) bind(st, i);
        std::vector<automation::Variant> first;
        int rc = SQLITE_OK;
        int rows = 0;
        while (rows < kRowLimit && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            if (sqlite3_column_count(st) == 0) continue;
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_NULL: first.push_back(automation::Variant::null()); break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: first.emplace_back(sqlite3_column_double(st, 0)); break;
            default: first.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
            }
        }
        if (rows < kRowLimit && rc != SQLITE_DONE) {
            sqlite3_reset(st);
            const int code = sqlite3_extended_errcode(db_) & 0xff;
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_finalize(st);
            if (!acceptable(code, message)) finding("the statement fails in a way the engine cannot report", sql, message.c_str());
            return first;
        }
        sqlite3_finalize(st);
        return first;
    }

    void raw(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            finding("the fixed tables do not build", sql, message ? message : "?");
        }
    }

private:
    // The schema of the connection, read again after a statement that may have changed it.
    struct OwnSchema {
        explicit OwnSchema(sqlite3* db) : schema(db) {}
        struct Queries : jet::Schema {
            explicit Queries(sqlite3* db) : tables(db) {}
            const jet::TableInfo* table(std::string_view name) const override { return tables.table(name); }
            std::optional<std::string> storedQuery(std::string_view name) const override {
                static const std::pair<const char*, const char*> kQueries[] = {
                    {"FixtureList1", "PARAMETERS p_teamid Long; SELECT * FROM fixtures WHERE homeid = p_teamid OR awayid = p_teamid "
                                     "ORDER BY gmtdate"},
                    {"Upcoming", "SELECT id, gmtdate, info2a & ' v ' & info2b AS game FROM FixtureList1 WHERE gmtdate > Now()"},
                    {"Teams", "SELECT name FROM teams UNION SELECT info2a FROM fixtures"},
                    {"Loop", "SELECT * FROM Loop"},
                    {"Removal", "DELETE FROM fixtures"},
                };
                for (const auto& [n, sql] : kQueries) {
                    if (automation::ascii::equalsNoCase(n, name)) return std::string(sql);
                }
                return std::nullopt;
            }
            jet::ConnectionSchema tables;
        };
        void forget() { schema.tables.forget(); }
        Queries schema;
    };

    static int progress(void* self) {
        return std::chrono::steady_clock::now() > static_cast<JetDb*>(self)->deadline_ ? 1 : 0;
    }

    // What SQLite may refuse of a translation: a table named twice under one
    // name, and the target columns of a change, which the translator passes on as written.
    static bool refusalAcceptable(Refusal kind, std::string_view message) {
        auto starts = [&](std::string_view prefix) { return message.substr(0, prefix.size()) == prefix; };
        if (kind == Refusal::Any || starts("ambiguous column name")) return true;
        return kind == Refusal::TargetColumns &&
               (starts("no such column") || message.find(" has no column named ") != std::string_view::npos ||
                message.find(" values for ") != std::string_view::npos ||
                starts("all VALUES must have the same number of terms"));
    }

    // The errors a statement may end with: the functions' own (in the form
    // functionError reads), a key or a value the table refuses, the time
    // limit, and SQLite's integer overflow in Sum.
    static bool acceptable(int code, const std::string& message) {
        if (jet::functionError(message)) return true;
        switch (code) {
        case SQLITE_INTERRUPT:
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_NOMEM:
        case SQLITE_TOOBIG: return true;
        default: return message == "integer overflow";
        }
    }

    void bind(sqlite3_stmt* st, int i) {
        switch (i % 6) {
        case 0: sqlite3_bind_null(st, i); break;
        case 1: sqlite3_bind_int(st, i, 1); break;
        case 2: sqlite3_bind_text(st, i, "Arsenal FC", -1, SQLITE_STATIC); break;
        case 3: sqlite3_bind_double(st, i, 45890.625); break;
        case 4: sqlite3_bind_text(st, i, "8/20/2025", -1, SQLITE_STATIC); break;
        default: sqlite3_bind_int(st, i, -1); break;
        }
    }

    static std::string quote(const std::string& s) {
        std::string out = "'";
        for (char c : s) {
            if (c == '\'') out += '\'';
            out += c;
        }
        return out + "'";
    }

    sqlite3* db_ = nullptr;
    std::optional<OwnSchema> schema_;
    std::chrono::steady_clock::time_point deadline_{};
};

// The translator's errors: automation::Error with the engine's numbers and a
// text that says what is wrong. Anything else escaping is a finding.
inline void checkTranslationError(const automation::Error& e) {
    QOR_FUZZ_CHECK(!e.description().empty());
    switch (e.number()) {
    case automation::errc::engine::SyntaxError:
    case automation::errc::engine::UndefinedFunction:
    case automation::errc::engine::NoSuchTable:
    case automation::errc::engine::CharactersAfterEnd:
    case automation::errc::engine::TypeMismatchInCriteria:
    case automation::errc::engine::UnknownNameInCriteria: return;
    default: std::fprintf(stderr, "error %d: %s\n", e.number(), e.description().c_str()); QOR_FUZZ_CHECK(false);
    }
}

}  // namespace qor::fuzz
