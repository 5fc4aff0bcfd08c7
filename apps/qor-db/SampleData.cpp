/*
 * Holds the sample's interface texts and writes them to "data.qor" along with the configured
 * values. One table of id and text pairs feeds both the strings rows and the public list of ids,
 * so the two cannot drift apart.
 */
#include "Sample.h"
#include "Sample_p.h"
#include "database/QORDatabase.h"
#include "system/qorRegistry.h"

namespace qor::dbtool::sample {
namespace detail {

// The number in an "ax_fixtures_p_" id is the one that stored fixture and selector texts put
// between pilcrow signs: the cup final's opponent is stored as code 7 and reads "Semi-final 2
// winner".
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

void writeDataFile(const std::string& path, const std::string& teamName) {
    // The statements run in this order, so both tables exist before the first insert.
    std::vector<std::string> sql{"CREATE TABLE data (id TEXT, field TEXT)", "CREATE TABLE strings (id TEXT, field TEXT)"};
    // teamid has to be the id that the fixtures give the user's team; both sides take it from
    // kTeamId.
    const std::pair<const char*, std::string> data[] = {
        {"registrypath", std::string(system::qorRegistry::kProductKey) + "\\QORFixtures Sample"},
        {"team_name", teamName},
        {"teamid", std::to_string(kTeamId)},
        {"wwwupdate", "www.example.com/qorfixtures/update.htm"},
    };
    for (const auto& [id, field] : data)
        sql.push_back("INSERT INTO data (id, field) VALUES (" + sqlText(std::string(id)) + ", " + sqlText(field) + ")");
    for (const auto& [id, field] : sampleStrings())
        sql.push_back("INSERT INTO strings (id, field) VALUES (" + sqlText(id) + ", " + sqlText(field) + ")");
    auto db = database::engine::createDatabase(path, database::databasePassword());
    runAll(*db, sql);
    db->close();
}

}  // namespace detail

// Built once, on the first call, in the order of the table.
const std::vector<std::string>& stringIds() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        for (const auto& [id, field] : detail::sampleStrings()) out.push_back(id);
        return out;
    }();
    return ids;
}

}  // namespace qor::dbtool::sample
