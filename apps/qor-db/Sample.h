#pragma once
// `qor-db sample DIR [--today YYYY-MM-DD] [--season FILE ...]`: a complete
// application folder to try the controls on. "fixtures.qor" holds a real season
// moved by whole weeks so that it lies around the chosen day, with the stored
// selections, the selector's rows and the countdown's queries; "data.qor" the
// configured values and every text the library reads; beside them the
// pictures, the maps pages and the sounds, all drawn or generated here. The
// same day always gives the same files.
//
// The season is a built-in one (an English top-flight season and a cup run of
// the user's team) unless the user gives one in any format `qor-db import`
// reads; its fixtures are then stored as an import stores them, so that a later
// import of the same file updates them in place.
#include <QDate>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interchange/Fixture.h"
#include "interchange/Source.h"

namespace qor::dbtool::sample {

// The user's team of the sample folder.
inline constexpr const char* kTeamName = "Arsenal FC";
inline constexpr std::int32_t kTeamId = 1;

// Files of the folder as the library names them (backslashes, the library's
// own letter case); on disk they are written with '/' and exactly these names.
const std::vector<std::string>& pictureFiles();
const std::vector<std::string>& soundFiles();
const std::vector<std::string>& mapFiles();

// Every strings id the library reads from the sample's "data.qor".
const std::vector<std::string>& stringIds();
// The keys n of the stored queries "FixtureList<n>".
const std::vector<int>& fixtureListKeys();

// A season of the user's in place of the built-in one.
struct SeasonFile {
    std::string path;
    std::optional<interchange::SourceFormat> format;  // none: found from the content
    interchange::ReadOptions read;                    // its zone and competition, as for an import
    // The user's team as the season names it (letter case and blanks aside);
    // empty: the side that plays most often, the first by name among equals.
    std::string team;
};

// Writes the folder into dir (created when missing). Refuses, before writing
// anything, when dir already holds "fixtures.qor" or "data.qor", and reads a
// given season before writing anything too. Throws std::runtime_error, the
// engine's automation::Error or the season's interchange::SourceError on
// failure. Gives the warnings of reading and storing the season.
std::vector<interchange::SourceWarning> writeSampleFolder(const std::string& dir, const QDate& today,
                                                          const std::optional<SeasonFile>& season = std::nullopt);

}  // namespace qor::dbtool::sample
