// The cost of one countdown tick between refreshes: date arithmetic and eight
// picture assignments, no database.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/clock/Countdown.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "support/World.h"

namespace {

using qor::automation::Date;

void writeDb(const std::string& path, const std::vector<std::string>& statements,
             const std::vector<std::pair<std::string, std::string>>& queries = {}) {
    auto db = qor::database::engine::createDatabase(path, qor::database::databasePassword());
    for (const auto& s : statements) db->execute(s);
    for (const auto& [name, sql] : queries) db->createQueryDef(name, sql);
    db->close();
}

void BM_TickBetweenRefreshes(benchmark::State& state) {
    QTemporaryDir dir(QDir::tempPath() + "/qor-bench-XXXXXX");
    const std::string app = dir.path().toStdString() + "/";

    qor::test::World world{{.locale = "en_GB"}};
    qor::platform::SettableClock& utc = world.clock();

    writeDb(app + "data.qor", {"CREATE TABLE data (id TEXT, field TEXT)", "CREATE TABLE strings (id TEXT, field TEXT)",
                               "INSERT INTO data VALUES ('teamid', '7')"});
    const std::string start = qor::automation::formatNumber(Date::fromParts(2027, 2, 1, 15, 0, 0).serial());
    writeDb(app + "fixtures.qor",
            {"CREATE TABLE UserDates (gmtdate DATETIME, Description TEXT)",
             "CREATE TABLE fixtures (gmtdate DATETIME, home BIT, away BIT, description1 TEXT, description2 TEXT)",
             "INSERT INTO fixtures VALUES (" + start + ", -1, 0, '%1 %2%3', 'x')"},
            {{"countdown", "PARAMETERS teamid LONG, FromDateGMT DATETIME; SELECT * FROM fixtures ORDER BY gmtdate"}});
    std::filesystem::create_directories(app + "data3/numbers");
    for (const char* n : {"n_1", "n_2", "n_3", "n_4", "n_5", "n_6", "n_7", "n_8", "n_9", "n_0", "n_col", "n_empty"})
        std::ofstream(app + "data3/numbers/d" + n + ".QOR") << "picture";

    qor::controls::Countdown c;
    c.start(app);
    const auto opens = qor::database::engine::openCount();
    std::int64_t refreshes = 0;
    for (auto _ : state) {
        utc.advanceSeconds(1);
        if (c.iTicks() == qor::controls::Countdown::kRefreshTicks - 1) {
            // The 600th tick queries the file; it is not what is measured here.
            state.PauseTiming();
            c.tick();
            ++refreshes;
            state.ResumeTiming();
            continue;
        }
        c.tick();
    }
    if (qor::database::engine::openCount() != opens + static_cast<std::uint64_t>(refreshes))
        state.SkipWithError("a tick between refreshes opened a database");
    benchmark::DoNotOptimize(c.cell(11));
}
BENCHMARK(BM_TickBetweenRefreshes);

}  // namespace

BENCHMARK_MAIN();
