#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "Sample.h"
#include "Sample_p.h"
#include "database/QORDatabase.h"

namespace qor::dbtool {

// The season, compiled in by SampleSeason.cmake.
extern const unsigned char kSampleSeason[];
extern const std::size_t kSampleSeasonSize;

namespace sample {
namespace detail {
namespace {

namespace engine = database::engine;
using automation::Date;

constexpr const char* kLeague = "Premier League";
constexpr const char* kCup = "League Cup";

QJsonArray seasonMatches() {
    const auto bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(kSampleSeason),
                                               static_cast<qsizetype>(kSampleSeasonSize));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (doc.isNull()) throw std::runtime_error("the built-in season does not read: " + error.errorString().toStdString());
    return doc.object().value("matches").toArray();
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

Season buildSeason(const QDate& today) {
    const QJsonArray matches = seasonMatches();
    if (matches.isEmpty()) throw std::runtime_error("the built-in season holds no matches");

    Season s;
    std::set<std::string> clubs;
    std::vector<QDate> days;
    for (const auto& v : matches) {
        const auto m = v.toObject();
        clubs.insert(m.value("team1").toString().toStdString());
        clubs.insert(m.value("team2").toString().toStdString());
        days.push_back(QDate::fromString(m.value("date").toString(), Qt::ISODate));
    }
    std::sort(days.begin(), days.end());
    // Whole weeks keep every fixture on its weekday; the season's middle lands on today.
    const double weeks = std::floor(static_cast<double>(days[days.size() / 2].daysTo(today)) / 7.0 + 0.5);
    const qint64 shift = static_cast<qint64>(weeks) * 7;

    s.clubIds[kTeamName] = kTeamId;
    std::int32_t next = kTeamId + 1;
    for (const auto& c : clubs) {
        if (!s.clubIds.count(c)) s.clubIds[c] = next++;
    }
    auto idOf = [&](const std::string& name) {
        const auto it = s.clubIds.find(name);
        return it == s.clubIds.end() ? 0 : it->second;
    };

    for (const auto& v : matches) {
        const auto m = v.toObject();
        Fixture f;
        f.localDay = QDate::fromString(m.value("date").toString(), Qt::ISODate).addDays(shift);
        if (m.contains("time")) f.localTime = QTime::fromString(m.value("time").toString(), "HH:mm");
        f.home = m.value("team1").toString().toStdString();
        f.away = m.value("team2").toString().toStdString();
        f.homeId = idOf(f.home);
        f.awayId = idOf(f.away);
        f.competition = kLeague;
        f.round = m.value("round").toString().toStdString();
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

std::vector<Query> fixtureQueries() {
    const std::string params = "PARAMETERS p_startdate DATETIME, p_enddate DATETIME, p_teamid LONG; ";
    const std::string order = " ORDER BY gmtdate, id";
    const std::string ours = "(homeid = p_teamid OR awayid = p_teamid)";
    const std::string range = "gmtdate >= p_startdate AND gmtdate < p_enddate";
    // The countdown's parameters are named apart from every column of the table.
    const std::string countdown =
        "SELECT gmtdate, home, away, description1, description2 FROM fixtures "
        "WHERE (homeid = [teamid] OR awayid = [teamid]) AND gmtdate >= [FromDateGMT]";
    const std::string countdownParams = "PARAMETERS teamid LONG, FromDateGMT DATETIME; ";
    return {
        {"FixtureList1", params + "SELECT * FROM fixtures WHERE " + range + order},
        {"FixtureList2", params + "SELECT * FROM fixtures WHERE " + ours + order},
        {"FixtureList3", params + "SELECT * FROM fixtures WHERE homeid = p_teamid AND neutral = 0" + order},
        {"FixtureList4", params + "SELECT * FROM fixtures WHERE awayid = p_teamid AND neutral = 0" + order},
        {"FixtureList5", params + "SELECT * FROM fixtures WHERE " + ours + " AND " + range + order},
        {"FixtureList6", params + "SELECT * FROM fixtures WHERE " + ours + " AND info3a = '" + kCup + "'" + order},
        // The whole season, the fixtures without a date (postponed) first.
        {"FixtureList7", params + "SELECT * FROM fixtures" + order},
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

void writeFixturesFile(const std::string& path, const Season& s, const QDate& today, const QTimeZone& zone) {
    std::vector<std::string> sql{
        "CREATE TABLE fixtures (id LONG, gmtdate DATETIME, homeid LONG, awayid LONG, home BIT, away BIT, neutral BIT, "
        "info1l TEXT, info1r TEXT, info2a TEXT, info2b TEXT, info3a TEXT, info3b TEXT, imagename TEXT, "
        "description1 TEXT, description2 TEXT)",
        "CREATE TABLE fixtureselector (orderid LONG, description1 TEXT, description2 TEXT, indexlevel LONG, "
        "selected BIT, startdate DATETIME, enddate DATETIME, passid SHORT, Option1 BIT, Option2 BIT)",
        "CREATE TABLE UserDates (gmtdate DATETIME, Description TEXT)",
    };
    int id = 1;
    for (const auto& f : s.fixtures) sql.push_back(fixtureInsert(f, id++, zone));
    for (const auto& r : selectorRows(today)) {
        sql.push_back("INSERT INTO fixtureselector (orderid, description1, description2, indexlevel, selected, "
                      "startdate, enddate, passid, Option1, Option2) VALUES (" +
                      std::to_string(r.orderid) + ", " + sqlText(r.description1) + ", " + sqlText(r.description2) +
                      ", " + std::to_string(r.indexlevel) + ", " + sqlBool(r.selected) + ", " + sqlDate(r.startdate) +
                      ", " + sqlDate(r.enddate) + ", " + std::to_string(r.passid) + ", " + sqlBool(r.option1) + ", " +
                      sqlBool(r.option2) + ")");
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

    auto db = engine::createDatabase(path, database::databasePassword());
    runAll(*db, sql);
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
