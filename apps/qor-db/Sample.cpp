#include "Sample.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimeZone>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>

#include "CommandLine.h"
#include "automation/Date.h"
#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"

namespace qor::dbtool {

// The season, compiled in by SampleSeason.cmake.
extern const unsigned char kSampleSeason[];
extern const std::size_t kSampleSeasonSize;

namespace sample {
namespace {

namespace engine = database::engine;
using automation::Date;

constexpr const char* kLeague = "Premier League";
constexpr const char* kCup = "League Cup";
constexpr const char* kSeasonZone = "Europe/London";

// ---------------------------------------------------------------- SQL text

std::string sqlText(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string sqlText(const std::optional<std::string>& text) { return text ? sqlText(*text) : "NULL"; }

// Every bit of the serial, so that a date reads back equal.
std::string sqlDate(const std::optional<Date>& date) {
    if (!date) return "NULL";
    // to_chars: the shortest text that reads back equal, and never a decimal
    // comma, whatever locale the process runs in.
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, date->serial()).ptr;
    return std::string(buf, end);
}

std::string sqlBool(bool b) { return b ? "-1" : "0"; }

Date utcDate(const QDateTime& utc) {
    const QDate d = utc.date();
    const QTime t = utc.time();
    return Date::fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

Date midnight(const QDate& d) { return Date::fromParts(d.year(), d.month(), d.day()); }

// ---------------------------------------------------------------- fixtures

struct Fixture {
    QDate localDay;            // the day in the season's zone
    std::optional<QTime> localTime;  // none: postponed, no date yet
    std::string home, away;    // team names as shown; a "¶n¶" code for one not yet known
    std::int32_t homeId = 0, awayId = 0;
    bool neutral = false;
    std::string competition, round;
};

struct Season {
    std::vector<Fixture> fixtures;
    std::map<std::string, std::int32_t> clubIds;
};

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

// ---------------------------------------------------------------- fixtures.qor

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

void runAll(engine::Database& db, const std::vector<std::string>& statements) {
    db.execute("BEGIN");
    try {
        for (const auto& s : statements) db.execute(s);
        db.execute("COMMIT");
    } catch (...) {
        try {
            db.execute("ROLLBACK");
        } catch (const automation::Error&) {
            // The failure that got here is the one to report.
        }
        throw;
    }
}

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

// ---------------------------------------------------------------- data.qor

const std::vector<std::pair<std::string, std::string>>& sampleStrings() {
    static const std::vector<std::pair<std::string, std::string>> strings = {
        {"ax_cf_main_updated", "The fixture list has been updated. The newest fixtures are shown now."},
        {"ax_fixtures_p_1", "all fixtures"},
        {"ax_fixtures_p_2", "at home"},
        {"ax_fixtures_p_3", "away"},
        {"ax_fixtures_p_4", "League Cup"},
        {"ax_fixtures_p_6", "this month"},
        {"ax_fixtures_p_7", "Semi-final 2 winner"},
        {"ax_fixtures_p_8", "Postponed"},
        {"ax_fixtures_p_9", "TBC"},
        {"ax_fixtures_p_10", "the next seven days"},
        {"ax_countdown_description1_none", "No fixture in sight"},
        {"ax_countdown_description2_none", "The next fixtures are not out yet"},
        {"ax_countdown_home", "(home)"},
        {"ax_countdown_away", "(away)"},
        {"ax_countdown_neutral", "(neutral ground)"},
    };
    return strings;
}

void writeDataFile(const std::string& path) {
    std::vector<std::string> sql{"CREATE TABLE data (id TEXT, field TEXT)", "CREATE TABLE strings (id TEXT, field TEXT)"};
    const std::pair<const char*, std::string> data[] = {
        {"registrypath", "Software\\Velmora Rovezu\\QORFixtures Sample"},
        {"team_name", kTeamName},
        {"teamid", std::to_string(kTeamId)},
        {"wwwupdate", "www.example.com/qorfixtures/update.htm"},
    };
    for (const auto& [id, field] : data)
        sql.push_back("INSERT INTO data (id, field) VALUES (" + sqlText(std::string(id)) + ", " + sqlText(field) + ")");
    for (const auto& [id, field] : sampleStrings())
        sql.push_back("INSERT INTO strings (id, field) VALUES (" + sqlText(id) + ", " + sqlText(field) + ")");
    auto db = engine::createDatabase(path, database::databasePassword());
    runAll(*db, sql);
    db->close();
}

// ---------------------------------------------------------------- pictures

const QColor kPanelTop(0x1f, 0x3b, 0x5c);
const QColor kPanelBottom(0x0a, 0x16, 0x26);
const QColor kGold(0xe0, 0xa5, 0x26);
const QColor kLit(0xff, 0xb3, 0x1a);
const QColor kUnlit(0x2e, 0x1f, 0x05);

void save(const QImage& image, const std::string& file) {
    const QString path = QString::fromStdString(file);
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG")) throw std::runtime_error("cannot write '" + file + "'");
}

QImage canvas(int w, int h, QColor fill = Qt::transparent) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// Seven segments, lit ones amber over the dim outline of all seven.
QImage digitPicture(int digit) {
    // a, b, c, d, e, f, g
    static const bool lit[10][7] = {
        {1, 1, 1, 1, 1, 1, 0}, {0, 1, 1, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 0, 1}, {1, 1, 1, 1, 0, 0, 1},
        {0, 1, 1, 0, 0, 1, 1}, {1, 0, 1, 1, 0, 1, 1}, {1, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 0, 0},
        {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 0, 1, 1},
    };
    static const QRectF segments[7] = {
        {4.0, 1.0, 6.0, 2.0},  {10.0, 2.5, 2.0, 6.5}, {10.0, 10.0, 2.0, 6.5}, {4.0, 16.0, 6.0, 2.0},
        {2.0, 10.0, 2.0, 6.5}, {2.0, 2.5, 2.0, 6.5},  {4.0, 8.5, 6.0, 2.0},
    };
    QImage image = canvas(14, 19, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        p.setBrush(digit >= 0 && lit[digit][i] ? kLit : kUnlit);
        p.drawRoundedRect(segments[i], 0.8, 0.8);
    }
    return image;
}

QImage separatorPicture() {
    QImage image = canvas(14, 19, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kLit);
    p.drawEllipse(QRectF(5.8, 5.0, 2.4, 2.4));
    p.drawEllipse(QRectF(5.8, 11.6, 2.4, 2.4));
    return image;
}

void drawPanel(QPainter& p, const QRectF& r, qreal radius) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kPanelTop);
    g.setColorAt(1, kPanelBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGold, 2));
    p.drawRoundedRect(r.adjusted(6, 6, -6, -6), radius - 4, radius - 4);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawLine(QPointF(r.left() + 24, r.top() + 14.5), QPointF(r.right() - 24, r.top() + 14.5));
}

QImage messageBackground() {
    QImage image = canvas(394, 171, kPanelBottom);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPanel(p, QRectF(0, 0, 394, 171), 18);
    return image;
}

// A round picture button: symbol is drawn in white over a coloured disc.
enum class Symbol { Tick, Cross, None };

QImage roundButton(int size, QColor colour, Symbol symbol, bool down) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = down ? 4.0 : 3.0;
    const QRectF disc(inset, inset + (down ? 1.0 : 0.0), size - 2 * inset, size - 2 * inset);
    QRadialGradient g(disc.center() - QPointF(disc.width() / 5, disc.height() / 5), disc.width() * 0.75);
    g.setColorAt(0, down ? colour : colour.lighter(150));
    g.setColorAt(1, down ? colour.darker(170) : colour.darker(120));
    p.setPen(QPen(down ? kGold.darker(130) : kGold, 2));
    p.setBrush(g);
    p.drawEllipse(disc);
    const QPointF c = disc.center();
    const qreal u = disc.width() / 6.0;
    p.setPen(QPen(QColor(255, 255, 255, down ? 200 : 255), u * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (symbol == Symbol::Tick) {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-1.5 * u, 0.1 * u));
        tick.lineTo(c + QPointF(-0.4 * u, 1.2 * u));
        tick.lineTo(c + QPointF(1.6 * u, -1.2 * u));
        p.drawPath(tick);
    } else if (symbol == Symbol::Cross) {
        p.drawLine(c + QPointF(-1.1 * u, -1.1 * u), c + QPointF(1.1 * u, 1.1 * u));
        p.drawLine(c + QPointF(1.1 * u, -1.1 * u), c + QPointF(-1.1 * u, 1.1 * u));
    }
    return image;
}

// The unused Cancel place: an empty ring, so that the box keeps its balance.
QImage closedButton(int size) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 45), 2));
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(3, 3, size - 6, size - 6));
    return image;
}

enum class Icon { Index, Print, Close };

QImage squareButton(Icon icon, bool down) {
    constexpr int kSize = 63;
    QImage image = canvas(kSize, kSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(4, 4, kSize - 8, kSize - 8).translated(0, down ? 1 : 0);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, down ? QColor(0x16, 0x2c, 0x45) : QColor(0x35, 0x5e, 0x8c));
    g.setColorAt(1, down ? QColor(0x0b, 0x18, 0x28) : QColor(0x16, 0x2c, 0x45));
    p.setPen(QPen(down ? kGold.darker(130) : kGold, 2));
    p.setBrush(g);
    p.drawRoundedRect(r, 12, 12);
    const QPointF c = r.center();
    p.setPen(QPen(QColor(255, 255, 255, down ? 190 : 255), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::Index: {  // a house: back to the first page
        QPainterPath house;
        house.moveTo(c + QPointF(-13, -1));
        house.lineTo(c + QPointF(0, -13));
        house.lineTo(c + QPointF(13, -1));
        p.drawPath(house);
        p.drawRect(QRectF(c + QPointF(-9, -3), QSizeF(18, 15)));
        p.drawLine(c + QPointF(0, 12), c + QPointF(0, 5));
        break;
    }
    case Icon::Print: {  // a printer with its sheet
        p.drawRect(QRectF(c + QPointF(-8, -14), QSizeF(16, 9)));
        p.drawRoundedRect(QRectF(c + QPointF(-14, -5), QSizeF(28, 13)), 3, 3);
        p.drawRect(QRectF(c + QPointF(-8, 4), QSizeF(16, 10)));
        break;
    }
    case Icon::Close:
        p.drawLine(c + QPointF(-10, -10), c + QPointF(10, 10));
        p.drawLine(c + QPointF(10, -10), c + QPointF(-10, 10));
        break;
    }
    return image;
}

void drawCompass(QPainter& p, const QPointF& c, qreal radius) {
    p.setPen(QPen(kGold, 1.5));
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawEllipse(c, radius, radius);
    for (int i = 0; i < 4; ++i) {
        QPainterPath point;
        point.moveTo(0, -radius + 4);
        point.lineTo(radius / 5, 0);
        point.lineTo(-radius / 5, 0);
        point.closeSubpath();
        p.save();
        p.translate(c);
        p.rotate(90.0 * i);
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? QColor(0xd6, 0x3a, 0x2f) : QColor(255, 255, 255, 200));
        p.drawPath(point);
        p.restore();
    }
}

QImage directionsBackground() {
    QImage image = canvas(576, 496, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPanel(p, QRectF(0, 0, 576, 496), 26);
    // The frame the browser sits in (46, 41, 480 x 360).
    p.setPen(QPen(kGold, 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(42.5, 37.5, 487, 367), 6, 6);
    // The button bar below it.
    p.setPen(QPen(QColor(255, 255, 255, 35), 1));
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(QRectF(118.5, 414.5, 148, 79), 14, 14);
    p.drawRoundedRect(QRectF(473.5, 414.5, 87, 79), 14, 14);
    drawCompass(p, QPointF(72, 453), 27);
    return image;
}

QImage mapPicture() {
    QImage image = canvas(440, 200, QColor(0xef, 0xeb, 0xe1));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0xe3, 0xb4));  // a park
    p.drawRoundedRect(QRectF(20, 122, 130, 66), 18, 18);
    QPainterPath river;  // a river across the map
    river.moveTo(0, 44);
    river.cubicTo(120, 14, 200, 96, 440, 52);
    p.setPen(QPen(QColor(0x9c, 0xc8, 0xea), 16, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(river);
    p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap));  // roads
    p.drawLine(QPointF(0, 160), QPointF(440, 144));
    p.drawLine(QPointF(250, 0), QPointF(280, 200));
    p.drawLine(QPointF(60, 0), QPointF(160, 200));
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 3, Qt::DashLine));  // the railway
    p.drawLine(QPointF(0, 96), QPointF(440, 88));
    // The station and the ground.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0x1f, 0x5f, 0xb0));
    p.drawRoundedRect(QRectF(82, 82, 22, 22), 4, 4);
    p.setBrush(QColor(0xc8, 0x1e, 0x2d));
    p.drawEllipse(QRectF(300, 104, 70, 46));
    p.setBrush(QColor(0x4c, 0xa6, 0x4c));
    p.drawEllipse(QRectF(314, 114, 42, 26));
    p.setPen(QPen(QColor(0xc8, 0x1e, 0x2d), 3, Qt::DotLine));  // the walk from the station
    p.setBrush(Qt::NoBrush);
    QPainterPath walk;
    walk.moveTo(104, 94);
    walk.cubicTo(180, 100, 240, 118, 300, 127);
    p.drawPath(walk);
    return image;
}

void writePictures(const std::string& dir) {
    const char* names[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    for (const char* n : names) save(digitPicture(n[0] - '0'), dir + "data3/numbers/dn_" + n + ".QOR");
    save(separatorPicture(), dir + "data3/numbers/dn_col.QOR");
    save(canvas(14, 19, Qt::black), dir + "data3/numbers/dn_empty.QOR");

    save(messageBackground(), dir + "data3/ax_console_12_noname.qor");
    const QColor ok(0x2e, 0x8b, 0x57), cancel(0xb0, 0x2e, 0x2e);
    save(roundButton(48, ok, Symbol::Tick, false), dir + "data3/b/c12_b2_up.qor");
    save(roundButton(48, ok, Symbol::Tick, true), dir + "data3/b/c12_b2_down.qor");
    save(roundButton(48, cancel, Symbol::Cross, false), dir + "data3/b/c12_b1_up.qor");
    save(roundButton(48, cancel, Symbol::Cross, true), dir + "data3/b/c12_b1_down.qor");
    save(closedButton(48), dir + "data3/b/c12_b4_closed.qor");

    save(directionsBackground(), dir + "data3/ax_console_18_maps.qor");
    const std::pair<const char*, Icon> buttons[] = {{"c18_b4", Icon::Close}, {"c18_b1", Icon::Index}, {"c18_b2", Icon::Print}};
    for (const auto& [name, icon] : buttons) {
        save(squareButton(icon, false), dir + "data3/b/" + name + "_up.qor");
        save(squareButton(icon, true), dir + "data3/b/" + name + "_down.qor");
    }
}

// ---------------------------------------------------------------- maps

void writeText(const std::string& file, const std::string& text) {
    const QString path = QString::fromStdString(file);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        throw std::runtime_error("cannot write '" + file + "'");
}

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
           "</title>\n<style>\n"
           "body { font-family: sans-serif; margin: 10px 16px; color: #14263a; background: #ffffff; font-size: 14px; }\n"
           "h1 { font-size: 18px; margin: 4px 0 6px 0; color: #1f3b5c; border-bottom: 2px solid #e0a526; padding-bottom: 4px; }\n"
           "nav a { margin-right: 14px; color: #1f5fb0; }\n"
           "img { border: 1px solid #b9c3cf; display: block; margin: 6px 0; }\n"
           "p { margin: 6px 0; }\n"
           "li { margin: 3px 0; }\n"
           "</style>\n</head>\n<body>\n<nav><a href=\"index.htm\">Map</a><a href=\"train.htm\">By train</a>"
           "<a href=\"car.htm\">By car and coach</a></nav>\n<h1>" +
           title + "</h1>\n" + body + "</body>\n</html>\n";
}

void writeMaps(const std::string& dir) {
    save(mapPicture(), dir + "maps/map.png");
    writeText(dir + "maps/index.htm",
              page("Getting to the ground",
                   "<img src=\"map.png\" width=\"440\" height=\"200\" alt=\"Map of the streets around the ground\">\n"
                   "<p>The ground (red) is a ten-minute walk from the station (blue). Gates open 90 minutes "
                   "before kick-off.</p>\n"));
    writeText(dir + "maps/train.htm",
              page("By train",
                   "<ul>\n<li>Trains every 10 minutes on match days; the last one leaves 60 minutes after the "
                   "final whistle.</li>\n<li>Leave the station by the north exit and follow the dotted route on the "
                   "<a href=\"index.htm\">map</a>.</li>\n<li>Step-free access at both platforms.</li>\n</ul>\n"));
    writeText(dir + "maps/car.htm",
              page("By car and coach",
                   "<ul>\n<li>Roads around the ground close two hours before kick-off.</li>\n<li>Supporters' coaches "
                   "park on the road beside the park, south of the ground.</li>\n<li>There is no parking at the "
                   "ground itself.</li>\n</ul>\n"));
}

// ---------------------------------------------------------------- sounds

// A short 16-bit mono PCM tone sweeping from f0 to f1 Hz, with a soft start and a decay.
QByteArray tone(double f0, double f1, double seconds) {
    constexpr int kRate = 22050;
    const int n = static_cast<int>(kRate * seconds);
    QByteArray pcm;
    pcm.reserve(n * 2);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        phase += 2.0 * std::numbers::pi * (f0 + (f1 - f0) * t) / kRate;
        const double envelope = std::min(1.0, i / (0.005 * kRate)) * std::exp(-4.0 * t);
        const auto v = static_cast<std::int16_t>(std::lround(0.35 * 32767.0 * envelope * std::sin(phase)));
        pcm.append(static_cast<char>(v & 0xff));
        pcm.append(static_cast<char>((v >> 8) & 0xff));
    }
    auto le = [](QByteArray& b, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    QByteArray wav("RIFF");
    le(wav, static_cast<std::uint32_t>(36 + pcm.size()), 4);
    wav.append("WAVEfmt ");
    le(wav, 16, 4);
    le(wav, 1, 2);  // PCM
    le(wav, 1, 2);  // mono
    le(wav, kRate, 4);
    le(wav, kRate * 2, 4);
    le(wav, 2, 2);
    le(wav, 16, 2);
    wav.append("data");
    le(wav, static_cast<std::uint32_t>(pcm.size()), 4);
    return wav + pcm;
}

void writeSounds(const std::string& dir) {
    const struct {
        const char* name;
        double f0, f1, seconds;
    } sounds[] = {
        {"g1_s02", 880, 880, 0.07},    // index
        {"sc1_s02", 660, 990, 0.12},   // print
        {"g1_s11", 700, 420, 0.10},    // close
        {"sc1_s01", 520, 1250, 0.16},  // web update
    };
    for (const auto& s : sounds) {
        const QByteArray wav = tone(s.f0, s.f1, s.seconds);
        writeText(dir + "sounds/" + s.name + ".wav", wav.toStdString());
    }
}

QDate parseDay(const std::string& text) {
    const QDate d = QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd");
    if (!d.isValid()) throw std::invalid_argument("'" + text + "' is not a date of the form YYYY-MM-DD");
    return d;
}

void sampleCommand(const std::vector<std::string>& a, std::ostream& out) {
    QDate today;
    if (a.size() == 3 && a[1] == "--today") {
        today = parseDay(a[2]);
    } else if (a.size() != 1) {
        throw std::invalid_argument("usage: qor-db sample DIR [--today YYYY-MM-DD]");
    } else {
        // The only reading of the machine's clock: which day the sample is built around.
        today = QDateTime::currentDateTimeUtc().date();
    }
    writeSampleFolder(a[0], today);
    out << "sample folder written to " << a[0] << " around " << today.toString(Qt::ISODate).toStdString() << '\n';
}

const bool registered = registerCommand({"sample", "DIR [--today YYYY-MM-DD]", 1, 3, sampleCommand});

}  // namespace

const std::vector<std::string>& pictureFiles() {
    static const std::vector<std::string> files = {
        "data3\\numbers\\dn_1.QOR", "data3\\numbers\\dn_2.QOR", "data3\\numbers\\dn_3.QOR",
        "data3\\numbers\\dn_4.QOR", "data3\\numbers\\dn_5.QOR", "data3\\numbers\\dn_6.QOR",
        "data3\\numbers\\dn_7.QOR", "data3\\numbers\\dn_8.QOR", "data3\\numbers\\dn_9.QOR",
        "data3\\numbers\\dn_0.QOR", "data3\\numbers\\dn_col.QOR", "data3\\numbers\\dn_empty.QOR",
        "data3\\ax_console_12_noname.qor", "data3\\b\\c12_b2_up.qor", "data3\\b\\c12_b2_down.qor",
        "data3\\b\\c12_b1_up.qor", "data3\\b\\c12_b1_down.qor", "data3\\b\\c12_b4_closed.qor",
        "data3\\ax_console_18_maps.qor", "data3\\b\\c18_b4_up.qor", "data3\\b\\c18_b4_down.qor",
        "data3\\b\\c18_b1_up.qor", "data3\\b\\c18_b1_down.qor", "data3\\b\\c18_b2_up.qor",
        "data3\\b\\c18_b2_down.qor",
    };
    return files;
}

const std::vector<std::string>& soundFiles() {
    static const std::vector<std::string> files = {"sounds\\g1_s02.wav", "sounds\\sc1_s02.wav", "sounds\\g1_s11.wav",
                                                   "sounds\\sc1_s01.wav"};
    return files;
}

const std::vector<std::string>& mapFiles() {
    static const std::vector<std::string> files = {"maps\\index.htm", "maps\\train.htm", "maps\\car.htm",
                                                   "maps\\map.png"};
    return files;
}

const std::vector<std::string>& stringIds() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        for (const auto& [id, field] : sampleStrings()) out.push_back(id);
        return out;
    }();
    return ids;
}

const std::vector<int>& fixtureListKeys() {
    static const std::vector<int> keys = {1, 2, 3, 4, 5, 6, 7};
    return keys;
}

void writeSampleFolder(const std::string& dirIn, const QDate& today) {
    (void)registered;
    if (!today.isValid()) throw std::invalid_argument("the sample needs a valid day");
    std::string dir = dirIn.empty() ? std::string("./") : dirIn;
    if (dir.back() != '/') dir += '/';
    for (const char* name : {"fixtures.qor", "data.qor"}) {
        if (QFileInfo::exists(QString::fromStdString(dir + name)))
            throw std::runtime_error("'" + dir + name + "' exists already; the sample overwrites no database file");
    }
    const QTimeZone zone(kSeasonZone);
    if (!zone.isValid()) throw std::runtime_error(std::string("the time zone ") + kSeasonZone + " is not installed");
    if (!QDir().mkpath(QString::fromStdString(dir))) throw std::runtime_error("cannot create '" + dir + "'");

    const Season season = buildSeason(today);
    try {
        writeDataFile(dir + "data.qor");
        writeFixturesFile(dir + "fixtures.qor", season, today, zone);
        writePictures(dir);
        writeMaps(dir);
        writeSounds(dir);
    } catch (...) {
        // Half a folder would make the next run refuse; the files are ours to remove.
        for (const char* name : {"fixtures.qor", "data.qor"}) QFile::remove(QString::fromStdString(dir + name));
        throw;
    }
}

}  // namespace sample
}  // namespace qor::dbtool
