// Importing a 50,000-fixture season into a fixtures file: the whole import
// (read, match, write, commit) into a new file, and a second import of the
// same source that finds every fixture unchanged. Counters report fixtures
// per second; both runs must account for every fixture.
#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "database/QORDatabase.h"
#include "interchange/FixtureStore.h"
#include "interchange/Source.h"
#include "support/World.h"

namespace {

namespace ix = qor::interchange;
constexpr int kFixtures = 50000;

// A season of 50,000 matches in the open football form: 500 rounds of 100
// matches among 200 clubs, local London times across several clock changes.
std::string season() {
    std::string json = "{\"name\": \"Benchmark League\", \"matches\": [\n";
    const QDate start(2020, 1, 4);
    for (int i = 0; i < kFixtures; ++i) {
        const int round = i / 100, slot = i % 100;
        const QDate day = start.addDays(round * 7 + slot % 3);
        const char* times[] = {"12:30", "15:00", "17:30", "20:00"};
        json += std::string(i ? ",\n" : "") + "{\"round\": \"Round " + std::to_string(round + 1) + "\", \"date\": \"" +
                day.toString(Qt::ISODate).toStdString() + "\", \"time\": \"" + times[slot % 4] +
                "\", \"team1\": \"Club " + std::to_string(slot * 2) + "\", \"team2\": \"Club " +
                std::to_string(slot * 2 + 1) + "\", \"ground\": \"Ground " + std::to_string(slot) + "\"}";
    }
    return json + "\n]}\n";
}

void BM_ImportSeason(benchmark::State& state) {
    // The library's settings from a registry of its own, not the machine's.
    qor::test::World world;
    const bool again = state.range(0) == 1;
    QTemporaryDir dir;
    const std::string source = dir.filePath("season.json").toStdString();
    {
        QFile f(QString::fromStdString(source));
        f.open(QIODevice::WriteOnly);
        const std::string text = season();
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = dir.filePath("f" + QString::number(run++) + ".qor").toStdString();
        std::vector<ix::SourceWarning> warnings;
        if (again) {
            auto read = ix::readSourceFile(source, std::nullopt, {"", "Europe/London", ""});
            ix::importIntoFile(file, {{"season.json", read.fixtures}}, {}, warnings);
        }
        state.ResumeTiming();
        auto read = ix::readSourceFile(source, std::nullopt, {"", "Europe/London", ""});
        const auto counts = ix::importIntoFile(file, {{"season.json", read.fixtures}}, {}, warnings);
        const std::size_t expected = again ? counts[0].unchanged : counts[0].added;
        if (expected != static_cast<std::size_t>(kFixtures)) state.SkipWithError("not every fixture was accounted for");
        state.PauseTiming();
        QFile::remove(QString::fromStdString(file));
        state.ResumeTiming();
    }
    state.counters["fixtures_per_second"] =
        benchmark::Counter(static_cast<double>(kFixtures) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::string(again ? "second import, all unchanged" : "into a new file") + "; Qt " + QT_VERSION_STR +
                   ", SQLCipher on SQLite " + sqlite3_libversion() + " through the engine, one prepared statement per table");
}
BENCHMARK(BM_ImportSeason)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
