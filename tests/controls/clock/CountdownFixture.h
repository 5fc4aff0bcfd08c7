#pragma once
// A small application folder for the countdown: "data.qor" with the team and the
// five texts, "fixtures.qor" with the user-dates switch and the two stored
// queries, the twelve digit pictures, and a test world with British formats.
// Now is 20 December 2026 12:00:00 UTC and the zone is UTC+1 all year, so
// local now is 13:00:00.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "automation/Date.h"
#include "automation/Variant.h"
#include "controls/clock/Countdown.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"
#include "support/World.h"

namespace qor::test {

using automation::Date;

inline constexpr std::int32_t kTeam = 7;
inline constexpr int kZoneOffset = 3600;

inline Date utcNow() { return Date::fromParts(2026, 12, 20, 12, 0, 0); }
inline Date localNow() { return Date::fromParts(2026, 12, 20, 13, 0, 0); }

// A row the stored queries return.
struct FixtureRow {
    Date gmtdate;
    std::string home = "0";  // SQL literal: -1, 0 or NULL
    std::string away = "0";
    std::string description1 = "'d1'";  // SQL literal
    std::string description2 = "'d2'";
    std::int32_t teamid = kTeam;
    bool userDate = false;  // only countdownwithuser returns it
    Date validfrom = Date(0.0);
};

inline std::string sqlDate(Date d) { return automation::formatNumber(d.serial()); }

// The countdown queries of a real file select a team's fixtures from the
// window on; here one table stands for both, the user's own dates flagged.
inline std::vector<std::string> fixtureStatements(const std::vector<FixtureRow>& rows,
                                                  const std::optional<std::string>& markerLiteral) {
    std::vector<std::string> s = {
        "CREATE TABLE UserDates (gmtdate DATETIME, Description TEXT)",
        "CREATE TABLE fixtures (gmtdate DATETIME, team INTEGER, home BIT, away BIT, description1 TEXT, "
        "description2 TEXT, userdate BIT, validfrom DATETIME)",
        // An ordinary user date beside the switch row, which must not be taken for it.
        "INSERT INTO UserDates (gmtdate, Description) VALUES (" + sqlDate(Date::fromParts(2026, 1, 1)) +
            ", 'Enabled')",
    };
    if (markerLiteral)
        s.push_back("INSERT INTO UserDates (gmtdate, Description) VALUES (" + sqlDate(Date::fromParts(1000, 1, 1)) +
                    ", " + *markerLiteral + ")");
    for (const auto& r : rows)
        s.push_back("INSERT INTO fixtures VALUES (" + sqlDate(r.gmtdate) + ", " + std::to_string(r.teamid) + ", " +
                    r.home + ", " + r.away + ", " + r.description1 + ", " + r.description2 + ", " +
                    (r.userDate ? "-1" : "0") + ", " + sqlDate(r.validfrom) + ")");
    return s;
}

// The parameter names are kept apart from the column names, so that no name
// could be read as either.
inline std::vector<StoredQuery> countdownQueries() {
    const std::string select =
        "SELECT gmtdate, home, away, description1, description2 FROM fixtures "
        "WHERE team = [teamid] AND validfrom <= [FromDateGMT]";
    return {
        {"countdown", "PARAMETERS teamid LONG, FromDateGMT DATETIME; " + select + " AND userdate = 0 ORDER BY gmtdate"},
        {"countdownwithuser", "PARAMETERS teamid LONG, FromDateGMT DATETIME; " + select + " ORDER BY gmtdate"},
    };
}

inline const std::vector<std::string>& pictureNames() {
    static const std::vector<std::string> names = {"n_1", "n_2", "n_3", "n_4", "n_5",   "n_6",
                                                   "n_7", "n_8", "n_9", "n_0", "n_col", "n_empty"};
    return names;
}

class CountdownFixture : public ::testing::Test {
protected:
    explicit CountdownFixture(Pictures pictures = Pictures::Blank)
        : world_({.now = utcNow(), .zone = "UTC+01:00", .locale = "en_GB", .pictures = pictures}) {
        writeData();
        writeFixtures({});
        std::filesystem::create_directories(dir_.file("data3/numbers"));
        for (const auto& n : pictureNames()) std::ofstream(dir_.file("data3/numbers/d" + n + ".QOR")) << "picture";
    }

    void writeData(const std::string& neutral = "'neutral'", const std::string& home = "'home'") {
        std::filesystem::remove(dir_.file("data.qor"));
        writeDatabase(dir_.file("data.qor"),
                      {"CREATE TABLE data (id TEXT, field TEXT)",
                       "CREATE TABLE strings (id TEXT, field TEXT)",
                       "INSERT INTO data VALUES ('registrypath', 'Software\\Test Team')",
                       "INSERT INTO data VALUES ('teamid', '" + std::to_string(kTeam) + "')",
                       "INSERT INTO strings VALUES ('ax_countdown_description1_none', 'No fixture %1')",
                       "INSERT INTO strings VALUES ('ax_countdown_description2_none', 'none2')",
                       "INSERT INTO strings VALUES ('ax_countdown_home', " + home + ")",
                       "INSERT INTO strings VALUES ('ax_countdown_away', 'away')",
                       "INSERT INTO strings VALUES ('ax_countdown_neutral', " + neutral + ")"});
    }

    void writeFixtures(const std::vector<FixtureRow>& rows,
                       const std::optional<std::string>& markerLiteral = std::string("'Disabled'")) {
        std::filesystem::remove(dir_.file("fixtures.qor"));
        writeDatabase(dir_.file("fixtures.qor"), fixtureStatements(rows, markerLiteral), countdownQueries());
    }

    // Events raised so far, as "d1|d2".
    void listen(controls::Countdown& c) {
        c.fixtureInfo.connect([this](std::string& d1, std::string& d2) { events_.push_back(d1 + "|" + d2); });
    }

    std::string appPath() const { return dir_.path(); }

    TempDir dir_;
    World world_;
    std::vector<std::string> events_;
};

// What the thirteen cells show, one character each: digits, ':' for the
// separator, '_' for the blank, ' ' for an empty cell.
inline std::string shown(const controls::Countdown& c) {
    std::string out;
    for (int i = 0; i < controls::Countdown::kCellCount; ++i) {
        const std::string name = c.cellName(i);
        if (name.empty()) out += ' ';
        else if (name == "dn_col.QOR") out += ':';
        else if (name == "dn_empty.QOR") out += '_';
        else if (name.size() == 8 && name.rfind("dn_", 0) == 0) out += name[3];
        else out += '?';
    }
    return out;
}

}  // namespace qor::test
