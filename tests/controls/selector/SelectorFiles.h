#pragma once
// Small fixture files for the selector's tests: "data.qor" with a team and one
// marked string, "fixtures.qor" with the given fixtureselector rows, and the
// test world the lookups go through.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "automation/Date.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"
#include "support/World.h"

namespace qor::controls::test {

using automation::Date;

constexpr const char* kRegistryPath = "Software\\Test Fixtures";

struct Selection {
    std::int16_t id = 0;
    std::string description1, description2;
    bool option1 = false, option2 = false;
    Date startdate, enddate;
    std::int32_t orderid = 0;
};

// One row of fixtureselector as SQL literals, so that a test can write NULL.
struct Row {
    std::string orderid, description1, description2 = "NULL", indexlevel = "0", selected = "0",
                         startdate = "NULL", enddate = "NULL", passid = "1", option1 = "0", option2 = "0";
};

inline std::string insert(const Row& r) {
    return "INSERT INTO fixtureselector (orderid, description1, description2, indexlevel, selected, startdate, "
           "enddate, passid, Option1, Option2) VALUES (" +
           r.orderid + ", " + r.description1 + ", " + r.description2 + ", " + r.indexlevel + ", " + r.selected +
           ", " + r.startdate + ", " + r.enddate + ", " + r.passid + ", " + r.option1 + ", " + r.option2 + ")";
}

// Every bit of the serial, so that a date read back compares equal.
inline std::string serial(const Date& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", d.serial());
    return text;
}

// The files of one application folder and the services their lookups use.
class SelectorFiles {
public:
    SelectorFiles() { writeData("Rovers"); }

    std::string appPath() const { return dir_.path(); }

    // The control may still hold the earlier file open; unlinking it leaves
    // that session on the old contents until the next start.
    void writeData(const std::string& teamName) {
        std::filesystem::remove(dir_.file("data.qor"));
        qor::test::writeDatabase(dir_.file("data.qor"),
                                 {"CREATE TABLE data (id TEXT, field TEXT)",
                                  std::string("INSERT INTO data VALUES ('registrypath', '") + kRegistryPath + "')",
                                  "INSERT INTO data VALUES ('team_name', '" + teamName + "')",
                                  "CREATE TABLE strings (id TEXT, field TEXT)",
                                  "INSERT INTO strings VALUES ('ax_fixtures_p_7', 'Cup')"});
    }

    void writeFixtures(const std::vector<Row>& rows) {
        std::vector<std::string> statements{
            "CREATE TABLE fixtureselector (orderid LONG, description1 TEXT, description2 TEXT, indexlevel LONG, "
            "selected BIT, startdate DATETIME, enddate DATETIME, passid SHORT, Option1 BIT, Option2 BIT)"};
        for (const auto& r : rows) statements.push_back(insert(r));
        std::filesystem::remove(dir_.file("fixtures.qor"));
        qor::test::writeDatabase(dir_.file("fixtures.qor"), statements);
    }

    void setRegistryTeam(const std::string& name) {
        world_.registry().putString(platform::reg::HKEY_LOCAL_MACHINE, kRegistryPath, "RealTeamName", name);
    }

    const platform::fake::RecordingMessageBoxes& boxes() const { return world_.boxes; }

private:
    qor::test::TempDir dir_;
    qor::test::World world_;
};

// Records every evSelectFixtures of a control.
template <typename Control>
void recordSelections(Control& control, std::vector<Selection>& into) {
    control.evSelectFixtures.connect([&into](std::int16_t& id, std::string& d1, std::string& d2, bool& o1, bool& o2,
                                             Date& s, Date& e, std::int32_t& orderid) {
        into.push_back({id, d1, d2, o1, o2, s, e, orderid});
    });
}

}  // namespace qor::controls::test
