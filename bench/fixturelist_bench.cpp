// The fixture list on selections of 1,000 to 1,000,000 fixtures written in
// random order, with an index on gmtdate: opening a selection up to the last
// row of its first page, and each of the four moves, against raw SQLite doing
// the database work of the same page (RawSelect: the count, the position of
// today, the page's rows and one lookup per marked text; RawPageMove: the next
// page's rows by rowid from a keyset held in memory, and the lookups). A move
// must cost the same whatever the selection's size. ExpandStringMarker is the
// cost of one marked text.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>
#include <string>

#include "automation/Date.h"
#include "controls/fixturelist/FixtureList.h"
#include "database/QORDatabase.h"
#include "database/qorapp.h"
#include "database/engine/Engine.h"
#include "support/World.h"

namespace {

using qor::automation::Date;

// No trap window: nothing outside the benchmark may reach the control.
struct BenchWorld {
    qor::test::World world{{.trap = qor::test::Trap::Off}};
    QTemporaryDir dir;

    BenchWorld() {
        auto data = qor::database::engine::createDatabase(file("data.qor"), qor::database::databasePassword());
        data->execute("CREATE TABLE data (id TEXT, field TEXT)");
        data->execute("CREATE TABLE strings (id TEXT, field TEXT)");
        data->execute("INSERT INTO data (id, field) VALUES ('registrypath', 'Software\\Bench'), ('teamid', '7')");
        data->execute("INSERT INTO strings (id, field) VALUES ('ax_fixtures_p_H', 'at home')");
        data->close();
    }
    std::string path() const { return dir.path().toStdString() + "/"; }
    std::string file(const std::string& name) const { return path() + name; }
};

BenchWorld& world() {
    static BenchWorld w;
    return w;
}

// One application folder per size holding "fixtures.qor" with three fixtures a
// day centred on today, written in random order (7919 is prime to every size
// used), so that the selection opens in its middle, the index on gmtdate and
// stored query FixtureList1; "data.qor" is shared by copy.
constexpr const char* kSelection =
    "SELECT * FROM fixtures WHERE teamid = p_teamid AND gmtdate >= p_startdate AND gmtdate <= p_enddate ORDER BY gmtdate";

double firstDate(int count) { return Date::fromParts(2026, 12, 20).serial() - (count / 2) / 3.0; }

std::string appFolder(int count) {
    static std::map<int, std::string> folders;
    if (auto it = folders.find(count); it != folders.end()) return it->second;
    const std::string folder = world().file("app" + std::to_string(count)) + "/";
    QDir().mkpath(QString::fromStdString(folder));
    QFile::copy(QString::fromStdString(world().file("data.qor")), QString::fromStdString(folder + "data.qor"));

    auto db = qor::database::engine::createDatabase(folder + "fixtures.qor", qor::database::databasePassword());
    db->execute(
        "CREATE TABLE fixtures (id LONG, gmtdate DATETIME, info1l TEXT, info1r TEXT, info2a TEXT, info2b TEXT, "
        "info3a TEXT, info3b TEXT, imagename TEXT, teamid LONG)");
    // In random order (7919 is prime to every size used); the ids tell the fixtures apart.
    db->execute("BEGIN");
    auto insert = db->temporaryQueryDef(
        "PARAMETERS k Long, d DateTime; INSERT INTO fixtures (id, gmtdate, info1l, info1r, info2a, info2b, info3a, "
        "info3b, imagename, teamid) VALUES (k, d, 'L', 'R', 'Kick-off \xC2\xB6H\xC2\xB6', 'Cup', 'Home ' & k, 'Away', "
        "'crest.png', 7)");
    for (int i = 0; i < count; ++i) {
        const int k = static_cast<int>((static_cast<std::int64_t>(i) * 7919) % count);
        insert->setParameter("k", qor::automation::Variant(std::int32_t(k)));
        insert->setParameter("d", qor::automation::Variant(Date(firstDate(count) + k / 3.0)));
        insert->execute();
    }
    db->execute("COMMIT");
    db->execute("CREATE INDEX fixtures_gmtdate ON fixtures (gmtdate)");
    db->createQueryDef("FixtureList1",
                       std::string("PARAMETERS p_startdate DATETIME, p_enddate DATETIME, p_teamid LONG; ") + kSelection);
    db->close();
    return folders[count] = folder;
}

struct Control {
    qor::controls::FixtureList m;
    std::int64_t rows = 0;
    explicit Control(int count) {
        m.fixtureInfo.connect([this](std::int16_t&, std::string&, std::string&, std::string&, std::string&,
                                     std::string&, std::string&, std::string&) { ++rows; });
        m.start(appFolder(count));
    }
    void select() { m.selectFixtureMode(1, Date::fromParts(2000, 1, 1), Date::fromParts(2099, 12, 31)); }
};

void BM_SelectFixtureMode(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Control c(count);
    for (auto _ : state) c.select();
    state.counters["rows/iter"] = benchmark::Counter(static_cast<double>(c.rows) / state.iterations());
}

template <bool (qor::controls::FixtureList::*Move)()>
void moveBenchmark(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Control c(count);
    c.select();
    for (auto _ : state) {
        if (!(c.m.*Move)()) {
            // At an end of the selection: go back to today's page untimed.
            state.PauseTiming();
            c.m.refreshDisplay();
            state.ResumeTiming();
        }
    }
}

void BM_MoveNextPage(benchmark::State& s) { moveBenchmark<&qor::controls::FixtureList::moveNextPage>(s); }
void BM_MovePrevPage(benchmark::State& s) { moveBenchmark<&qor::controls::FixtureList::movePrevPage>(s); }
void BM_MoveNextLine(benchmark::State& s) { moveBenchmark<&qor::controls::FixtureList::moveNextLine>(s); }
void BM_MovePrevLine(benchmark::State& s) { moveBenchmark<&qor::controls::FixtureList::movePrevLine>(s); }

// --- Raw SQLite doing the database work of the same pages ------------------------

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

struct Raw {
    sqlite3* fixtures = nullptr;
    sqlite3* data = nullptr;
    sqlite3_stmt* lookup = nullptr;
    explicit Raw(const std::string& folder) {
        for (auto [db, name] : {std::pair{&fixtures, "fixtures.qor"}, std::pair{&data, "data.qor"}}) {
            check(sqlite3_open_v2((folder + name).c_str(), db, SQLITE_OPEN_READWRITE, nullptr), *db);
            const std::string pw = qor::database::databasePassword();
            sqlite3_key(*db, pw.data(), static_cast<int>(pw.size()));
            check(sqlite3_exec(*db, "PRAGMA cache_size = -4096", nullptr, nullptr, nullptr), *db);
        }
        lookup = prepare(data, "SELECT field FROM strings WHERE id = ?1");
    }
    ~Raw() {
        sqlite3_finalize(lookup);
        sqlite3_close_v2(fixtures);
        sqlite3_close_v2(data);
    }
    static sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        return st;
    }
    // The eight rows a stepped statement stands on, each with its marked text looked up.
    int readPage(sqlite3_stmt* st, int rc) {
        int rows = 0;
        for (; rows < 8 && rc == SQLITE_ROW; ++rows, rc = sqlite3_step(st)) {
            for (int c = 2; c < 9; ++c) {
                std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                benchmark::DoNotOptimize(text);
            }
            sqlite3_bind_text(lookup, 1, "ax_fixtures_p_H", -1, SQLITE_STATIC);
            if (sqlite3_step(lookup) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(lookup, 0));
            sqlite3_reset(lookup);
        }
        return rows;
    }
};

// selectFixtureMode's database work: the count, today's position, the page.
void BM_SelectFixtureMode_Raw(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Raw raw(appFolder(count));
    const std::string where = "FROM fixtures WHERE teamid = 7 AND gmtdate >= ?2 AND gmtdate <= ?3";
    sqlite3_stmt* total = Raw::prepare(raw.fixtures, ("SELECT count(*) " + where).c_str());
    sqlite3_stmt* before = Raw::prepare(raw.fixtures, ("SELECT count(*) " + where + " AND gmtdate < ?1").c_str());
    sqlite3_stmt* seek = Raw::prepare(
        raw.fixtures, "SELECT * FROM fixtures WHERE teamid = 7 AND gmtdate >= ?1 AND gmtdate <= ?3 ORDER BY gmtdate LIMIT 8");
    int rows = 0;
    for (auto _ : state) {
        for (sqlite3_stmt* st : {total, before, seek}) {
            sqlite3_bind_double(st, 1, Date::fromParts(2026, 12, 20).serial());
            sqlite3_bind_double(st, 2, Date::fromParts(2000, 1, 1).serial());
            sqlite3_bind_double(st, 3, Date::fromParts(2099, 12, 31).serial());
        }
        sqlite3_step(total);
        sqlite3_step(before);
        benchmark::DoNotOptimize(sqlite3_column_int(total, 0) + sqlite3_column_int(before, 0));
        sqlite3_reset(total);
        sqlite3_reset(before);
        rows = raw.readPage(seek, sqlite3_step(seek));
        sqlite3_reset(seek);
    }
    if (rows != 8) state.SkipWithError("the raw page is not full");
    for (auto* st : {total, before, seek}) sqlite3_finalize(st);
    state.SetLabel("SQLite " + std::string(sqlite3_libversion()) + " (SQLCipher)");
}

// A page move's database work: the next page's rows by rowid, and the lookups.
void BM_MoveNextPage_Raw(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Raw raw(appFolder(count));
    std::vector<std::int64_t> keyset;
    {
        sqlite3_stmt* ids = Raw::prepare(raw.fixtures, "SELECT rowid FROM fixtures WHERE teamid = 7 ORDER BY gmtdate");
        while (sqlite3_step(ids) == SQLITE_ROW) keyset.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_finalize(ids);
    }
    sqlite3_stmt* fetch = Raw::prepare(raw.fixtures, "SELECT * FROM fixtures WHERE rowid IN (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    const auto n = static_cast<std::int64_t>(keyset.size());
    std::int64_t at = n / 2;
    for (auto _ : state) {
        at += 7;
        if (at > n - 16) at = n / 4;
        for (int k = 0; k < 8; ++k) sqlite3_bind_int64(fetch, k + 1, keyset[static_cast<std::size_t>(at + k)]);
        benchmark::DoNotOptimize(raw.readPage(fetch, sqlite3_step(fetch)));
        sqlite3_reset(fetch);
    }
    sqlite3_finalize(fetch);
    state.SetLabel("SQLite " + std::string(sqlite3_libversion()) + " (SQLCipher)");
}

// One marked text expanded: a lookup in the strings of "data.qor".
void BM_ExpandStringMarker(benchmark::State& state) {
    qor::database::QORDatabase data;
    if (!data.start(appFolder(1000), "data.qor").empty()) {
        state.SkipWithError("data.qor did not open");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(qor::database::qorapp::expandStringMarker(data, "Kick-off \xC2\xB6H\xC2\xB6"));
    state.SetLabel("SQLite " + qor::database::engine::sqliteVersion());
}
BENCHMARK(BM_ExpandStringMarker)->Unit(benchmark::kMicrosecond);

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_SelectFixtureMode) SIZES;
BENCHMARK(BM_SelectFixtureMode_Raw) SIZES;
BENCHMARK(BM_MoveNextPage) SIZES;
BENCHMARK(BM_MoveNextPage_Raw) SIZES;
BENCHMARK(BM_MovePrevPage) SIZES;
BENCHMARK(BM_MoveNextLine) SIZES;
BENCHMARK(BM_MovePrevLine) SIZES;

}  // namespace

BENCHMARK_MAIN();
