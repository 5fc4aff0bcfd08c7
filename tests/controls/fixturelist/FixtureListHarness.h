#pragma once
// What the fixture list tests share: small "fixtures.qor" and "data.qor" files
// and a recorder of the fixtureInfo rows. Their world is test::World.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "automation/Date.h"
#include "automation/Error.h"
#include "controls/fixturelist/FixtureList.h"
#include "database/engine/Quoting.h"
#include "support/TestDatabases.h"

namespace qor::test::fixturelist {

using Text = std::optional<std::string>;  // nullopt: a NULL field

struct FixtureRow {
    std::optional<automation::Date> gmtdate;
    Text info2a;  // doubles as the fixture's name in most tests
    Text info1l = "L";
    Text info1r = "R";
    Text info2b = "B";
    Text info3a = "3A";
    Text info3b = "3B";
    Text imagename = "img";
    std::int32_t teamid = 7;
};

inline std::string sqlValue(const Text& t) { return t ? database::engine::quoteText(*t) : "NULL"; }

inline std::string sqlValue(const std::optional<automation::Date>& d) {
    if (!d) return "NULL";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10f", d->serial());
    return buf;
}

inline automation::Date utc(int y, int mo, int d, int h = 0, int mi = 0) {
    return automation::Date::fromParts(y, mo, d, h, mi);
}

// The stored selections: key 1 takes the date range and the team, key 2 only
// the team, key 3 no parameter at all; all in gmtdate order.
inline std::vector<StoredQuery> standardQueries() {
    return {
        {"FixtureList1",
         "PARAMETERS p_startdate DATETIME, p_enddate DATETIME, p_teamid LONG; "
         "SELECT * FROM fixtures WHERE teamid = p_teamid AND gmtdate >= p_startdate AND gmtdate <= p_enddate "
         "ORDER BY gmtdate, id"},
        {"FixtureList2", "PARAMETERS p_teamid LONG; SELECT * FROM fixtures WHERE teamid = p_teamid ORDER BY gmtdate, id"},
        // Insertion order, so that a test can place NULL dates where it wants them.
        {"FixtureList3", "SELECT * FROM fixtures ORDER BY id"},
    };
}

inline void writeFixtures(const std::string& path, const std::vector<FixtureRow>& rows,
                          std::vector<StoredQuery> queries = standardQueries()) {
    std::vector<std::string> sql{
        "CREATE TABLE fixtures (id LONG, gmtdate DATETIME, info1l TEXT, info1r TEXT, info2a TEXT, info2b TEXT, "
        "info3a TEXT, info3b TEXT, imagename TEXT, teamid LONG)"};
    int id = 0;
    for (const auto& r : rows) {
        sql.push_back("INSERT INTO fixtures (id, gmtdate, info1l, info1r, info2a, info2b, info3a, info3b, imagename, "
                      "teamid) VALUES (" +
                      std::to_string(id++) + ", " + sqlValue(r.gmtdate) + ", " + sqlValue(r.info1l) + ", " +
                      sqlValue(r.info1r) + ", " + sqlValue(r.info2a) + ", " + sqlValue(r.info2b) + ", " +
                      sqlValue(r.info3a) + ", " + sqlValue(r.info3b) + ", " + sqlValue(r.imagename) + ", " +
                      std::to_string(r.teamid) + ")");
    }
    writeDatabase(path, sql, queries);
}

inline void writeData(const std::string& path, const std::vector<std::pair<std::string, std::string>>& data,
                      const std::vector<std::pair<std::string, std::string>>& strings) {
    std::vector<std::string> sql{"CREATE TABLE data (id TEXT, field TEXT)", "CREATE TABLE strings (id TEXT, field TEXT)"};
    for (const auto& [id, field] : data)
        sql.push_back("INSERT INTO data (id, field) VALUES (" + sqlValue(id) + ", " + sqlValue(field) + ")");
    for (const auto& [id, field] : strings)
        sql.push_back("INSERT INTO strings (id, field) VALUES (" + sqlValue(id) + ", " + sqlValue(field) + ")");
    writeDatabase(path, sql);
}

// Fixtures named F0, F1, ... one day apart from the first.
inline std::vector<FixtureRow> daily(int count, automation::Date first) {
    std::vector<FixtureRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back({first.addDays(i), 'F' + std::to_string(i)});
    return rows;
}

// The names of fixtures from to to of daily(), each after prefix: "new F10", ...
inline std::vector<std::string> range(const std::string& prefix, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(prefix + "F" + std::to_string(i));
    return out;
}

struct Row {
    std::int16_t pRow = 0;
    std::string info1l, info1r, info2a, info2b, info3a, info3b, imageName;
    bool blank() const {
        return info1l.empty() && info1r.empty() && info2a.empty() && info2b.empty() && info3a.empty() &&
               info3b.empty() && imageName.empty();
    }
};

class RowRecorder {
public:
    explicit RowRecorder(controls::FixtureList& m) {
        m.fixtureInfo.connect([this](std::int16_t& r, std::string& a, std::string& b, std::string& c,
                                     std::string& d, std::string& e, std::string& f, std::string& g) {
            rows_.push_back({r, a, b, c, d, e, f, g});
        });
    }
    // The rows raised since the last take().
    std::vector<Row> take() { return std::exchange(rows_, {}); }
    // Names (info2a) of the rows raised since the last take(); "" for a blank row.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& r : take()) out.push_back(r.info2a);
        return out;
    }

private:
    std::vector<Row> rows_;
};

}  // namespace qor::test::fixturelist
