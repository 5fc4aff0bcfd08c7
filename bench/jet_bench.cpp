// The query language's functions in a WHERE clause against the same selection
// written in SQLite's own SQL, on 100,000 fixtures (one every quarter of an
// hour) in an encrypted file whose pages all stay in the page cache, so that
// each iteration pays for the query alone. Both sides scan the whole table
// (there is no index on gmtdate) and step through the rows they select; the
// fixture checks that they select the same rows before anything is timed.
//
//   DateDiff:  DateDiff('d', Date(), gmtdate) Between 0 And 7
//      plain:  gmtdate >= <today> AND gmtdate < <today + 8>
//        and:  CAST(gmtdate AS INTEGER) - <today> BETWEEN 0 AND 7
//   Format:    Format(gmtdate, 'yyyy') = '2027'
//      plain:  strftime('%Y', gmtdate + 2415018.5) = '2027'
//
// Engine_*: the same selections through the engine's own openRecordset (a
// forward-only read of the translated statement on a connection with the
// functions registered), on a file of the engine's with the same rows, against
// the plain sides above. Engine_FindWildcards: a find of a pattern of many
// wildcards ('*?*?*?*?*?*?*#') over a dynaset of 385 rows that it never
// matches but at the last one.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>
#include <unicode/uversion.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "automation/Date.h"
#include "database/engine/Engine.h"
#include "database/engine/jet/Functions.h"
#include "database/engine/jet/Translator.h"

namespace {

using namespace qor;
namespace jet = database::engine::jet;

// At one fixture every fifteen minutes this covers about 1,041 days, so the data runs from August
// 2026 into June 2029 and holds the whole of 2027, the year the Format queries ask for.
constexpr int kRows = 100000;

// Midnight at the start of the first day. Since 96 steps make a day, each later midnight has a row
// of its own, which puts a row exactly on the edges of the selected ranges.
double kFirst() { return automation::Date::fromParts(2026, 8, 1).serial(); }
// Halfway through the fixtures.
automation::Date now() { return automation::Date::fromParts(2027, 6, 1, 10, 30, 0); }

// A step that yields a row or ends normally passes as success. When opening leaves no connection
// behind, the message comes from the code alone, as there is no handle to ask.
void check(int rc, sqlite3* db, const std::string& what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
}

// Owns the temporary encrypted file and its one connection, built on the first call of get() and
// removed at exit. Statements from prepare() belong to the caller, who must finalize them.
class Fixture {
public:
    static Fixture& get() {
        static Fixture f;
        return f;
    }

    sqlite3* db() const { return db_; }

    // Translates a condition into SQL that SQLite can prepare, resolving names against the schema
    // of the open connection. The table must therefore exist before this is called.
    std::string jet(const std::string& where) {
        jet::ConnectionSchema schema(db_);
        return jet::translate("SELECT id FROM fixtures WHERE " + where, schema).sql;
    }

    // Steps through every row of the query; returns their number.
    std::int64_t count(sqlite3_stmt* st) {
        // Reading the id of each row makes the step deliver a value, not just a position. Ids are
        // assigned from 1 upwards, so the test holds for each row and n is the number of rows.
        std::int64_t n = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) n += sqlite3_column_int64(st, 0) > 0;
        // The loop ends on an error as well as on the last row; without this check a failed scan
        // would pass as a short count.
        check(rc, db_, "step");
        // Rewinds the statement so that the next call runs it from the start without preparing it
        // again.
        sqlite3_reset(st);
        return n;
    }

    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), db_, sql);
        return st;
    }

    std::string versions() const {
        std::string cipher = "?";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            cipher = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
        return std::string("SQLite ") + sqlite3_libversion() + ", SQLCipher " + cipher + ", ICU " + U_ICU_VERSION;
    }

private:
    Fixture() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/qor-jet-bench-XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("no temporary folder");
        dir_ = dir;
        path_ = dir_ + "/fixtures.qor";
        check(sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db_, "open");
        const std::string key = "bench";
        // The key has to be set before any statement reads or writes the file, hence its place
        // directly after opening.
        sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
        // A negative size counts KiB, so this allows 128 MiB, enough to keep the whole table in
        // memory after one scan.
        exec("PRAGMA cache_size = -131072");
        auto context = std::make_shared<jet::Context>();
        // Fixes the clock for the language's Date(). The plain queries take their day from the
        // same now(), so both sides select around one date, whatever day the benchmark runs.
        context->now = [] { return now(); };
        // SQLite resolves function names while preparing, so the functions must be on the
        // connection before any translated query is prepared.
        jet::registerFunctions(db_, context);
        exec("CREATE TABLE fixtures (id INTEGER PRIMARY KEY, gmtdate DATETIME, homeid LONG, info2a TEXT)");
        // One transaction around all inserts; otherwise each row would be committed to disk
        // separately.
        exec("BEGIN");
        sqlite3_stmt* st = prepare("INSERT INTO fixtures (gmtdate, homeid, info2a) VALUES (?1, ?2, ?3)");
        const double step = 15.0 / (24 * 60);
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_double(st, 1, kFirst() + i * step);
            // Cycles through 1 to 20, giving each team 5,000 rows.
            sqlite3_bind_int(st, 2, i % 20 + 1);
            const std::string name = "Team " + std::to_string(i % 20 + 1);
            // SQLite keeps its own copy, because name ends with this iteration while the binding
            // stays on the statement.
            sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(st), db_, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec("COMMIT");
    }

    ~Fixture() {
        sqlite3_close_v2(db_);
        // The file goes first, since rmdir removes only an empty folder.
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }

    void exec(const std::string& sql) { check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), db_, sql); }

    std::string dir_, path_;
    sqlite3* db_ = nullptr;
};

// The day as a number literal for the SQL text: 1 June 2027, 10:30 has serial 46539.4375, its date
// part is 46539 and the result is "46539.0".
std::string today() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", now().datePart().serial());
    return buf;
}

std::string todayPlus(int days) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", now().datePart().serial() + days);
    return buf;
}

// Between includes both ends, so this selects eight calendar days, today and the seven after it: 8
// * 96 = 768 rows.
const std::string kDateDiffJet = "DateDiff('d', Date(), gmtdate) Between 0 And 7";
// Selects the 365 days of 2027, 365 * 96 = 35,040 rows.
const std::string kFormatJet = "Format(gmtdate, 'yyyy') = '2027'";

// The upper bound is exclusive and lies eight days on, at 46547.0, so that the last quarter hours
// of the seventh day after today still count.
std::string dateDiffPlain() { return "SELECT id FROM fixtures WHERE gmtdate >= " + today() + " AND gmtdate < " + todayPlus(8); }
std::string dateDiffPlainCast() {
    // The cast cuts off the time of day: 46546.99 becomes 46546, and less 46539 that is 7, still
    // selected. Unlike the range, it computes on the column for each row.
    return "SELECT id FROM fixtures WHERE CAST(gmtdate AS INTEGER) - " + today() + " BETWEEN 0 AND 7";
}
// Adding 2415018.5 turns a serial, counted in days from 30 December 1899, into the Julian day
// number that strftime expects.
std::string formatPlain() { return "SELECT id FROM fixtures WHERE strftime('%Y', gmtdate + 2415018.5) = '2027'"; }

// Times repeated scans of one prepared statement, so preparing is not part of the result. The
// expected count comes from the other formulation; a change to one side's condition needs the
// matching change on the other, or the benchmark is skipped.
void run(benchmark::State& state, const std::string& sql, std::int64_t expected) {
    Fixture& f = Fixture::get();
    sqlite3_stmt* st = f.prepare(sql);
    std::int64_t n = f.count(st);  // warms the page cache
    if (n != expected) {
        sqlite3_finalize(st);
        state.SkipWithError(("selected " + std::to_string(n) + " rows, the other side " + std::to_string(expected)).c_str());
        return;
    }
    for (auto _ : state) {
        n = f.count(st);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = static_cast<double>(n);
    state.SetLabel(f.versions());
}

std::int64_t rowsOf(const std::string& sql) {
    Fixture& f = Fixture::get();
    sqlite3_stmt* st = f.prepare(sql);
    const std::int64_t n = f.count(st);
    sqlite3_finalize(st);
    return n;
}

// The arguments are evaluated before run() starts its loop, so building the fixture, translating
// and counting the other side stay untimed.
void DateDiff_Jet(benchmark::State& state) { run(state, Fixture::get().jet(kDateDiffJet), rowsOf(dateDiffPlain())); }
void DateDiff_PlainRange(benchmark::State& state) { run(state, dateDiffPlain(), rowsOf(Fixture::get().jet(kDateDiffJet))); }
void DateDiff_PlainCast(benchmark::State& state) { run(state, dateDiffPlainCast(), rowsOf(dateDiffPlain())); }
void Format_Jet(benchmark::State& state) { run(state, Fixture::get().jet(kFormatJet), rowsOf(formatPlain())); }
void Format_Plain(benchmark::State& state) { run(state, formatPlain(), rowsOf(Fixture::get().jet(kFormatJet))); }
// The language's LIKE on a text column against SQLite's own.
void Like_Jet(benchmark::State& state) { run(state, Fixture::get().jet("info2a Like 'Team 1*'"), rowsOf("SELECT id FROM fixtures WHERE info2a LIKE 'Team 1%'")); }
// Matches "Team 1" and "Team 10" to "Team 19", 11 of the 20 teams, hence 55,000 rows.
void Like_Plain(benchmark::State& state) { run(state, "SELECT id FROM fixtures WHERE info2a LIKE 'Team 1%'", rowsOf(Fixture::get().jet("info2a Like 'Team 1*'"))); }

// The engine's file with the raw fixture's rows, opened with the same "now".
class EngineFixture {
public:
    static EngineFixture& get() {
        static EngineFixture f;
        return f;
    }
    database::engine::Database& db() { return *db_; }

    std::int64_t count(const std::string& sql) {
        // A recordset is opened on every call, so runEngine() times the opening along with the
        // reading, whereas run() reuses a prepared statement.
        auto rs = db_->openRecordset(sql, database::engine::RecordsetType::ForwardOnly);
        std::int64_t n = 0;
        for (; !rs->eof(); rs->moveNext()) n += rs->fieldAt(0).toLong() > 0;
        return n;
    }

private:
    EngineFixture() {
        char dir[] = "/tmp/qor-jet-engine-bench-XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("no temporary folder");
        dir_ = dir;
        auto context = std::make_shared<jet::Context>();
        context->now = [] { return now(); };
        db_ = database::engine::createDatabase(dir_ + "/fixtures.qor", "bench", context);
        db_->execute("CREATE TABLE fixtures (id COUNTER, gmtdate DATETIME, homeid LONG, info2a TEXT)");
        db_->execute("BEGIN");
        auto insert = db_->temporaryQueryDef(
            "PARAMETERS d DateTime, h Long, n Text; INSERT INTO fixtures (gmtdate, homeid, info2a) VALUES (d, h, n)");
        const double step = 15.0 / (24 * 60);
        // Start, step and team cycle must stay equal to those in Fixture, because the engine's
        // counts are checked against queries on that other file.
        for (int i = 0; i < kRows; ++i) {
            insert->setParameter("d", automation::Variant(automation::Date(kFirst() + i * step)));
            insert->setParameter("h", automation::Variant(std::int32_t(i % 20 + 1)));
            insert->setParameter("n", automation::Variant("Team " + std::to_string(i % 20 + 1)));
            insert->execute();
        }
        db_->execute("COMMIT");
        db_->execute("CREATE TABLE names (id COUNTER, s TEXT)");
        for (int i = 0; i < 385; ++i) {
            // Only the last text ends in a digit, which the # of the pattern requires. The 384
            // before it are 120 letters x and fail only after the wildcards have been tried.
            db_->execute("INSERT INTO names (s) VALUES ('" + std::string(120, 'x') + (i == 384 ? "7" : "") + "')");
        }
    }
    ~EngineFixture() {
        db_->close();
        std::remove((dir_ + "/fixtures.qor").c_str());
        rmdir(dir_.c_str());
    }

    std::string dir_;
    std::shared_ptr<database::engine::Database> db_;
};

// Same check and loop as run(), but the expected number comes from the raw file, so a difference
// in either the data or the translation stops the benchmark.
void runEngine(benchmark::State& state, const std::string& sql, std::int64_t expected) {
    EngineFixture& f = EngineFixture::get();
    std::int64_t n = f.count(sql);  // warms the page cache
    if (n != expected) {
        state.SkipWithError(("selected " + std::to_string(n) + " rows, the other side " + std::to_string(expected)).c_str());
        return;
    }
    for (auto _ : state) {
        n = f.count(sql);
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows"] = static_cast<double>(n);
    state.SetLabel(Fixture::get().versions());
}

void Engine_DateDiff_Jet(benchmark::State& state) {
    runEngine(state, "SELECT id FROM fixtures WHERE " + kDateDiffJet, rowsOf(dateDiffPlain()));
}
void Engine_DateDiff_PlainRange(benchmark::State& state) {
    runEngine(state, "SELECT id FROM fixtures WHERE gmtdate >= " + today() + " AND gmtdate < " + todayPlus(8),
              rowsOf(dateDiffPlain()));
}
void Engine_Format_Jet(benchmark::State& state) {
    runEngine(state, "SELECT id FROM fixtures WHERE " + kFormatJet, rowsOf(formatPlain()));
}

void Engine_FindWildcards(benchmark::State& state) {
    auto rs = EngineFixture::get().db().openRecordset("SELECT * FROM names ORDER BY id");
    const std::string criterion = "s LIKE '*?*?*?*?*?*?*#'";
    rs->findFirst(criterion);
    // Ids count from 1, so 385 is the last row in id order; landing there shows that the find
    // passed over all the others.
    if (rs->noMatch() || rs->field("id").toLong() != 385) {
        state.SkipWithError("the find does not land on the last row");
        return;
    }
    for (auto _ : state) {
        // Each iteration starts again from the first row, so that it repeats the same search.
        rs->moveFirst();
        rs->findFirst(criterion);
        benchmark::DoNotOptimize(rs->noMatch());
    }
    state.SetLabel(Fixture::get().versions());
}

BENCHMARK(DateDiff_Jet)->Unit(benchmark::kMillisecond);
BENCHMARK(DateDiff_PlainRange)->Unit(benchmark::kMillisecond);
BENCHMARK(DateDiff_PlainCast)->Unit(benchmark::kMillisecond);
BENCHMARK(Format_Jet)->Unit(benchmark::kMillisecond);
BENCHMARK(Format_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(Like_Jet)->Unit(benchmark::kMillisecond);
BENCHMARK(Like_Plain)->Unit(benchmark::kMillisecond);
// These also build the raw fixture, even when run alone, because it supplies their expected counts
// or the version label.
BENCHMARK(Engine_DateDiff_Jet)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_DateDiff_PlainRange)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_Format_Jet)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_FindWildcards)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
