// The engine against the alternatives a developer would reach for: session
// opens (remembered key, a key derived on every open, an unencrypted file), and
// a dynaset over 100,000 fixtures ordered by date, found at a date and read for
// one page of eight rows, against raw SQLite on the same encrypted file and
// QSqlQuery on an unencrypted copy.
//
// What the page figures compare: every contender runs the same query text on
// a connection opened once, with the same 16 MiB page cache, so that the
// decrypted pages are kept alike and each iteration pays for the query, not
// for decryption. Each runs on a table without an index on gmtdate
// (indexed:0) and with one (indexed:1). The engine's dynaset holds the whole
// result and its count; RawSqlite_StopAtPage stops stepping after the page (no
// count, the least any cursor can do), RawSqlite_WholeResult steps to the end
// as knowing the count requires; QSqlQuery is the default scrollable query and
// QSqlQuery_ForwardOnly the cheaper one a careful Qt user would choose.
// bytes_per_row is what the dynaset holds for the rows, for 9 columns.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "automation/Date.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "database/engine/Recordset_p.h"

namespace {

using namespace qor;

constexpr int kRows = 100000;
constexpr const char* kQuery = "SELECT * FROM fixtures ORDER BY gmtdate";
const double kFirstDate = automation::Date::fromParts(2026, 8, 1).serial();
const double kStep = 15.0 / (24 * 60);  // a fixture every quarter of an hour
// Halfway through the season.
const double kFindDate = kFirstDate + kStep * (kRows / 2) + kStep / 2;
const std::string kCriterion = [] {
    const auto p = automation::Date(kFindDate).parts();
    char buf[64];
    std::snprintf(buf, sizeof buf, "gmtdate>=#%02d/%02d/%04d %02d:%02d:%02d#", p.month, p.day, p.year, p.hour, p.minute,
                  p.second);
    return std::string(buf);
}();

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
}

// One folder with the fixture table twice: encrypted as the library writes
// it, and as a plain SQLite copy; variant 1 also has an index on gmtdate.
struct Fixture {
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString() + "/";
    std::string encrypted[2];
    std::string plain[2];

    Fixture() {
        for (int indexed = 0; indexed < 2; ++indexed) {
            encrypted[indexed] = folder + "fixtures" + std::to_string(indexed) + ".qor";
            plain[indexed] = folder + "plain" + std::to_string(indexed) + ".sqlite";
            database::engine::createDatabase(encrypted[indexed], database::databasePassword())->close();
            fill(encrypted[indexed], true, indexed);
            fill(plain[indexed], false, indexed);
        }
    }

    static sqlite3* openRaw(const std::string& path, bool keyed) {
        sqlite3* db = nullptr;
        check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db, "open");
        if (keyed) {
            const std::string pw = database::databasePassword();
            sqlite3_key(db, pw.data(), static_cast<int>(pw.size()));
        }
        check(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), db, "probe");
        // The engine's own page cache size, so that both keep the same decrypted pages.
        check(sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr), db, "cache");
        return db;
    }

    static void fill(const std::string& path, bool keyed, bool indexed) {
        sqlite3* db = openRaw(path, keyed);
        check(sqlite3_exec(db,
                           "CREATE TABLE fixtures (id INTEGER PRIMARY KEY AUTOINCREMENT, gmtdate DATETIME, info1l TEXT, "
                           "info1r TEXT, info2a TEXT, info2b TEXT, info3a TEXT, info3b TEXT, imagename TEXT)",
                           nullptr, nullptr, nullptr),
              db, "create");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO fixtures (gmtdate, info1l, info1r, info2a, info2b, info3a, info3b, imagename) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                                 -1, &st, nullptr),
              db, "prepare");
        for (int i = 0; i < kRows; ++i) {
            // Inserted out of date order, so that the ORDER BY has work to do.
            const int k = static_cast<int>((static_cast<long long>(i) * 7919) % kRows);
            sqlite3_bind_double(st, 1, kFirstDate + kStep * k);
            const std::string texts[7] = {"Home team " + std::to_string(k % 40),
                                          "Away team " + std::to_string((k + 7) % 40),
                                          "Premier League",
                                          "Matchday " + std::to_string(k / 10),
                                          "\xC2\xB6" "tv\xC2\xB6",
                                          "Stadium " + std::to_string(k % 20),
                                          "c12_b" + std::to_string(k % 9)};
            for (int c = 0; c < 7; ++c) sqlite3_bind_text(st, c + 2, texts[c].c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (indexed) check(sqlite3_exec(db, "CREATE INDEX fixtures_date ON fixtures (gmtdate)", nullptr, nullptr, nullptr), db, "index");
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_close(db);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// --- Session opens --------------------------------------------------------

void BM_SessionStart_RememberedKey(benchmark::State& state) {
    auto& f = fixture();
    {
        database::QORDatabase warm;  // the first open of the process derives the key
        if (!warm.start(f.folder, "fixtures0.qor").empty()) state.SkipWithError("start failed");
    }
    for (auto _ : state) {
        database::QORDatabase session;
        benchmark::DoNotOptimize(session.start(f.folder, "fixtures0.qor"));
        session.closeDB();
    }
}
BENCHMARK(BM_SessionStart_RememberedKey)->Unit(benchmark::kMillisecond);

// What every open would cost if SQLCipher derived the key from the password each time.
void BM_SessionStart_KeyDerivedEachOpen(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        sqlite3* db = Fixture::openRaw(f.encrypted[0], true);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_SessionStart_KeyDerivedEachOpen)->Unit(benchmark::kMillisecond);

void BM_SessionStart_PlainSqlite(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        sqlite3* db = Fixture::openRaw(f.plain[0], false);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_SessionStart_PlainSqlite)->Unit(benchmark::kMillisecond);

// --- Open a dynaset, find today, read a page ------------------------------

void BM_FixturePage_Engine(benchmark::State& state) {
    auto& f = fixture();
    const int indexed = static_cast<int>(state.range(0));
    auto db = database::engine::openDatabase(f.encrypted[indexed],
                                             database::engine::OpenOptions{false, false, database::connectString()});
    static const char* kFields[] = {"gmtdate", "info1l", "info1r", "info2a", "info2b", "info3a", "info3b", "imagename"};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto rs = db->openRecordset(kQuery);
        rs->findFirst(kCriterion);
        for (int row = 0; row < 8 && !rs->eof(); ++row, rs->moveNext()) {
            for (const char* name : kFields) benchmark::DoNotOptimize(rs->field(name));
        }
        bytes = static_cast<database::engine::detail::Dynaset&>(*rs).memoryUsed();
        rs->close();
    }
    state.counters["bytes_per_row"] = static_cast<double>(bytes) / kRows;
}
BENCHMARK(BM_FixturePage_Engine)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same query stepped by hand: every row up to the date, then eight rows read.
void BM_FixturePage_RawSqlite_StopAtPage(benchmark::State& state) {
    auto& f = fixture();
    const int indexed = static_cast<int>(state.range(0));
    sqlite3* db = Fixture::openRaw(f.encrypted[indexed], true);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr), db, "prepare");
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW && sqlite3_column_double(st, 1) < kFindDate) {
        }
        for (int row = 0; row < 8 && rc == SQLITE_ROW; ++row, rc = sqlite3_step(st)) {
            benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
            for (int c = 2; c < 9; ++c) {
                std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                benchmark::DoNotOptimize(text);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_FixturePage_RawSqlite_StopAtPage)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Stepped to the end, as knowing the record count (which the fixture list pages by) requires.
void BM_FixturePage_RawSqlite_WholeResult(benchmark::State& state) {
    auto& f = fixture();
    const int indexed = static_cast<int>(state.range(0));
    sqlite3* db = Fixture::openRaw(f.encrypted[indexed], true);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr), db, "prepare");
        int count = 0, read = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++count;
            if (read < 8 && sqlite3_column_double(st, 1) >= kFindDate) {
                ++read;
                for (int c = 2; c < 9; ++c) {
                    std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                     static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                    benchmark::DoNotOptimize(text);
                }
            }
        }
        benchmark::DoNotOptimize(count);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_FixturePage_RawSqlite_WholeResult)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void fixturePageQSqlQuery(benchmark::State& state, bool forwardOnly) {
    auto& f = fixture();
    const int indexed = static_cast<int>(state.range(0));
    const QString name = QStringLiteral("bench%1%2").arg(indexed).arg(forwardOnly ? 1 : 0);
    {
        QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        qdb.setDatabaseName(QString::fromStdString(f.plain[indexed]));
        if (!qdb.open()) {
            state.SkipWithError("QSQLITE driver not available");
            return;
        }
        QSqlQuery(QStringLiteral("PRAGMA cache_size = -16384"), qdb);
        for (auto _ : state) {
            QSqlQuery q(qdb);
            q.setForwardOnly(forwardOnly);
            q.exec(QString::fromLatin1(kQuery));
            bool ok = q.next();
            while (ok && q.value(1).toDouble() < kFindDate) ok = q.next();
            for (int row = 0; row < 8 && ok; ++row, ok = q.next()) {
                for (int c = 1; c < 9; ++c) benchmark::DoNotOptimize(q.value(c).toString());
            }
        }
        qdb.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void BM_FixturePage_QSqlQuery(benchmark::State& state) { fixturePageQSqlQuery(state, false); }
BENCHMARK(BM_FixturePage_QSqlQuery)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FixturePage_QSqlQuery_ForwardOnly(benchmark::State& state) { fixturePageQSqlQuery(state, true); }
BENCHMARK(BM_FixturePage_QSqlQuery_ForwardOnly)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the SQL drivers are plugins of the application
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
