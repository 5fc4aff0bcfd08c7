#pragma once
// A small database built from the real season the sample folder uses (the
// first three matchdays of the English Premier League 2025/26 and its one
// postponed match), written as statements of the query language so that any
// path that runs statements can build it:
//   teams (id, name, short)                          the 20 clubs, ids in name order
//   fixtures (id, gmtdate, homeid, awayid, round, info2a, info2b,
//             homegoals, awaygoals, played)          31 fixtures, kick-off in UTC
//   strings (id, field)                              display texts, ids in mixed case
// Fixtures before Wednesday 20 August 2025 are played and have their scores;
// the later ones have none; the postponed one has no kick-off.
#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::test::jet {

inline std::string seasonFile() { return std::string(QOR_SOURCE_DIR) + "/apps/qorfixtures-demo/data/en.1-2025-26.json"; }

inline std::string sqlText(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

inline std::vector<std::string> seasonStatements() {
    QFile file(QString::fromStdString(seasonFile()));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + seasonFile());
    const QJsonArray matches = QJsonDocument::fromJson(file.readAll()).object().value("matches").toArray();

    std::set<std::string> clubs;
    for (const auto& v : matches) {
        clubs.insert(v.toObject().value("team1").toString().toStdString());
        clubs.insert(v.toObject().value("team2").toString().toStdString());
    }
    std::map<std::string, int> ids;
    std::vector<std::string> sql = {
        "CREATE TABLE teams (id LONG PRIMARY KEY, name TEXT(50), short TEXT(30))",
        "CREATE TABLE fixtures (id COUNTER PRIMARY KEY, gmtdate DATETIME, homeid LONG, awayid LONG, [round] TEXT(20), "
        "info2a TEXT(50), info2b TEXT(50), homegoals SHORT, awaygoals SHORT, played YESNO)",
        "CREATE TABLE strings (id TEXT(50), field TEXT(100))",
    };
    for (const auto& club : clubs) {
        const int id = static_cast<int>(ids.size()) + 1;
        ids[club] = id;
        std::string shortName = club;
        for (const char* suffix : {" FC", " AFC"}) {
            const std::string s = suffix;
            if (shortName.size() > s.size() && shortName.compare(shortName.size() - s.size(), s.size(), s) == 0) {
                shortName.resize(shortName.size() - s.size());
            }
        }
        if (shortName.rfind("AFC ", 0) == 0) shortName = shortName.substr(4);
        sql.push_back("INSERT INTO teams VALUES (" + std::to_string(id) + ", " + sqlText(club) + ", " + sqlText(shortName) + ")");
    }

    const QDate today(2025, 8, 20);
    auto add = [&](const QJsonObject& m) {
        const std::string round = m.value("round").toString().toStdString();
        const QDate day = QDate::fromString(m.value("date").toString(), Qt::ISODate);
        std::string kickoff = "Null";
        bool played = false;
        if (m.contains("time")) {
            // Late summer in the United Kingdom: local time is UTC + 1.
            const QTime local = QTime::fromString(m.value("time").toString(), "HH:mm");
            const QTime utc = local.addSecs(-3600);
            kickoff = "#" + std::to_string(day.month()) + "/" + std::to_string(day.day()) + "/" + std::to_string(day.year()) +
                      " " + utc.toString("HH:mm").toStdString() + "#";
            played = day < today;
        }
        const QJsonArray ft = m.value("score").toObject().value("ft").toArray();
        const std::string home = m.value("team1").toString().toStdString();
        const std::string away = m.value("team2").toString().toStdString();
        const std::string hg = played ? std::to_string(ft.at(0).toInt()) : "Null";
        const std::string ag = played ? std::to_string(ft.at(1).toInt()) : "Null";
        sql.push_back("INSERT INTO fixtures (gmtdate, homeid, awayid, [round], info2a, info2b, homegoals, awaygoals, played) "
                      "VALUES (" + kickoff + ", " + std::to_string(ids[home]) + ", " + std::to_string(ids[away]) + ", " +
                      sqlText(round) + ", " + sqlText(home) + ", " + sqlText(away) + ", " + hg + ", " + ag + ", " +
                      (played ? "True" : "False") + ")");
    };
    for (const auto& v : matches) {
        const auto m = v.toObject();
        const auto round = m.value("round").toString();
        if (round == "Matchday 1" || round == "Matchday 2" || round == "Matchday 3") add(m);
    }
    for (const auto& v : matches) {
        if (!v.toObject().contains("time")) add(v.toObject());
    }

    const std::pair<const char*, const char*> strings[] = {
        {"ax_fixtures_p_H", "at home"},        {"AX_FIXTURES_P_H", "home (old)"},
        {"ax_fixtures_p_A", "away"},           {"ax_fixtures_p_S", "Sold out *"},
        {"team_alpha", "alpha"},               {"team_eq", "Equipe B"},
        {"team_Equipe", "\xC3\x89quipe de France"}, {"team_e2", "\xC3\xA9quipe C"},
        {"team_zeta", "Zeta"},
    };
    for (const auto& [id, field] : strings) {
        sql.push_back("INSERT INTO strings VALUES (" + sqlText(id) + ", " + sqlText(field) + ")");
    }
    return sql;
}

}  // namespace qor::test::jet
