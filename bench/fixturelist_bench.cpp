// The fixture list on selections of 1,000, 10,000 and 100,000 fixtures: opening
// a selection up to the last row of its first page, and each of the four moves.
// A move must cost the same whatever the selection's size.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "automation/Date.h"
#include "controls/fixturelist/FixtureList.h"
#include "database/QORDatabase.h"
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
// day centred on today, so that the selection opens in its middle, and stored
// query FixtureList1; "data.qor" is shared by copy.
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
    const double first = Date::fromParts(2026, 12, 20).serial() - (count / 2) / 3.0;
    char sql[512];
    std::snprintf(sql, sizeof sql,
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
                  "INSERT INTO fixtures (id, gmtdate, info1l, info1r, info2a, info2b, info3a, info3b, imagename, "
                  "teamid) SELECT i, %.6f + i / 3.0, 'L', 'R', 'Kick-off \xC2\xB6H\xC2\xB6', 'Cup', 'Home ' || i, "
                  "'Away', 'crest.png', 7 FROM n",
                  count - 1, first);
    db->execute(sql);
    db->createQueryDef("FixtureList1",
                       "PARAMETERS p_startdate DATETIME, p_enddate DATETIME, p_teamid LONG; "
                       "SELECT * FROM fixtures WHERE teamid = p_teamid AND gmtdate >= p_startdate AND "
                       "gmtdate <= p_enddate ORDER BY gmtdate");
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

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_SelectFixtureMode) SIZES;
BENCHMARK(BM_MoveNextPage) SIZES;
BENCHMARK(BM_MovePrevPage) SIZES;
BENCHMARK(BM_MoveNextLine) SIZES;
BENCHMARK(BM_MovePrevLine) SIZES;

}  // namespace

BENCHMARK_MAIN();
