// The countdown: a tick between refreshes (date arithmetic and eight picture
// assignments, no database) in a fixed and in a real zone, and the ten-minute
// refresh (getDate) on 1,000 to 1,000,000 fixtures, one every quarter of an
// hour and every fourth the user's team's, with an index on gmtdate, against
// raw SQLite doing the same work and stopping at the first fixture that has not
// started (StopAtFirstRow). Each side is checked to find the same fixture and
// labelled with the SQLite release it runs on.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "controls/clock/Countdown.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "support/World.h"

namespace {

using qor::automation::Date;

std::string label(const std::string& version) { return "SQLite " + version + " (SQLCipher)"; }

void writeDb(const std::string& path, const std::vector<std::string>& statements,
             const std::vector<std::pair<std::string, std::string>>& queries = {}) {
    auto db = qor::database::engine::createDatabase(path, qor::database::databasePassword());
    for (const auto& s : statements) db->execute(s);
    for (const auto& [name, sql] : queries) db->createQueryDef(name, sql);
    db->close();
}

const Date& now() {
    static const Date utc = Date::fromParts(2026, 12, 20, 12, 0, 0);
    return utc;
}

// The countdown's query, as the sample's files hold it.
constexpr const char* kCountdown =
    "PARAMETERS teamid LONG, FromDateGMT DATETIME; SELECT gmtdate, home, away, description1, description2 "
    "FROM fixtures WHERE (homeid = [teamid] OR awayid = [teamid]) AND gmtdate >= [FromDateGMT] ORDER BY gmtdate";
// The same in SQLite's words, for the raw side: ?1 teamid, ?2 FromDateGMT.
constexpr const char* kCountdownRaw =
    "SELECT gmtdate, home, away, description1, description2 FROM fixtures "
    "WHERE (homeid = ?1 OR awayid = ?1) AND gmtdate >= ?2 ORDER BY gmtdate";

// An application folder with `rows` fixtures centred on now.
struct App {
    QTemporaryDir dir{QDir::tempPath() + "/qor-bench-XXXXXX"};
    std::string path = dir.path().toStdString() + "/";

    explicit App(int rows) {
        writeDb(path + "data.qor", {"CREATE TABLE data (id TEXT, field TEXT)", "CREATE TABLE strings (id TEXT, field TEXT)",
                                    "INSERT INTO data VALUES ('teamid', '7')", "INSERT INTO data VALUES ('registrypath', 'x')",
                                    "INSERT INTO strings VALUES ('ax_countdown_home', 'home')"});
        const double first = now().serial() - (rows / 2) * (15.0 / (24 * 60));
        writeDb(path + "fixtures.qor",
                {"CREATE TABLE UserDates (gmtdate DATETIME, Description TEXT)",
                 "INSERT INTO UserDates VALUES (#1000/1/1#, 'Disabled')",
                 "CREATE TABLE fixtures (id LONG, gmtdate DATETIME, homeid LONG, awayid LONG, home BIT, away BIT, "
                 "description1 TEXT, description2 TEXT)"},
                {{"countdown", kCountdown}});
        {
            // In random order (7919 is prime to every size used); the ids tell the fixtures apart.
            auto db = qor::database::engine::openDatabase(
                path + "fixtures.qor", qor::database::engine::OpenOptions{false, false, qor::database::connectString()});
            db->execute("BEGIN");
            auto insert = db->temporaryQueryDef(
                "PARAMETERS k Long, d DateTime, h Long; INSERT INTO fixtures (id, gmtdate, homeid, awayid, home, away, "
                "description1, description2) VALUES (k, d, h, 99, -1, 0, '%1 %2%3 #' & k, 'Kick-off %2')");
            for (int i = 0; i < rows; ++i) {
                const int k = static_cast<int>((static_cast<std::int64_t>(i) * 7919) % rows);
                insert->setParameter("k", qor::automation::Variant(std::int32_t(k)));
                insert->setParameter("d", qor::automation::Variant(Date(first + k * (15.0 / 1440))));
                insert->setParameter("h", qor::automation::Variant(std::int32_t(k % 4 == 0 ? 7 : k % 40 + 8)));
                insert->execute();
            }
            db->execute("COMMIT");
            db->execute("CREATE INDEX fixtures_gmtdate ON fixtures (gmtdate)");
            db->close();
        }
        std::filesystem::create_directories(path + "data3/numbers");
        for (const char* n : {"n_1", "n_2", "n_3", "n_4", "n_5", "n_6", "n_7", "n_8", "n_9", "n_0", "n_col", "n_empty"})
            std::ofstream(path + "data3/numbers/d" + n + ".QOR") << "picture";
    }
};

App& app(int rows) {
    static std::map<int, std::unique_ptr<App>> apps;
    auto& a = apps[rows];
    if (!a) a = std::make_unique<App>(rows);
    return *a;
}

// The services a control runs on, with the zone fixed (UTC+1) or a real one.
qor::test::WorldOptions worldIn(bool realZone) {
    return {.now = now(), .zone = realZone ? "Europe/London" : "UTC+01:00", .locale = "en_GB"};
}

// The fixture number at the end of a description ("... #123").
std::string fixtureOf(const std::string& description) {
    const auto hash = description.rfind('#');
    return hash == std::string::npos ? std::string() : description.substr(hash + 1);
}

void BM_TickBetweenRefreshes(benchmark::State& state) {
    qor::test::World world{worldIn(state.range(0) != 0)};
    qor::controls::Countdown c;
    c.start(app(1000).path);
    const auto opens = qor::database::engine::openCount();
    std::int64_t refreshes = 0;
    for (auto _ : state) {
        world.clock().advanceSeconds(1);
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
    state.SetLabel(state.range(0) ? "Europe/London" : "fixed UTC+1");
}
BENCHMARK(BM_TickBetweenRefreshes)->ArgName("realZone")->Arg(0)->Arg(1);

// What the raw side finds: the first fixture of the team that has not started.
std::string rawRefresh(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    std::string found;
    sqlite3_stmt* st = nullptr;
    // The switch row, then the query's text, then the query stepped to the first
    // fixture from now on: the same reads as the control's.
    sqlite3_prepare_v2(db, "SELECT Description FROM UserDates WHERE gmtdate = -328716", -1, &st, nullptr);
    const bool withUser = sqlite3_step(st) == SQLITE_ROW &&
                          std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "Enabled";
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT sql FROM qor_stored_queries WHERE name = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, withUser ? "countdownwithuser" : "countdown", -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW) throw std::runtime_error("no countdown query");
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, kCountdownRaw, -1, &st, nullptr);
    sqlite3_bind_int(st, 1, 7);
    sqlite3_bind_double(st, 2, now().serial() + 1.0 / 24 - 2);  // local now (UTC+1) less two days
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_double(st, 0) >= now().serial()) {
            found = fixtureOf(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
            benchmark::DoNotOptimize(sqlite3_column_int(st, 1) + sqlite3_column_int(st, 2));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 4));
            break;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return found;
}

// The raw key the engine remembers for a file, derived once, as the engine does.
std::string rawKey(const std::string& path) {
    unsigned char salt[16];
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(salt), sizeof salt);
    const std::string pw = qor::database::databasePassword();
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC_SHA1(pw.data(), static_cast<int>(pw.size()), salt, sizeof salt, 64000, sizeof key, key);
    std::string text = "x'";
    for (unsigned char b : key) {
        static constexpr const char* hex = "0123456789ABCDEF";
        text += hex[b >> 4];
        text += hex[b & 0xf];
    }
    return text + "'";
}

std::string engineRefresh(qor::controls::Countdown& c, std::string& description) {
    c.getDate();
    return fixtureOf(description);
}

void BM_CountdownRefresh_Engine(benchmark::State& state) {
    qor::test::World world{worldIn(true)};
    const App& a = app(static_cast<int>(state.range(0)));
    qor::controls::Countdown c;
    std::string description;
    c.fixtureInfo.connect([&](std::string& d1, std::string&) { description = d1; });
    c.start(a.path);
    const std::string want = rawRefresh(a.path + "fixtures.qor", rawKey(a.path + "fixtures.qor"));
    if (want.empty() || engineRefresh(c, description) != want) {
        state.SkipWithError("the control chose another fixture than the raw query");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(engineRefresh(c, description));
    state.SetLabel(label(qor::database::engine::sqliteVersion()) + ", fixture " + want);
}
BENCHMARK(BM_CountdownRefresh_Engine)->ArgName("rows")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_CountdownRefresh_StopAtFirstRow(benchmark::State& state) {
    const App& a = app(static_cast<int>(state.range(0)));
    const std::string file = a.path + "fixtures.qor";
    const std::string key = rawKey(file);
    std::string found;
    for (auto _ : state) benchmark::DoNotOptimize(found = rawRefresh(file, key));
    state.SetLabel(label(sqlite3_libversion()) + ", fixture " + found);
}
BENCHMARK(BM_CountdownRefresh_StopAtFirstRow)->ArgName("rows")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
