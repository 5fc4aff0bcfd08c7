#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "Sample.h"
#include "Sample_p.h"
#include "database/QORDatabase.h"
#include "database/engine/Transaction.h"
#include "interchange/FixtureStore.h"
#include "interchange/KickOff.h"
#include "interchange/SeasonJsonReader.h"
#include "interchange/TextRules.h"

namespace qor::dbtool {

// The season, compiled in by SampleSeason.cmake.
extern const unsigned char kSampleSeason[];
extern const std::size_t kSampleSeasonSize;

namespace sample {
namespace detail {
namespace {

namespace engine = database::engine;
namespace ix = interchange;
using automation::Date;

constexpr const char* kLeague = "Premier League";
constexpr const char* kCup = "League Cup";

// Read as a season file of the same form is imported.
std::vector<ix::Fixture> seasonMatches() {
    const std::string bytes(reinterpret_cast<const char*>(kSampleSeason), kSampleSeasonSize);
    return ix::readSeasonJson(bytes, {"the built-in season", kSeasonZone, kLeague}).fixtures;
}

std::vector<QDate> daysOf(const std::vector<ix::Fixture>& fixtures) {
    std::vector<QDate> days;
    for (const auto& f : fixtures) {
        if (f.localDay) days.push_back(*f.localDay);
    }
    return days;
}

// The user's team also plays a cup run; the final is at a neutral ground
// against a side not yet known. Dates are of the original season.
struct CupTie {
    const char* date;
    const char* time;
    const char* round;
    const char* opponent;  // a club, or a marked code
    char venue;            // 'h', 'a' or 'n'
};
constexpr CupTie kCupRun[] = {
    {"2025-09-24", "19:45", "Round 3", "Brentford FC", 'h'},
    {"2025-10-29", "19:45", "Round 4", "Newcastle United FC", 'a'},
    {"2025-12-17", "20:00", "Quarter-final", "Crystal Palace FC", 'h'},
    {"2026-01-14", "20:00", "Semi-final", "Chelsea FC", 'a'},
    {"2026-03-22", "16:30", "Final", "\xC2\xB6" "7" "\xC2\xB6", 'n'},
};

}  // namespace

std::int64_t daysAround(std::vector<QDate> days, const QDate& today) {
    if (days.empty()) return 0;
    std::sort(days.begin(), days.end());
    // Whole weeks keep every fixture on its weekday; the season's middle lands on today.
    const double weeks = std::floor(static_cast<double>(days[days.size() / 2].daysTo(today)) / 7.0 + 0.5);
    return static_cast<std::int64_t>(weeks) * 7;
}

Season buildSeason(const QDate& today) {
    const std::vector<ix::Fixture> matches = seasonMatches();
    const qint64 shift = daysAround(daysOf(matches), today);

    Season s;
    std::set<std::string> clubs;
    for (const auto& m : matches) {
        clubs.insert(m.home);
        clubs.insert(m.away);
    }

    s.clubIds[kTeamName] = kTeamId;
    std::int32_t next = kTeamId + 1;
    for (const auto& c : clubs) {
        if (!s.clubIds.count(c)) s.clubIds[c] = next++;
    }
    auto idOf = [&](const std::string& name) {
        const auto it = s.clubIds.find(name);
        return it == s.clubIds.end() ? 0 : it->second;
    };

    for (const auto& m : matches) {
        Fixture f;
        f.localDay = m.localDay->addDays(shift);
        // London's clocks as the season gives them, on the day it moved to.
        if (m.kickOffUtc) f.localTime = QDateTime::fromSecsSinceEpoch(*m.kickOffUtc + m.utcOffsetSeconds, Qt::UTC).time();
        f.home = m.home;
        f.away = m.away;
        f.homeId = idOf(f.home);
        f.awayId = idOf(f.away);
        f.competition = m.competition;
        f.round = m.round;
        s.fixtures.push_back(std::move(f));
    }
    for (const auto& tie : kCupRun) {
        Fixture f;
        f.localDay = QDate::fromString(tie.date, Qt::ISODate).addDays(shift);
        f.localTime = QTime::fromString(tie.time, "HH:mm");
        const bool away = tie.venue == 'a';
        f.home = away ? tie.opponent : kTeamName;
        f.away = away ? kTeamName : tie.opponent;
        f.homeId = idOf(f.home);
        f.awayId = idOf(f.away);
        f.neutral = tie.venue == 'n';
        f.competition = kCup;
        f.round = tie.round;
        s.fixtures.push_back(std::move(f));
    }
    return s;
}

namespace {

std::string fixtureInsert(const Fixture& f, int id, const QTimeZone& zone) {
    std::optional<Date> gmt;
    std::string info1l, info1r;
    if (f.localTime) {
        const QDateTime local(f.localDay, *f.localTime, zone);
        gmt = utcDate(local.toUTC());
        // Shown only when the start cannot be read; the season's own local texts.
        info1l = QLocale::c().toString(f.localDay, "ddd d MMM yyyy").toStdString();
        info1r = f.localTime->toString("HH:mm").toStdString();
    } else {
        info1l = "\xC2\xB6" "8" "\xC2\xB6";  // "Postponed"
        info1r = "\xC2\xB6" "9" "\xC2\xB6";  // "TBC"
    }
    const bool home = !f.neutral && f.homeId == kTeamId;
    const bool away = !f.neutral && f.awayId == kTeamId;
    const bool ours = f.homeId == kTeamId || f.awayId == kTeamId;
    const std::string image = !ours ? "" : f.neutral ? "neutral" : home ? "home" : "away";
    const std::string opponentText = f.away.rfind("\xC2\xB6", 0) == 0 ? "Semi-final 2 winner" : f.away;
    const std::string description1 =
        f.competition == kCup ? std::string(kCup) + " " + f.round + ": " + f.home + " v " + opponentText
                              : f.home + " v " + f.away;
    return "INSERT INTO fixtures (id, gmtdate, homeid, awayid, home, away, neutral, info1l, info1r, info2a, info2b, "
           "info3a, info3b, imagename, description1, description2) VALUES (" +
           std::to_string(id) + ", " + sqlDate(gmt) + ", " + std::to_string(f.homeId) + ", " +
           std::to_string(f.awayId) + ", " + sqlBool(home) + ", " + sqlBool(away) + ", " + sqlBool(f.neutral) + ", " +
           sqlText(info1l) + ", " + sqlText(info1r) + ", " + sqlText(f.home) + ", " + sqlText(f.away) + ", " +
           sqlText(f.competition) + ", " + sqlText(f.round) + ", " + sqlText(image) + ", " + sqlText(description1) +
           ", " + sqlText(std::string("Kick-off %1 at %2%3")) + ")";
}

struct SelectorRow {
    std::int32_t orderid;
    std::string description1;
    std::optional<std::string> description2;
    int indexlevel;
    bool selected;
    std::optional<Date> startdate, enddate;
    int passid;
    bool option1, option2;
};

std::vector<SelectorRow> selectorRows(const QDate& today) {
    const QDate monthStart(today.year(), today.month(), 1);
    const std::string month = QLocale::c().toString(today, "MMMM yyyy").toStdString();
    const std::string week = QLocale::c().toString(today, "d MMM").toStdString() + " to " +
                             QLocale::c().toString(today.addDays(6), "d MMM yyyy").toStdString();
    const std::string m = "\xC2\xB6";
    // Stored out of order: the list shows them by orderid.
    return {
        {50, "%t: " + m + "6" + m, month, 1, false, midnight(monthStart), midnight(monthStart.addMonths(1)), 5, true,
         true},
        {10, "%t: " + m + "1" + m, std::string("The whole season, cup ties included"), 0, true, {}, {}, 2, true, false},
        {20, "%t " + m + "2" + m, {}, 1, false, {}, {}, 3, true, false},
        {30, "%t " + m + "3" + m, {}, 1, false, {}, {}, 4, true, false},
        {40, "%t in the " + m + "4" + m, std::string("The final is at a neutral ground"), 1, false, {}, {}, 6, true,
         false},
        {60, "Every fixture in " + m + "10" + m, week, 0, false, midnight(today), midnight(today.addDays(7)), 1, false,
         true},
        {70, "Every fixture " + m + "6" + m, month, 0, false, midnight(monthStart), midnight(monthStart.addMonths(1)),
         1, false, true},
        {80, "Every fixture of the season", std::string("Postponed fixtures first"), 0, false, {}, {}, 7, false,
         false},
    };
}

struct Query {
    std::string name, sql;
};

// Where a fixture is played, seen from the team the queries are given:
// 1 at its home, 2 at its opponent's, 4 at a neutral ground; every row of
// `imagenames` besides code 0 names one such case.
std::string venueCode(const std::string& team) {
    return "Abs(fixtures.homeid = " + team + ") + 2 * Abs(fixtures.awayid = " + team +
           ") + 4 * Abs(fixtures.neutral <> 0)";
}

std::vector<Query> fixtureQueries() {
    const std::string params = "PARAMETERS p_startdate DATETIME, p_enddate DATETIME, p_teamid LONG; ";
    const std::string order = " ORDER BY gmtdate, id";
    const std::string ours = "(homeid = p_teamid OR awayid = p_teamid)";
    const std::string range = "gmtdate >= p_startdate AND gmtdate < p_enddate";
    // The stored flags and image name are the built-in team's; a selection
    // gives them for the team it is asked for, so that an installation naming
    // another team shows that team's venues. They come before the table's
    // columns, which keep theirs under the same names: a field is found by its
    // first column of that name. Code 0 is the empty name, which Max passes
    // over for any other match and gives where a Null makes the code unknown.
    const std::string seen =
        "SELECT (SELECT Max(imagenames.imagename) FROM imagenames WHERE imagenames.code = 0 OR imagenames.code = " +
        venueCode("p_teamid") +
        ") AS imagename, Abs(fixtures.homeid = p_teamid AND fixtures.neutral = 0) AS home, "
        "Abs(fixtures.awayid = p_teamid AND fixtures.neutral = 0) AS away, fixtures.* FROM fixtures";
    // The countdown's parameters are named apart from every column of the table.
    const std::string countdown =
        "SELECT gmtdate, Abs(homeid = [teamid] AND neutral = 0) AS home, Abs(awayid = [teamid] AND neutral = 0) AS away, "
        "description1, description2 FROM fixtures "
        "WHERE (homeid = [teamid] OR awayid = [teamid]) AND gmtdate >= [FromDateGMT]";
    const std::string countdownParams = "PARAMETERS teamid LONG, FromDateGMT DATETIME; ";
    return {
        {"FixtureList1", params + seen + " WHERE " + range + order},
        {"FixtureList2", params + seen + " WHERE " + ours + order},
        {"FixtureList3", params + seen + " WHERE homeid = p_teamid AND neutral = 0" + order},
        {"FixtureList4", params + seen + " WHERE awayid = p_teamid AND neutral = 0" + order},
        {"FixtureList5", params + seen + " WHERE " + ours + " AND " + range + order},
        {"FixtureList6", params + seen + " WHERE " + ours + " AND info3a = '" + kCup + "'" + order},
        // The whole season, the fixtures without a date (postponed) first.
        {"FixtureList7", params + seen + order},
        {"countdown", countdownParams + countdown + " ORDER BY gmtdate"},
        {"countdownwithuser", countdownParams + countdown +
                                  " UNION ALL SELECT gmtdate, 0 AS home, 0 AS away, Description AS description1, "
                                  "'%1 at %2' AS description2 FROM UserDates WHERE gmtdate >= [FromDateGMT] "
                                  "ORDER BY gmtdate"},
    };
}

std::optional<Date> londonUtc(const QDate& day, int hour, int minute, const QTimeZone& zone) {
    return utcDate(QDateTime(day, QTime(hour, minute), zone).toUTC());
}

}  // namespace

void insertSeason(engine::Database& db, const Season& s, const QTimeZone& zone) {
    int id = 1;
    for (const auto& f : s.fixtures) db.execute(fixtureInsert(f, id++, zone));
}

UserSeason readUserSeason(const SeasonFile& file, const QDate& today) {
    UserSeason s;
    s.source = QFileInfo(QString::fromStdString(file.path)).fileName().toStdString();
    auto read = ix::readSourceFile(file.path, file.format, file.read);
    s.fixtures = std::move(read.fixtures);
    s.warnings = std::move(read.warnings);
    const std::int64_t shift = daysAround(daysOf(s.fixtures), today);
    for (auto& f : s.fixtures) ix::moveByDays(f, shift);

    // Each side by the form names are matched in: how often it plays and how the season spells it.
    std::map<std::string, std::pair<int, std::string>> sides;
    for (const auto& f : s.fixtures) {
        for (const auto* name : {&f.home, &f.away}) {
            auto& side = sides[ix::matchingForm(*name)];
            if (side.first++ == 0) side.second = *name;
        }
    }
    if (!file.team.empty()) {
        const auto it = sides.find(ix::matchingForm(file.team));
        if (it == sides.end()) throw std::runtime_error("'" + file.team + "' plays no fixture of " + file.path);
        s.team = it->second.second;
    } else {
        int most = 0;
        for (const auto& [key, side] : sides) {
            if (side.first > most) {
                most = side.first;
                s.team = side.second;
            }
        }
    }
    return s;
}

void storeUserSeason(engine::Database& db, UserSeason& season) {
    ix::StoreOptions options;
    options.team = {kTeamId, season.team};
    ix::storeFixtures(db, {{season.source, season.fixtures}}, options, season.warnings);
}

void writeFixturesFile(const std::string& path, const QDate& today, const QTimeZone& zone,
                       const std::function<void(engine::Database&)>& fill) {
    const std::vector<std::string> tables{
        "CREATE TABLE fixtures (id LONG, gmtdate DATETIME, homeid LONG, awayid LONG, home BIT, away BIT, neutral BIT, "
        "info1l TEXT, info1r TEXT, info2a TEXT, info2b TEXT, info3a TEXT, info3b TEXT, imagename TEXT, "
        "description1 TEXT, description2 TEXT)",
        "CREATE TABLE fixtureselector (orderid LONG, description1 TEXT, description2 TEXT, indexlevel LONG, "
        "selected BIT, startdate DATETIME, enddate DATETIME, passid SHORT, Option1 BIT, Option2 BIT)",
        "CREATE TABLE UserDates (gmtdate DATETIME, Description TEXT)",
        "CREATE TABLE imagenames (code LONG, imagename TEXT)",
    };
    std::vector<std::string> sql;
    for (const auto& r : selectorRows(today)) {
        sql.push_back("INSERT INTO fixtureselector (orderid, description1, description2, indexlevel, selected, "
                      "startdate, enddate, passid, Option1, Option2) VALUES (" +
                      std::to_string(r.orderid) + ", " + sqlText(r.description1) + ", " + sqlText(r.description2) +
                      ", " + std::to_string(r.indexlevel) + ", " + sqlBool(r.selected) + ", " + sqlDate(r.startdate) +
                      ", " + sqlDate(r.enddate) + ", " + std::to_string(r.passid) + ", " + sqlBool(r.option1) + ", " +
                      sqlBool(r.option2) + ")");
    }
    // The image name of each venue code (see venueCode): the team's own ground,
    // its opponent's, a neutral one; nothing for a fixture of other teams.
    for (const auto& [code, name] : std::vector<std::pair<int, std::string>>{
             {0, ""}, {1, "home"}, {2, "away"}, {3, "home"}, {5, "neutral"}, {6, "neutral"}, {7, "neutral"}}) {
        sql.push_back("INSERT INTO imagenames (code, imagename) VALUES (" + std::to_string(code) + ", " + sqlText(name) + ")");
    }
    // The switch row turns the user's own dates on; two of them follow.
    sql.push_back("INSERT INTO UserDates (gmtdate, Description) VALUES (" + sqlDate(Date::fromParts(1000, 1, 1)) +
                  ", 'Enabled')");
    sql.push_back("INSERT INTO UserDates (gmtdate, Description) VALUES (" +
                  sqlDate(londonUtc(today.addDays(9), 19, 30, zone)) + ", " +
                  sqlText(std::string("Supporters' club meeting")) + ")");
    sql.push_back("INSERT INTO UserDates (gmtdate, Description) VALUES (" +
                  sqlDate(londonUtc(today.addDays(23), 10, 0, zone)) + ", " +
                  sqlText(std::string("Season ticket renewal opens")) + ")");

    // The selections, the countdown and its switch row all look fixtures up by
    // their start: with the index a page or the next fixture is found directly.
    // (A season stored as an import already has the fixtures' one.)
    sql.push_back("CREATE INDEX IF NOT EXISTS fixtures_gmtdate ON fixtures (gmtdate)");
    sql.push_back("CREATE INDEX UserDates_gmtdate ON UserDates (gmtdate)");

    auto db = engine::createDatabase(path, database::databasePassword());
    {
        engine::Transaction transaction(*db);
        for (const auto& s : tables) db->execute(s);
        fill(*db);
        for (const auto& s : sql) db->execute(s);
        transaction.commit();
    }
    for (const auto& q : fixtureQueries()) db->createQueryDef(q.name, q.sql);
    db->close();
}

}  // namespace detail

const std::vector<int>& fixtureListKeys() {
    static const std::vector<int> keys = {1, 2, 3, 4, 5, 6, 7};
    return keys;
}


}  // namespace sample
}  // namespace qor::dbtool
