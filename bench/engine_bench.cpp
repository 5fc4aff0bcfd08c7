// The engine against the least that raw SQLite can do for the same work, on
// tables of 1,000 to 1,000,000 sixteen-column fixtures written in random order,
// a fixture every quarter of an hour, with an index on gmtdate:
//
// - FixturePage: open the selection ordered by gmtdate, find the first fixture
//   of "today" (the middle of the season) and read the eight rows of its page.
//   Raw sides: IndexSeek (WHERE gmtdate >= today ORDER BY gmtdate LIMIT 8, the
//   least any cursor can do, knowing neither the count nor the position) and
//   CountPositionSeek (the count, the position of today and the seek:
//   everything a cursor with an exact count and position needs);
//   KeysetReadSeek reads every rowid of the selection first, as a keyset that
//   keeps its rows against other processes' changes must on opening;
//   QSqlQueryForwardOnly is what a careful Qt user would write, on a plain copy.
// - PageMove and LineMove: from an open selection, seven rows or one row on,
//   the eight rows of the page read again. Raw side: KeysetSeek, the page's
//   rows fetched by their rowids from a keyset held in memory;
//   KeysetSeekWholeFileCached the same with a page cache that holds the file.
// - SessionStart: opening a file (remembered key, a key derived on every open,
//   an unencrypted file).
//
// Every side reports the SQLite release it runs on (its label), and each was
// checked to find the same first row and read the same eight rows as IndexSeek
// before it is timed. peak_MiB is how far the process's resident memory rose
// above what it was before the open, during one open, find and page.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "automation/Date.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"

namespace {

using namespace qor;

constexpr const char* kQuery = "SELECT * FROM fixtures ORDER BY gmtdate";
constexpr int kTextColumns = 7;  // info1l .. imagename
const char* const kFields[] = {"id", "gmtdate", "info1l", "info1r", "info2a", "info2b", "info3a", "info3b", "imagename"};

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
}

std::string label(const std::string& version, bool encrypted) {
    return "SQLite " + version + (encrypted ? " (SQLCipher)" : " (plain)");
}

// What a side found: the first row's id and a digest of the page's eight rows.
struct Page {
    std::int64_t firstId = -1;
    std::size_t digest = 0;
    int rows = 0;
    bool operator==(const Page&) const = default;
};

// One season of `rows` fixtures, written in random order (so that the order is
// the index's work, not the table's) or in date order (as an importer writes a
// season): the encrypted file as the library writes it, with the index on
// gmtdate and the stored query "Range" (a date range, as the fixture list's
// selections have), and a plain copy of the random one.
struct Season {
    int rows;
    bool shuffled;
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString() + "/";
    std::string encrypted = folder + "fixtures.qor";
    std::string plain = folder + "plain.sqlite";
    double first = automation::Date::fromParts(2026, 8, 1).serial();
    double step = 15.0 / (24 * 60);
    double last = 0.0;
    double today = 0.0;
    std::string criterion;

    Season(int n, bool random) : rows(n), shuffled(random) {
        last = first + step * rows;
        // The middle of the season, between two fixtures.
        today = first + step * (rows / 2) + step / 2;
        const auto p = automation::Date(today).parts();
        char buf[64];
        std::snprintf(buf, sizeof buf, "gmtdate>=#%02d/%02d/%04d %02d:%02d:%02d#", p.month, p.day, p.year, p.hour,
                      p.minute, p.second);
        criterion = buf;
        auto db = database::engine::createDatabase(encrypted, database::databasePassword());
        db->createQueryDef("Range", "PARAMETERS p_startdate DATETIME, p_enddate DATETIME; SELECT * FROM fixtures "
                                    "WHERE gmtdate >= p_startdate AND gmtdate < p_enddate ORDER BY gmtdate");
        db->close();
        fill(encrypted, true);
        if (shuffled) fill(plain, false);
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
        check(sqlite3_exec(db, "PRAGMA cache_size = -4096", nullptr, nullptr, nullptr), db, "cache");
        return db;
    }

    void fill(const std::string& path, bool keyed) const {
        sqlite3* db = openRaw(path, keyed);
        check(sqlite3_exec(db,
                           "CREATE TABLE fixtures (id INTEGER, gmtdate DATETIME, homeid INTEGER, awayid INTEGER, home BIT, "
                           "away BIT, neutral BIT, info1l TEXT, info1r TEXT, info2a TEXT, info2b TEXT, info3a TEXT, "
                           "info3b TEXT, imagename TEXT, description1 TEXT, description2 TEXT)",
                           nullptr, nullptr, nullptr),
              db, "create");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO fixtures VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                                 "'%1 %2%3', 'Kick-off %2')",
                                 -1, &st, nullptr),
              db, "prepare");
        for (int i = 0; i < rows; ++i) {
            // 7919 is prime to every size used: each fixture once.
            const int k = shuffled ? static_cast<int>((static_cast<long long>(i) * 7919) % rows) : i;
            sqlite3_bind_int(st, 1, k);
            sqlite3_bind_double(st, 2, first + step * k);
            sqlite3_bind_int(st, 3, k % 40);
            sqlite3_bind_int(st, 4, (k + 7) % 40);
            sqlite3_bind_int(st, 5, k % 2 ? -1 : 0);
            sqlite3_bind_int(st, 6, k % 2 ? 0 : -1);
            const std::string texts[kTextColumns] = {"Home team " + std::to_string(k % 40),
                                                     "Away team " + std::to_string((k + 7) % 40),
                                                     "Premier League",
                                                     "Matchday " + std::to_string(k / 10),
                                                     "\xC2\xB6" "tv\xC2\xB6",
                                                     "Stadium " + std::to_string(k % 20),
                                                     "c12_b" + std::to_string(k % 9)};
            for (int c = 0; c < kTextColumns; ++c) sqlite3_bind_text(st, c + 7, texts[c].c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        check(sqlite3_exec(db, "CREATE INDEX fixtures_gmtdate ON fixtures (gmtdate)", nullptr, nullptr, nullptr), db, "index");
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_close(db);
    }

    std::shared_ptr<database::engine::Database> openEngine() const {
        return database::engine::openDatabase(encrypted,
                                              database::engine::OpenOptions{false, false, database::connectString()});
    }
};

Season& season(int rows, bool shuffled = true) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Season>> seasons;
    auto& s = seasons[{rows, shuffled}];
    if (!s) s = std::make_unique<Season>(rows, shuffled);
    return *s;
}

// --- What each side does -------------------------------------------------------

// A row as read: its id, its start and its seven texts.
void addRow(Page& page, std::int64_t id, double gmtdate, const std::string (&texts)[kTextColumns]) {
    std::size_t h = std::hash<double>()(gmtdate);
    for (const auto& t : texts) h = h * 31 + std::hash<std::string>()(t);
    if (page.rows == 0) page.firstId = id;
    page.digest = page.digest * 1000003u ^ h ^ static_cast<std::size_t>(id);
    ++page.rows;
}

// The page from where the recordset stands: every field read as a host reads it.
Page readPage(database::engine::Recordset& rs) {
    Page page;
    const std::int32_t first = rs.absolutePosition();
    for (int row = 0; row < 8 && !rs.eof(); ++row, rs.moveNext()) {
        const std::int64_t id = rs.field("id").toLong();
        const double gmtdate = rs.field("gmtdate").toDate().serial();
        std::string texts[kTextColumns];
        for (int c = 0; c < kTextColumns; ++c) texts[c] = rs.field(kFields[c + 2]).asString();
        addRow(page, id, gmtdate, texts);
    }
    if (first >= 0) rs.setAbsolutePosition(first);
    return page;
}

// The selection: the whole season (query 0), or a date range as the fixture
// list's stored queries have, opened with its parameters (query 1).
std::shared_ptr<database::engine::Recordset> openSelection(database::engine::Database& db, const Season& s, int query) {
    if (query == 0) return db.openRecordset(kQuery);
    auto q = db.queryDef("Range");
    q->setParameter("p_startdate", automation::Variant(automation::Date(s.first)));
    q->setParameter("p_enddate", automation::Variant(automation::Date(s.last + 1)));
    return q->openRecordset();
}

Page enginePage(database::engine::Database& db, const Season& s, int query) {
    auto rs = openSelection(db, s, query);
    rs->findFirst(s.criterion);
    Page page = readPage(*rs);
    rs->close();
    return page;
}

// The rows a stepped statement stands on; its columns are all of the table's.
Page readRows(sqlite3_stmt* st, int rc) {
    Page page;
    for (; page.rows < 8 && rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        std::string texts[kTextColumns];
        for (int c = 0; c < kTextColumns; ++c) {
            texts[c].assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c + 7)),
                            static_cast<std::size_t>(sqlite3_column_bytes(st, c + 7)));
        }
        addRow(page, sqlite3_column_int64(st, 0), sqlite3_column_double(st, 1), texts);
    }
    return page;
}

struct RawSession {
    sqlite3* db;
    explicit RawSession(const Season& s, bool encrypted = true) : db(Season::openRaw(encrypted ? s.encrypted : s.plain, encrypted)) {}
    ~RawSession() { sqlite3_close_v2(db); }
    sqlite3_stmt* prepare(const char* sql) const {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare");
        return st;
    }
};

// The raw statements for a selection: ?1 today, ?2 and ?3 the range.
struct RawSelection {
    const char* count;
    const char* position;
    const char* seek;
    const char* keyset;  // the selection's rowids in its order
    const char* first;   // the rowid of today's first fixture
};
constexpr RawSelection kRaw[] = {
    {"SELECT count(*) FROM fixtures", "SELECT count(*) FROM fixtures WHERE gmtdate < ?1",
     "SELECT * FROM fixtures WHERE gmtdate >= ?1 ORDER BY gmtdate LIMIT 8", "SELECT rowid FROM fixtures ORDER BY gmtdate",
     "SELECT rowid FROM fixtures WHERE gmtdate >= ?1 ORDER BY gmtdate LIMIT 1"},
    // Today lies in the range: its own bound is the lower one.
    {"SELECT count(*) FROM fixtures WHERE gmtdate >= ?2 AND gmtdate < ?3",
     "SELECT count(*) FROM fixtures WHERE gmtdate >= ?2 AND gmtdate < ?1",
     "SELECT * FROM fixtures WHERE gmtdate >= ?1 AND gmtdate < ?3 ORDER BY gmtdate LIMIT 8",
     "SELECT rowid FROM fixtures WHERE gmtdate >= ?2 AND gmtdate < ?3 ORDER BY gmtdate",
     "SELECT rowid FROM fixtures WHERE gmtdate >= ?1 AND gmtdate < ?3 ORDER BY gmtdate LIMIT 1"},
};
// A page's eight rows by their rowids, in the page's order.
constexpr const char* kPageByRowid =
    "SELECT * FROM fixtures WHERE rowid IN (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ORDER BY gmtdate";

void bindDates(sqlite3_stmt* st, const Season& s) {
    // Binding a parameter a statement lacks is harmless (SQLITE_RANGE).
    sqlite3_bind_double(st, 1, s.today);
    sqlite3_bind_double(st, 2, s.first);
    sqlite3_bind_double(st, 3, s.last + 1);
}

Page indexSeek(sqlite3_stmt* seek, const Season& s) {
    bindDates(seek, s);
    Page page = readRows(seek, sqlite3_step(seek));
    sqlite3_reset(seek);
    return page;
}

std::int64_t scalar(sqlite3_stmt* st, const Season& s) {
    bindDates(st, s);
    sqlite3_step(st);
    const std::int64_t v = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return v;
}

// --- Memory ---------------------------------------------------------------------

long statusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    }
    return -1;
}

// How far resident memory rises above where it stands now while work runs.
template <class F>
double peakMiBAbove(F&& work) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts again from here
    const long before = statusKiB("VmRSS:");
    work();
    return static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
}

// The page as the least raw cursor reads it, for every side to be checked against.
Page expectedPage(const Season& s) {
    RawSession raw(s);
    sqlite3_stmt* seek = raw.prepare(kRaw[0].seek);
    Page page = indexSeek(seek, s);
    sqlite3_finalize(seek);
    return page;
}

bool sameAsExpected(benchmark::State& state, const Season& s, const Page& got) {
    const Page want = expectedPage(s);
    if (got == want && got.rows == 8) return true;
    state.SkipWithError("this side read other rows than the index seek");
    return false;
}

// --- Fixture page: open, find today, read the page --------------------------------

void BM_FixturePage_Engine(benchmark::State& state) {
    const Season& s = season(static_cast<int>(state.range(0)));
    const int query = static_cast<int>(state.range(1));
    auto db = s.openEngine();
    if (!sameAsExpected(state, s, enginePage(*db, s, query))) return;
    const double peak = peakMiBAbove([&] { benchmark::DoNotOptimize(enginePage(*db, s, query)); });
    for (auto _ : state) benchmark::DoNotOptimize(enginePage(*db, s, query));
    state.counters["peak_MiB"] = peak;
    state.SetLabel(label(database::engine::sqliteVersion(), database::engine::encryptsFiles()));
}

void BM_FixturePage_IndexSeek(benchmark::State& state) {
    const Season& s = season(static_cast<int>(state.range(0)));
    RawSession raw(s);
    sqlite3_stmt* seek = raw.prepare(kRaw[state.range(1)].seek);
    if (sameAsExpected(state, s, indexSeek(seek, s))) {
        const double peak = peakMiBAbove([&] { benchmark::DoNotOptimize(indexSeek(seek, s)); });
        for (auto _ : state) benchmark::DoNotOptimize(indexSeek(seek, s));
        state.counters["peak_MiB"] = peak;
        state.SetLabel(label(sqlite3_libversion(), true));
    }
    sqlite3_finalize(seek);
}

// Times a raw side that knows the count and the position, once it was found
// to have read the engine's page, count and position.
template <class F>
void timeRawPage(benchmark::State& state, bool sameWork, F&& page) {
    if (sameWork) {
        const double peak = peakMiBAbove([&] { benchmark::DoNotOptimize(page()); });
        for (auto _ : state) benchmark::DoNotOptimize(page());
        state.counters["peak_MiB"] = peak;
        state.SetLabel(label(sqlite3_libversion(), true));
    } else if (!state.error_occurred()) {
        state.SkipWithError("the count or the position is not the engine's");
    }
}

void BM_FixturePage_CountPositionSeek(benchmark::State& state) {
    const Season& s = season(static_cast<int>(state.range(0)));
    const RawSelection& sql = kRaw[state.range(1)];
    RawSession raw(s);
    sqlite3_stmt* count = raw.prepare(sql.count);
    sqlite3_stmt* position = raw.prepare(sql.position);
    sqlite3_stmt* seek = raw.prepare(sql.seek);
    auto page = [&] {
        benchmark::DoNotOptimize(scalar(count, s));
        benchmark::DoNotOptimize(scalar(position, s));
        return indexSeek(seek, s);
    };
    const bool same = scalar(count, s) == s.rows && scalar(position, s) == s.rows / 2 + 1 && sameAsExpected(state, s, page());
    timeRawPage(state, same, page);
    for (auto* st : {count, position, seek}) sqlite3_finalize(st);
}

// The least a cursor that reads its keyset whole on opening can do: every
// rowid of the selection in its order, the rowid of today's first fixture by
// the index, its place among them, and the page's rows by rowid. Against
// CountPositionSeek it shows what reading the identities costs; against the
// engine, what the engine adds to that.
void BM_FixturePage_KeysetReadSeek(benchmark::State& state) {
    const Season& s = season(static_cast<int>(state.range(0)));
    const RawSelection& sql = kRaw[state.range(1)];
    RawSession raw(s);
    sqlite3_stmt* keyset = raw.prepare(sql.keyset);
    sqlite3_stmt* first = raw.prepare(sql.first);
    sqlite3_stmt* fetch = raw.prepare(kPageByRowid);
    std::size_t count = 0;
    std::ptrdiff_t position = -1;
    auto page = [&] {
        // Grown as it is read, as the engine's, which knows no count beforehand.
        std::vector<std::int64_t> ids;
        bindDates(keyset, s);
        while (sqlite3_step(keyset) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(keyset, 0));
        sqlite3_reset(keyset);
        const std::int64_t id = scalar(first, s);
        position = std::find(ids.begin(), ids.end(), id) - ids.begin();
        count = ids.size();
        for (int k = 0; k < 8; ++k) {
            const auto at = static_cast<std::size_t>(position + k);
            sqlite3_bind_int64(fetch, k + 1, at < ids.size() ? ids[at] : -1);
        }
        Page p = readRows(fetch, sqlite3_step(fetch));
        sqlite3_reset(fetch);
        return p;
    };
    const bool same =
        sameAsExpected(state, s, page()) && count == static_cast<std::size_t>(s.rows) && position == s.rows / 2 + 1;
    timeRawPage(state, same, page);
    for (auto* st : {keyset, first, fetch}) sqlite3_finalize(st);
}

void BM_FixturePage_QSqlQueryForwardOnly(benchmark::State& state) {
    const Season& s = season(static_cast<int>(state.range(0)));
    const QString name = QStringLiteral("bench%1").arg(s.rows);
    {
        QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        qdb.setDatabaseName(QString::fromStdString(s.plain));
        if (!qdb.open()) {
            state.SkipWithError("QSQLITE driver not available");
            return;
        }
        QSqlQuery(QStringLiteral("PRAGMA cache_size = -4096"), qdb);
        // The release the Qt driver really runs on: in a process that also holds
        // SQLCipher, its calls may reach SQLCipher's copy of SQLite.
        QSqlQuery version(QStringLiteral("SELECT sqlite_version()"), qdb);
        version.next();
        // Stepped from the start up to today, as a cursor without a count must.
        auto page = [&] {
            QSqlQuery q(qdb);
            q.setForwardOnly(true);
            q.exec(QString::fromLatin1(kQuery));
            bool ok = q.next();
            while (ok && q.value(1).toDouble() < s.today) ok = q.next();
            Page p;
            for (int row = 0; row < 8 && ok; ++row, ok = q.next()) {
                std::string texts[kTextColumns];
                for (int c = 0; c < kTextColumns; ++c) texts[c] = q.value(c + 7).toString().toStdString();
                addRow(p, q.value(0).toLongLong(), q.value(1).toDouble(), texts);
            }
            return p;
        };
        if (sameAsExpected(state, s, page())) {
            const double peak = peakMiBAbove([&] { benchmark::DoNotOptimize(page()); });
            for (auto _ : state) benchmark::DoNotOptimize(page());
            state.counters["peak_MiB"] = peak;
            state.SetLabel(label(version.value(0).toString().toStdString(), false));
        }
        qdb.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// --- Page and line moves ---------------------------------------------------------

// From the middle of an open selection, `step` rows on and the page read again;
// near the end, back to a quarter of the way in.
void movesEngine(benchmark::State& state, int step) {
    const Season& s = season(static_cast<int>(state.range(0)), state.range(1) != 0);
    auto db = s.openEngine();
    auto rs = db->openRecordset(kQuery);
    const std::int32_t n = rs->recordCount();
    rs->setAbsolutePosition(n / 2);
    for (auto _ : state) {
        rs->move(step);
        if (rs->absolutePosition() > n - 16 || rs->absolutePosition() < 0) rs->setAbsolutePosition(n / 4);
        benchmark::DoNotOptimize(readPage(*rs));
    }
    state.SetLabel(label(database::engine::sqliteVersion(), database::engine::encryptsFiles()));
}

// The same with the keyset in the benchmark's own hands: the page's eight rows
// fetched by rowid.
// With wholeFileCached, the page cache is made to hold the whole file and is
// filled before the moves: what the moves cost when no page is read and
// decrypted again, whatever the table's size.
void movesKeysetSeek(benchmark::State& state, int step, bool wholeFileCached = false) {
    const Season& s = season(static_cast<int>(state.range(0)), state.range(1) != 0);
    RawSession raw(s);
    double fileMiB = 0.0;
    if (wholeFileCached) {
        sqlite3_int64 pages = 0, pageSize = 0;
        for (auto [pragma, value] : {std::pair{"PRAGMA page_count", &pages}, std::pair{"PRAGMA page_size", &pageSize}}) {
            sqlite3_stmt* st = raw.prepare(pragma);
            if (sqlite3_step(st) == SQLITE_ROW) *value = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        fileMiB = static_cast<double>(pages * pageSize) / (1024 * 1024);
        const std::string cache = "PRAGMA cache_size = -" + std::to_string(pages * pageSize / 1024 + 1024);
        check(sqlite3_exec(raw.db, cache.c_str(), nullptr, nullptr, nullptr), raw.db, "cache");
        // SQLite keeps the cache between transactions while the file is unchanged.
        check(sqlite3_exec(raw.db, "SELECT sum(length(description2)) FROM fixtures", nullptr, nullptr, nullptr), raw.db,
              "fill");
    }
    std::vector<std::int64_t> keyset;
    {
        sqlite3_stmt* ids = raw.prepare("SELECT rowid FROM fixtures ORDER BY gmtdate");
        while (sqlite3_step(ids) == SQLITE_ROW) keyset.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_finalize(ids);
    }
    sqlite3_stmt* fetch = raw.prepare("SELECT * FROM fixtures WHERE rowid IN (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    const auto n = static_cast<std::int64_t>(keyset.size());
    std::int64_t at = n / 2;
    for (auto _ : state) {
        at += step;
        if (at > n - 16) at = n / 4;
        for (int k = 0; k < 8; ++k) sqlite3_bind_int64(fetch, k + 1, keyset[static_cast<std::size_t>(at + k)]);
        benchmark::DoNotOptimize(readRows(fetch, sqlite3_step(fetch)));
        sqlite3_reset(fetch);
    }
    sqlite3_finalize(fetch);
    if (wholeFileCached) state.counters["file_MiB"] = fileMiB;
    state.SetLabel(label(sqlite3_libversion(), true));
}

void BM_PageMove_Engine(benchmark::State& state) { movesEngine(state, 7); }
void BM_PageMove_KeysetSeek(benchmark::State& state) { movesKeysetSeek(state, 7); }
void BM_PageMove_KeysetSeekWholeFileCached(benchmark::State& state) { movesKeysetSeek(state, 7, true); }
void BM_LineMove_Engine(benchmark::State& state) { movesEngine(state, 1); }
void BM_LineMove_KeysetSeek(benchmark::State& state) { movesKeysetSeek(state, 1); }

// --- Session opens -----------------------------------------------------------

void BM_SessionStart_RememberedKey(benchmark::State& state) {
    const Season& s = season(1000);
    {
        database::QORDatabase warm;  // the first open of the process derives the key
        if (!warm.start(s.folder, "fixtures.qor").empty()) state.SkipWithError("start failed");
    }
    for (auto _ : state) {
        database::QORDatabase session;
        benchmark::DoNotOptimize(session.start(s.folder, "fixtures.qor"));
        session.closeDB();
    }
    state.SetLabel(label(database::engine::sqliteVersion(), database::engine::encryptsFiles()));
}

// What every open would cost if SQLCipher derived the key from the password each time.
void BM_SessionStart_KeyDerivedEachOpen(benchmark::State& state) {
    const Season& s = season(1000);
    for (auto _ : state) sqlite3_close(Season::openRaw(s.encrypted, true));
    state.SetLabel(label(sqlite3_libversion(), true));
}

void BM_SessionStart_PlainFile(benchmark::State& state) {
    const Season& s = season(1000);
    for (auto _ : state) sqlite3_close(Season::openRaw(s.plain, false));
    state.SetLabel(label(sqlite3_libversion(), false));
}

#define SIZES {1000, 10000, 100000, 1000000}
// query 0: the whole season; 1: a date range of it, through a stored query's parameters.
BENCHMARK(BM_FixturePage_Engine)->ArgsProduct({SIZES, {0, 1}})->ArgNames({"rows", "query"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixturePage_IndexSeek)->ArgsProduct({SIZES, {0, 1}})->ArgNames({"rows", "query"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixturePage_CountPositionSeek)->ArgsProduct({SIZES, {0, 1}})->ArgNames({"rows", "query"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixturePage_KeysetReadSeek)->ArgsProduct({SIZES, {0, 1}})->ArgNames({"rows", "query"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixturePage_QSqlQueryForwardOnly)->ArgsProduct({SIZES})->ArgNames({"rows"})->Unit(benchmark::kMillisecond);
// shuffled 1: the table written in random order; 0: in date order.
BENCHMARK(BM_PageMove_Engine)->ArgsProduct({SIZES, {0, 1}})->ArgNames({"rows", "shuffled"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageMove_KeysetSeek)->ArgsProduct({SIZES, {0, 1}})->ArgNames({"rows", "shuffled"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageMove_KeysetSeekWholeFileCached)->ArgsProduct({SIZES, {0, 1}})->ArgNames({"rows", "shuffled"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineMove_Engine)->ArgsProduct({SIZES, {0, 1}})->ArgNames({"rows", "shuffled"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineMove_KeysetSeek)->ArgsProduct({SIZES, {0, 1}})->ArgNames({"rows", "shuffled"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionStart_RememberedKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionStart_KeyDerivedEachOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionStart_PlainFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the SQL drivers are plugins of the application
    benchmark::AddCustomContext("engine", label(database::engine::sqliteVersion(), database::engine::encryptsFiles()));
    benchmark::AddCustomContext("raw", label(sqlite3_libversion(), true));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
