/*
 * Turns batches of parsed fixtures into rows of the fixtures table, adding, updating, leaving or
 * deleting rows by their pair of source and source id. importIntoFile opens the file in a
 * transaction and hands it to storeFixtures, which runs one Store: it completes the schema, reads
 * the present teams and rows into memory, then builds a full row per fixture and compares it with
 * the one held. New team and row ids count up from the highest ones read, so the reading has to
 * come before the first batch.
 */
#include "interchange/FixtureStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QFileInfo>
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "automation/Ascii.h"
#include "automation/Date.h"
#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "interchange/TextRules.h"
#include "interchange/FileTransaction.h"

namespace qor::interchange {

namespace engine = database::engine;
namespace ascii = automation::ascii;
using automation::Date;
using automation::Variant;

namespace {

const std::string kMarker = "\xC2\xB6";
const std::string kPostponedText = kMarker + "8" + kMarker;
const std::string kToBeConfirmedText = kMarker + "9" + kMarker;
constexpr const char* kCancelledText = "Cancelled";
constexpr const char* kCountdownText = "Kick-off %1 at %2%3";

struct ColumnDef {
    const char* name;
    const char* type;
};

// The columns of the fixtures table as the sample folder has them, then the ones imports add.
constexpr ColumnDef kColumns[] = {
    {"id", "LONG"},          {"gmtdate", "DATETIME"}, {"homeid", "LONG"},     {"awayid", "LONG"},
    {"home", "BIT"},         {"away", "BIT"},         {"neutral", "BIT"},     {"info1l", "TEXT"},
    {"info1r", "TEXT"},      {"info2a", "TEXT"},      {"info2b", "TEXT"},     {"info3a", "TEXT"},
    {"info3b", "TEXT"},      {"imagename", "TEXT"},   {"description1", "TEXT"}, {"description2", "TEXT"},
    {"source", "TEXT"},      {"sourceid", "TEXT"},    {"status", "TEXT"},     {"venue", "TEXT"},
    {"notes", "MEMO"},       {"kickoff", "DATETIME"}, {"localday", "DATETIME"},
};
// Every column but id is written from the fixture; id only when a row is added.
constexpr std::size_t kWritten = std::size(kColumns) - 1;
// Positions in a row's values, which leave out id: GmtDate is 0 and stands for kColumns[1],
// LocalDay is 21 and stands for kColumns[22]. The order has to follow kColumns exactly, since
// values are bound by position; a column put into one and not the other would shift the later
// values into wrong columns.
enum Col : std::size_t {
    GmtDate, HomeId, AwayId, Home, Away, Neutral, Info1l, Info1r, Info2a, Info2b, Info3a, Info3b, ImageName,
    Description1, Description2, Source, SourceId, Status, Venue, Notes, KickOff, LocalDay
};
const ColumnDef& written(std::size_t i) { return kColumns[i + 1]; }

bool hasTable(engine::Database& db, const std::string& name) {
    for (const auto& t : db.tableNames()) {
        if (ascii::equalsNoCase(t, name)) return true;
    }
    return false;
}

// Finds where each wanted name stands in the recordset, ignoring case, and gives -1 for one that
// is not there. A table that existed before an import can hold its columns in another order than
// kColumns, so positions cannot be assumed.
std::vector<int> indexesOf(const engine::Recordset& rs, const std::vector<std::string>& names) {
    const auto fields = rs.fieldNames();
    std::vector<int> at;
    for (const auto& n : names) {
        int found = -1;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (ascii::equalsNoCase(fields[i], n)) {
                found = static_cast<int>(i);
                break;
            }
        }
        at.push_back(found);
    }
    return at;
}

Date utcDate(std::int64_t seconds) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return Date::fromParts(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                           t.time().second());
}

// Tells whether the stored value a still equals the new value b, converting both to the type of b
// in case the table hands back another type than was written. Null equals only Null, so a kick-off
// that appears or disappears counts as a change.
bool sameValue(const Variant& a, const Variant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    switch (b.type()) {
    // A date's serial counts days as a floating-point number, which rounding may move slightly: a
    // difference under half a second, about 0.0000058 of a day, is taken as the same time.
    case automation::VarType::Date: return std::fabs(a.toDate().serial() - b.toDate().serial()) < 0.5 / 86400.0;
    case automation::VarType::Boolean: return a.toBoolean() == b.toBoolean();
    case automation::VarType::Integer:
    case automation::VarType::Long:
    case automation::VarType::Double: return a.toDouble() == b.toDouble();
    default: return a.toText() == b.toText();
    }
}

// A statement of one table run once per row, its values bound to parameters
// named after the columns (p_gmtdate for gmtdate) and declared with their types.
class RowStatement {
public:
    RowStatement(engine::Database& db, std::vector<ColumnDef> columns, const std::string& sql)
        : columns_(std::move(columns)) {
        std::string declared;
        for (const auto& c : columns_) declared += std::string(declared.empty() ? "" : ", ") + "p_" + c.name + " " + c.type;
        query_ = db.temporaryQueryDef("PARAMETERS " + declared + "; " + sql);
    }
    // values for the first columns, then more for the rest.
    void run(const std::vector<Variant>& values, const std::vector<Variant>& more = {}) {
        // Binds by position: with 22 written values and one more, the parameter at index 22 takes
        // more[0]. Too few values make more.at throw before the statement is executed.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const Variant& v = i < values.size() ? values[i] : more.at(i - values.size());
            query_->setParameter(std::string("p_") + columns_[i].name, v);
        }
        query_->execute();
    }

private:
    std::vector<ColumnDef> columns_;
    std::shared_ptr<engine::QueryDef> query_;
};

// The written columns, then more.
std::vector<ColumnDef> writtenThen(const std::vector<ColumnDef>& more) {
    // Skips id, which therefore has to stay the first entry of kColumns. Callers append id or the
    // key parameters and pass their values to run as the second list, in that same order.
    std::vector<ColumnDef> c(std::begin(kColumns) + 1, std::end(kColumns));
    c.insert(c.end(), more.begin(), more.end());
    return c;
}

std::string insertSql() {
    std::string names, values;
    for (const auto& c : kColumns) {
        names += std::string(names.empty() ? "" : ", ") + c.name;
        values += std::string(values.empty() ? "" : ", ") + "p_" + c.name;
    }
    return "INSERT INTO fixtures (" + names + ") VALUES (" + values + ")";
}

std::string updateSql() {
    std::string set;
    // source and sourceid are written too, so the WHERE clause needs parameters of its own,
    // p_key_source and p_key_sourceid, beside p_source and p_sourceid.
    for (std::size_t i = 0; i < kWritten; ++i) set += std::string(i ? ", " : "") + written(i).name + " = p_" + written(i).name;
    return "UPDATE fixtures SET " + set + " WHERE source = p_key_source AND sourceid = p_key_sourceid";
}

struct Teams {
    std::unordered_map<std::string, std::int32_t> ids;  // matching form -> id
    std::unordered_map<std::string, std::int32_t> spelled;  // names as given, looked up before
    std::int32_t maxId = 0;
    std::optional<RowStatement> insert;

    std::int32_t idOf(const std::string& name) {
        if (const auto it = spelled.find(name); it != spelled.end()) return it->second;
        const std::string key = matchingForm(name);
        const auto it = ids.find(key);
        // An unknown team gets the next number and is written to the table at once: with maxId at
        // 40 it becomes 41.
        const std::int32_t id = it != ids.end() ? it->second : add(++maxId, name);
        spelled.emplace(name, id);
        return id;
    }
    std::int32_t add(std::int32_t id, const std::string& name) {
        insert->run({Variant(id), Variant(name)});
        ids.emplace(matchingForm(name), id);
        // The id may come from a row or from the user's folder and lie above the numbers handed
        // out so far; raising maxId keeps a later new team from getting it again.
        maxId = std::max(maxId, id);
        return id;
    }
};

class Store {
public:
    Store(engine::Database& db, const StoreOptions& options, std::vector<SourceWarning>& warnings)
        : db_(db), options_(options), warnings_(warnings) {}

    std::vector<ImportCounts> run(const std::vector<SourceBatch>& batches) {
        // Has to be asked before ensureFixtureSchema, which creates the table: afterwards the
        // answer would be yes every time and readRows would not learn the teams from the rows.
        const bool hadTeams = hasTable(db_, "teams");
        ensureFixtureSchema(db_);
        insert_.emplace(db_, writtenThen({{"id", "LONG"}}), insertSql());
        update_.emplace(db_, writtenThen({{"key_source", "TEXT"}, {"key_sourceid", "TEXT"}}), updateSql());
        remove_.emplace(db_, std::vector<ColumnDef>{{"key_source", "TEXT"}, {"key_sourceid", "TEXT"}},
                        "DELETE FROM fixtures WHERE source = p_key_source AND sourceid = p_key_sourceid");
        teams_.insert.emplace(db_, std::vector<ColumnDef>{{"id", "LONG"}, {"name", "TEXT"}},
                              "INSERT INTO teams (id, name) VALUES (p_id, p_name)");
        readRows(hadTeams);
        for (const auto& b : batches) total_ += b.fixtures.size();
        std::vector<ImportCounts> counts;
        for (const auto& b : batches) counts.push_back(storeBatch(b));
        // A last report for the fixtures after the final multiple of 512: 1300 fixtures report
        // 512, 1024 and then 1300. With nothing to store it reports 0 of 0.
        if (options_.progress) options_.progress(done_, total_);
        return counts;
    }

private:
    void readRows(bool hadTeams) {
        auto teams = db_.openRecordset("SELECT * FROM teams", engine::RecordsetType::Snapshot);
        const int idField = indexesOf(*teams, {"id"})[0], nameField = indexesOf(*teams, {"name"})[0];
        for (; !teams->eof(); teams->moveNext()) {
            const Variant id = teams->fieldAt(idField), name = teams->fieldAt(nameField);
            if (id.isNull() || name.isNull()) continue;
            teams_.ids.emplace(matchingForm(name.toText()), id.toLong());
            teams_.maxId = std::max(teams_.maxId, id.toLong());
        }
        // Team names the rows already show, for a file that had no teams table
        // (the sample folder's): each side keeps the id its rows give it.
        std::vector<std::pair<std::int32_t, std::string>> seen;
        auto rows = db_.openRecordset("SELECT * FROM fixtures", engine::RecordsetType::Snapshot);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < kWritten; ++i) names.push_back(written(i).name);
        const std::vector<int> at = indexesOf(*rows, names);
        const int idAt = indexesOf(*rows, {"id"})[0];
        for (; !rows->eof(); rows->moveNext()) {
            const Variant id = rows->fieldAt(idAt);
            // Takes in rows without a source too, so that the id of a new row lies above those
            // already in the table.
            if (!id.isNull()) maxRowId_ = std::max(maxRowId_, id.toLong());
            auto value = [&](std::size_t c) { return rows->fieldAt(at[c]); };
            for (auto [idCol, nameCol] : {std::pair{HomeId, Info2a}, std::pair{AwayId, Info2b}}) {
                const Variant tid = value(idCol), tname = value(nameCol);
                if (tid.isNull() || tname.isNull()) continue;
                teams_.maxId = std::max(teams_.maxId, tid.toLong());
                if (!hadTeams && tid.toLong() > 0 && tname.toText().find(kMarker) == std::string::npos) {
                    seen.emplace_back(tid.toLong(), tname.toText());
                }
            }
            const Variant source = value(Source), sourceId = value(SourceId);
            // A row lacking either value stays out of existing_, so storeBatch neither compares,
            // updates nor prunes it.
            if (source.isNull() || sourceId.isNull()) continue;
            std::vector<Variant> values;
            values.reserve(kWritten);
            for (std::size_t c = 0; c < kWritten; ++c) values.push_back(value(c));
            existing_[source.toText()].emplace(sourceId.toText(), std::move(values));
        }
        // An id goes to the first name seen with it, and a name keeps the first id it was added
        // with. From rows giving 7 to A, 7 to B and 9 to A, only the pair 7 and A is added; B gets
        // a fresh number once a fixture names it.
        std::set<std::int32_t> usedIds;
        for (const auto& [key, id] : teams_.ids) usedIds.insert(id);
        for (const auto& [id, name] : seen) {
            if (teams_.ids.count(matchingForm(name)) || usedIds.count(id)) continue;
            teams_.add(id, name);
            usedIds.insert(id);
        }
        const UserTeam& team = options_.team;
        // The user's team is added under the folder's id while both name and id are free, so that
        // the home and away flags, which compare ids, find it. If the name already has another id,
        // the table's id stays and a warning tells of it.
        if (team.id > 0 && !team.name.empty()) {
            const auto it = teams_.ids.find(matchingForm(team.name));
            if (it == teams_.ids.end() && !usedIds.count(team.id)) {
                teams_.add(team.id, team.name);
            } else if (it != teams_.ids.end() && it->second != team.id) {
                warnings_.push_back({0, "the user's team \"" + team.name + "\" has the id " + std::to_string(it->second) +
                                            " in the teams table, but the application folder names the team " +
                                            std::to_string(team.id)});
            }
        }
    }

    // Builds the complete row in the order of Col and leaves it to storeBatch whether to write it.
    // It has a side effect all the same: idOf inserts a team not met before.
    std::vector<Variant> rowFor(const Fixture& f, const std::string& source, const std::string& sourceId) {
        std::vector<Variant> v(kWritten, Variant::null());
        const std::int32_t homeId = teams_.idOf(f.home), awayId = teams_.idOf(f.away);
        const std::int32_t team = options_.team.id;
        // Without a team (id 0) neither flag is set. If both sides resolve to the user's team,
        // only home is, which keeps the flags and the image name in agreement.
        const bool home = team > 0 && homeId == team, away = team > 0 && awayId == team && !home;
        v[HomeId] = Variant(homeId);
        v[AwayId] = Variant(awayId);
        v[Home] = Variant(home);
        v[Away] = Variant(away);
        v[Neutral] = Variant(false);
        v[ImageName] = Variant(std::string(home ? "home" : away ? "away" : ""));
        v[Info2a] = Variant(f.home);
        v[Info2b] = Variant(f.away);
        v[Info3a] = Variant(f.competition);
        v[Info3b] = Variant(f.round);
        v[Description1] = Variant(f.home + " v " + f.away);
        v[Description2] = Variant(std::string(kCountdownText));
        v[Source] = Variant(source);
        v[SourceId] = Variant(sourceId);
        v[Status] = Variant(std::string(statusName(f.status)));
        v[Venue] = Variant(f.venue);
        v[Notes] = Variant(f.notes);
        if (f.kickOffUtc) v[KickOff] = Variant(utcDate(*f.kickOffUtc));
        if (f.localDay) v[LocalDay] = Variant(Date::fromParts(f.localDay->year(), f.localDay->month(), f.localDay->day()));
        // Without a local day the postponed code stands in for the day, under the other statuses
        // too.
        const std::string day = f.localDay ? dayText(*f.localDay) : kPostponedText;
        switch (f.status) {
        case FixtureStatus::Scheduled:
            if (f.kickOffUtc) {
                v[GmtDate] = v[KickOff];
                // Adding the offset and reading the sum as UTC yields the local clock without a
                // zone lookup: 14:00 UTC with 3600 seconds shows 15:00, and 23:30 UTC shows 00:30
                // on the next day, which is why the day text is taken from here as well.
                const QDateTime local = QDateTime::fromSecsSinceEpoch(*f.kickOffUtc + f.utcOffsetSeconds, Qt::UTC);
                v[Info1l] = Variant(dayText(local.date()));
                v[Info1r] = Variant(ascii::twoDigits(local.time().hour()) + ":" + ascii::twoDigits(local.time().minute()));
            } else {
                v[Info1l] = Variant(day);
                v[Info1r] = Variant(kToBeConfirmedText);
            }
            break;
        case FixtureStatus::TimeToBeConfirmed:
            v[Info1l] = Variant(day);
            v[Info1r] = Variant(kToBeConfirmedText);
            break;
        case FixtureStatus::Postponed:
            v[Info1l] = Variant(kPostponedText);
            v[Info1r] = Variant(kToBeConfirmedText);
            break;
        case FixtureStatus::Cancelled:
            v[Info1l] = Variant(day);
            v[Info1r] = Variant(std::string(kCancelledText));
            break;
        }
        return v;
    }

    ImportCounts storeBatch(const SourceBatch& batch) {
        ImportCounts counts;
        auto& rows = existing_[batch.source];
        // Shared by batches with the same source name, so a later one does not treat rows an
        // earlier one matched as gone. keys, by contrast, starts empty for each batch, so a key
        // repeated in another batch updates the row instead of adding a numbered one.
        auto& matched = matched_[batch.source];
        std::unordered_set<std::string> keys;
        for (const auto& f : batch.fixtures) {
            std::string key = f.uid.empty() ? derivedKey(f.competition, f.round, f.home, f.away) : f.uid;
            if (keys.count(key)) {
                // A second fixture under one key (a replay, a repeated UID): told
                // apart by its place among them, so that re-imports still match.
                int n = 2;
                while (keys.count(key + "#" + std::to_string(n))) ++n;
                warnings_.push_back({f.line, "a second fixture " + f.home + " v " + f.away +
                                                 (f.uid.empty() ? " in the same competition and round" : " with the same UID") +
                                                 ": kept as number " + std::to_string(n)});
                // The first fixture keeps the bare key K, the second gets K#2, the third finds
                // that taken and gets K#3. The numbers follow the order in the source, so two such
                // fixtures that swap places between imports also swap the rows they update.
                key += "#" + std::to_string(n);
            }
            keys.insert(key);
            auto values = rowFor(f, batch.source, key);
            if (const auto it = rows.find(key); it != rows.end()) {
                bool same = true;
                for (std::size_t c = 0; c < kWritten && same; ++c) same = sameValue(it->second[c], values[c]);
                if (same) {
                    ++counts.unchanged;
                } else {
                    // The two key values come after the written columns, as update_ declares them.
                    // The held copy is replaced once the statement has run, so a repeat of the key
                    // in another batch is compared with what was last written.
                    update_->run(values, {Variant(batch.source), Variant(key)});
                    it->second = std::move(values);
                    ++counts.changed;
                }
            } else {
                insert_->run(values, {Variant(++maxRowId_)});
                rows.emplace(key, std::move(values));
                ++counts.added;
            }
            matched.insert(key);
            if (++done_ % 512 == 0 && options_.progress) options_.progress(done_, total_);
        }
        std::vector<std::string> gone;
        // Collected first because rows.erase inside this loop would invalidate the iterator it
        // stands on.
        for (const auto& [key, row] : rows) {
            if (!matched.count(key)) gone.push_back(key);
        }
        // An empty batch with no earlier batch of the same source loses all the rows held for that
        // source here.
        if (options_.prune) {
            for (const auto& key : gone) {
                remove_->run({Variant(batch.source), Variant(key)});
                rows.erase(key);
                ++counts.removed;
            }
        } else {
            counts.gone = gone.size();
        }
        return counts;
    }

    engine::Database& db_;
    const StoreOptions& options_;
    std::vector<SourceWarning>& warnings_;
    std::optional<RowStatement> insert_, update_, remove_;
    std::int32_t maxRowId_ = 0;
    Teams teams_;
    // Per source, the written columns of each row by its source id, and the ids this run gave.
    std::map<std::string, std::unordered_map<std::string, std::vector<Variant>>> existing_;
    std::map<std::string, std::unordered_set<std::string>> matched_;
    std::size_t done_ = 0, total_ = 0;
};

}  // namespace

// Uses fixed English names, so the text is the same under any locale. The date has to be valid: Qt
// numbers weekdays from 1 for Monday and gives 0 for an invalid date, which would index before the
// array. For 16 August 2025, weekday 6 picks days[5], "Sat", and month 8 picks months[7], "Aug".
std::string dayText(const QDate& day) {
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char year[8];
    std::snprintf(year, sizeof year, "%04d", day.year());
    return std::string(days[day.dayOfWeek() - 1]) + " " + std::to_string(day.day()) + " " + months[day.month() - 1] + " " + year;
}

void ensureFixtureSchema(engine::Database& db) {
    if (!hasTable(db, "fixtures")) {
        std::string sql = "CREATE TABLE fixtures (";
        for (std::size_t i = 0; i < std::size(kColumns); ++i) {
            sql += std::string(i ? ", " : "") + kColumns[i].name + " " + kColumns[i].type;
        }
        db.execute(sql + ")");
    } else {
        // The condition is false for every row, so this fetches the column names without any data.
        const auto names = db.openRecordset("SELECT * FROM fixtures WHERE 0 = 1")->fieldNames();
        for (const auto& c : kColumns) {
            const bool present = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return ascii::equalsNoCase(n, c.name);
            });
            if (!present) db.execute(std::string("ALTER TABLE fixtures ADD COLUMN ") + c.name + " " + c.type);
        }
    }
    if (!hasTable(db, "teams")) db.execute("CREATE TABLE teams (id LONG, name TEXT)");
    db.execute("CREATE INDEX IF NOT EXISTS fixtures_gmtdate ON fixtures (gmtdate)");
    // A re-import changes and removes rows by their source and id.
    db.execute("CREATE INDEX IF NOT EXISTS fixtures_source ON fixtures (source, sourceid)");
}

// Picks two settings out of a table of id and field pairs. Without a data file the team keeps id
// 0, which turns off the home and away flags.
UserTeam teamOfFolder(const std::string& fixturesPath) {
    UserTeam team;
    const QFileInfo info(QString::fromStdString(fixturesPath));
    const QString dataPath = info.dir().filePath("data.qor");
    if (!QFileInfo(dataPath).isFile()) return team;
    try {
        auto db = engine::openDatabase(dataPath.toStdString(), engine::OpenOptions{false, true, database::connectString()});
        auto rs = db->openRecordset("SELECT id, field FROM data", engine::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            const Variant id = rs->fieldAt(0), field = rs->fieldAt(1);
            if (id.isNull() || field.isNull()) continue;
            if (id.toText() == "teamid") {
                bool ok = false;
                const int v = QString::fromStdString(field.toText()).trimmed().toInt(&ok);
                if (ok) team.id = v;
            } else if (id.toText() == "team_name") {
                team.name = field.toText();
            }
        }
        db->close();
    } catch (const automation::Error&) {
        // A fresh team and not the half-filled one: an error after the first row must not leave a
        // name without its id.
        return {};
    }
    return team;
}

std::vector<ImportCounts> storeFixtures(engine::Database& db, const std::vector<SourceBatch>& batches,
                                        const StoreOptions& options, std::vector<SourceWarning>& warnings) {
    return Store(db, options, warnings).run(batches);
}

std::vector<ImportCounts> importIntoFile(const std::string& path, const std::vector<SourceBatch>& batches,
                                         const StoreOptions& options, std::vector<SourceWarning>& warnings) {
    std::vector<ImportCounts> counts;
    // counts is filled inside the callback and returned once the transaction is over. If that
    // throws, no counts reach the caller, but warnings already pushed stay in the vector.
    inFileTransaction(path, [&](engine::Database& db) { counts = storeFixtures(db, batches, options, warnings); });
    return counts;
}

}  // namespace qor::interchange
