/*
 * Statements flow through run(), which translates them against the schema of the open database and
 * hands the SQL to rows() to be prepared, bound, stepped and turned into text. A crosstab makes
 * that trip twice, because its headings must be queried before the final translation. The handle
 * and the schema object describe the same database, so raw() and run() call forget() on the schema
 * after statements that may change tables. Failures surface as automation::Error where the
 * language has a number for them, which errorOf() extracts, and as std::runtime_error otherwise.
 */
#pragma once
// A raw in-memory connection with the query language's functions registered on
// a fixed clock and the United States formats, and a runner that translates a
// statement, binds its parameters by name and returns the rows as text
// ("a|b|Null"), so that tests compare whole results in one line.
#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/Ascii.h"
#include "automation/Date.h"
#include "automation/Error.h"
#include "automation/Variant.h"
#include "database/engine/EngineError.h"
#include "database/engine/jet/Functions.h"
#include "database/engine/jet/Translator.h"

namespace qor::test::jet {

namespace jet = database::engine::jet;

// Wednesday 20 August 2025, 10:30 local time: between the first and second
// matchdays of the season the fixture holds.
inline automation::Date fixedNow() { return automation::Date::fromParts(2025, 8, 20, 10, 30, 0); }

inline std::shared_ptr<const jet::Context> context(jet::LocaleFormats formats = jet::LocaleFormats::usEnglish(),
                                                   automation::Date now = fixedNow()) {
    auto c = std::make_shared<jet::Context>();
    // The lambda holds its own copy of the moment, so the clock stands still however often a
    // statement reads it.
    c->now = [now] { return now; };
    c->formats = std::move(formats);
    return c;
}

using Parameters = std::map<std::string, automation::Variant>;

class JetConnection {
public:
    explicit JetConnection(std::shared_ptr<const jet::Context> ctx = context()) {
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open an in-memory database");
        }
        jet::registerFunctions(db_, std::move(ctx));
        // Built only now because it takes the handle, which is null until the open above succeeds.
        schema_ = std::make_unique<jet::ConnectionSchema>(db_);
    }
    // This body runs before schema_ is destroyed. The v2 close accepts statements that are not yet
    // finalized and puts off the real closing until the last of them is gone.
    ~JetConnection() { sqlite3_close_v2(db_); }
    // The destructor closes db_, so a copy would close the same handle a second time.
    JetConnection(const JetConnection&) = delete;
    JetConnection& operator=(const JetConnection&) = delete;

    sqlite3* db() const { return db_; }
    jet::ConnectionSchema& schema() { return *schema_; }

    // SQLite's own SQL, for setting up.
    void raw(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocates the message, so it is copied into a string before being freed and
            // can still be used in the exception.
            const std::string m = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(m + " in: " + sql);
        }
        schema_->forget();
    }

    jet::Translation translate(const std::string& jetSql, const jet::TranslateOptions& options = {}) {
        return jet::translate(jetSql, *schema_, options);
    }

    // Runs a statement of the language; throws automation::Error as the engine
    // would (3061 for parameters left without a value).
    std::vector<std::string> run(const std::string& jetSql, const Parameters& parameters = {}) {
        jet::Translation t = translate(jetSql);
        // Only a crosstab fills crosstabHeadings, with a query whose first column lists the
        // headings. It runs with the same parameters; its text rows are dropped and only the
        // collected values are kept. The second translation reads them through a pointer, so the
        // vector must live until translate() returns.
        if (!t.crosstabHeadings.empty()) {
            std::vector<automation::Variant> headings;
            for (const auto& row : rows(t.crosstabHeadings, t, parameters, &headings)) (void)row;
            jet::TranslateOptions options;
            options.crosstabHeadings = &headings;
            t = translate(jetSql, options);
        }
        const auto out = rows(t.sql, t, parameters, nullptr);
        if (t.kind != jet::Translation::Kind::Select) schema_->forget();
        return out;
    }

    // One value: SELECT expression.
    std::string value(const std::string& expression, const Parameters& parameters = {}) {
        const auto r = run("SELECT " + expression, parameters);
        if (r.size() != 1) throw std::runtime_error("not one row: " + expression);
        return r[0];
    }

    // Chooses by the storage class of the value, not by the declared column type: a date bound as
    // a serial comes back as a plain number, and True as -1.
    static std::string text(sqlite3_stmt* st, int i) {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL: return "Null";
        case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT: return automation::formatNumber(sqlite3_column_double(st, i));
        default: return reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        }
    }

private:
    std::vector<std::string> rows(const std::string& sql, const jet::Translation& t, const Parameters& parameters,
                                  std::vector<automation::Variant>* firstColumn) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            const std::string m = sqlite3_errmsg(db_);
            throw std::runtime_error("SQLite refuses " + sql + ": " + m);
        }
        // All parameters are looked up before anything is thrown, so the error carries the full
        // count of missing ones. Names match without regard to case; if two keys differ only in
        // case, the later one in map order wins. Supplied names that the statement does not use
        // are ignored.
        std::size_t missing = 0;
        for (std::size_t i = 0; i < t.parameters.size(); ++i) {
            const auto& p = t.parameters[i];
            const automation::Variant* v = nullptr;
            for (const auto& [name, value] : parameters) {
                if (automation::ascii::equalsNoCase(name, p.name)) v = &value;
            }
            if (!v) {
                ++missing;
                continue;
            }
            // SQLite numbers parameters from 1, the translation's list from 0: the entry at i = 0
            // binds to index 1.
            const int index = static_cast<int>(i) + 1;
            switch (v->type()) {
            case automation::VarType::Null:
            case automation::VarType::Empty: sqlite3_bind_null(st, index); break;
            // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the string need not
            // outlive it.
            case automation::VarType::String: sqlite3_bind_text(st, index, v->asString().c_str(), -1, SQLITE_TRANSIENT); break;
            case automation::VarType::Boolean: sqlite3_bind_int(st, index, v->toBoolean() ? -1 : 0); break;
            case automation::VarType::Integer:
            case automation::VarType::Long: sqlite3_bind_int64(st, index, v->toLong()); break;
            case automation::VarType::Date: sqlite3_bind_double(st, index, v->toDate().serial()); break;
            case automation::VarType::Double: sqlite3_bind_double(st, index, v->toDouble()); break;
            }
        }
        if (missing) {
            sqlite3_finalize(st);
            throw database::engine::tooFewParameters(missing);
        }
        std::vector<std::string> out;
        int rc;
        // rc is kept after the loop because both the normal end and a failure leave it; only
        // SQLITE_DONE means that the rows are complete.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) row += '|';
                row += text(st, c);
            }
            // Used for crosstab headings, which must stay values rather than text. Whole numbers
            // are widened to Double here, so 3 is passed on as 3.0.
            if (firstColumn) {
                switch (sqlite3_column_type(st, 0)) {
                case SQLITE_NULL: firstColumn->push_back(automation::Variant::null()); break;
                case SQLITE_INTEGER:
                case SQLITE_FLOAT: firstColumn->emplace_back(sqlite3_column_double(st, 0)); break;
                default: firstColumn->emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
                }
            }
            out.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            sqlite3_reset(st);
            // Copied before the statement is finalized, since later SQLite calls may overwrite the
            // connection's message. functionError() then gets the first chance to turn it into an
            // error of the language.
            const std::string m = sqlite3_errmsg(db_);
            sqlite3_finalize(st);
            if (auto e = jet::functionError(m)) throw *e;
            throw std::runtime_error("SQLite fails " + sql + ": " + m);
        }
        sqlite3_finalize(st);
        return out;
    }

    sqlite3* db_ = nullptr;
    std::unique_ptr<jet::ConnectionSchema> schema_;
};

// The error number a call throws, 0 when it returns.
template <class F>
std::int32_t errorOf(F&& f) {
    // Only automation::Error is caught. A std::runtime_error, such as SQL that SQLite refuses,
    // passes through and fails the test instead of being taken for a number.
    try {
        f();
    } catch (const automation::Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace qor::test::jet
