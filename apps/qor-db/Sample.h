#pragma once
// `qor-db sample DIR [--today YYYY-MM-DD]`: a complete application folder to try
// the controls on. "fixtures.qor" holds a real season moved by whole weeks so
// that it lies around the chosen day, with the stored selections, the selector's
// rows and the countdown's queries; "data.qor" the configured values and every
// text the library reads; beside them the pictures, the maps pages and the
// sounds, all drawn or generated here. The same day always gives the same files.
#include <QDate>
#include <cstdint>
#include <string>
#include <vector>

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

// Writes the folder into dir (created when missing). Refuses, before writing
// anything, when dir already holds "fixtures.qor" or "data.qor". Throws
// std::runtime_error (or the engine's automation::Error) on failure.
void writeSampleFolder(const std::string& dir, const QDate& today);

}  // namespace qor::dbtool::sample
