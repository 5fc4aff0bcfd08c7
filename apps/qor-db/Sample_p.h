#pragma once
// The generators of the sample folder, one file each: SQL literals and
// statement runs (SampleSql.cpp), the season and "fixtures.qor"
// (SampleFixtures.cpp), "data.qor" (SampleData.cpp), the pictures
// (SamplePictures.cpp), the maps pages (SamplePages.cpp) and the sounds
// (SampleSounds.cpp). Sample.cpp puts them together into one folder.
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QTime>
#include <QTimeZone>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/Date.h"
#include "Sample.h"
#include "database/engine/Engine.h"
#include "interchange/Fixture.h"

namespace qor::dbtool::sample::detail {

// Where the built-in season's clocks are, and the user's dates of any sample.
inline constexpr const char* kSeasonZone = "Europe/London";

// SampleSql.cpp: literals of the query language, and a run of statements that
// lands whole or not at all.
std::string sqlText(const std::optional<std::string>& text);  // none: NULL
std::string sqlDate(const std::optional<automation::Date>& date);
std::string sqlBool(bool b);
automation::Date utcDate(const QDateTime& utc);
automation::Date midnight(const QDate& d);
void runAll(database::engine::Database& db, const std::vector<std::string>& statements);

// SampleFixtures.cpp: a real season moved by whole weeks so that it lies
// around the chosen day, and the file that holds it.

// Whole weeks, in days, that move the middle one of days onto today; 0 for none.
std::int64_t daysAround(std::vector<QDate> days, const QDate& today);

// The built-in season's fixtures as the sample writes them.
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

Season buildSeason(const QDate& today);
void insertSeason(database::engine::Database& db, const Season& s, const QTimeZone& zone);

// A season of the user's, read and moved, with the team it is the sample of.
struct UserSeason {
    std::string source;  // the file's name, as an import of it names its rows
    std::vector<interchange::Fixture> fixtures;
    std::string team;
    std::vector<interchange::SourceWarning> warnings;
};
UserSeason readUserSeason(const SeasonFile& file, const QDate& today);
// Stores its fixtures as an import does; the store's warnings join the season's.
void storeUserSeason(database::engine::Database& db, UserSeason& season);

// "fixtures.qor": its tables, the fixtures fill writes into the table
// `fixtures`, the selector's rows, the user's dates (in zone) and the stored
// queries, the rows in one transaction.
void writeFixturesFile(const std::string& path, const QDate& today, const QTimeZone& zone,
                       const std::function<void(database::engine::Database&)>& fill);

// SampleData.cpp: the configured values and every text the library reads.
const std::vector<std::pair<std::string, std::string>>& sampleStrings();
void writeDataFile(const std::string& path, const std::string& teamName);

// SamplePictures.cpp: the digits, the message box, the directions window and the map.
void savePicture(const QImage& image, const std::string& file);
QImage mapPicture();
void writePictures(const std::string& dir);

// SamplePages.cpp: the directions window's pages under "maps".
void writeMaps(const std::string& dir);

// SampleSounds.cpp: the buttons' sounds, short generated tones.
void writeSounds(const std::string& dir);

// Sample.cpp: writes bytes to a file, creating its folders.
void writeFile(const std::string& file, const std::string& bytes);

}  // namespace qor::dbtool::sample::detail
