#pragma once
// Fixtures from a table with a header row naming its columns in the common
// spellings (letter case, blanks, '_' and '-' do not count):
//   date        Date, Match Date                 (2026-12-20, 20/12/2026, 20/12/26, Sat Aug 12 2023;
//                                                 an ISO date and time 2026-12-20T15:00Z also)
//   time        Time, Kick-off, KO               (15:00, 3:00 PM, 15:00 UTC+1; empty or TBC: not known yet)
//   home        HomeTeam, Home Team, Team 1, Home
//   away        AwayTeam, Away Team, Team 2, Away
//   optional    Round, Matchday, Competition, Div, Division, League, Venue, Ground, Stadium, Location,
//               Status (postponed, cancelled), UID, Notes
// Local times are in options.zone unless they carry their offset.
#include <string>

#include "interchange/Fixture.h"

namespace qor::interchange {

// Throws SourceError naming options.fileName and the line of the record at fault.
ReadResult readFixtureCsv(const std::string& bytes, const ReadOptions& options);

// True when the first record names a date, a home and an away column.
bool looksLikeFixtureCsv(const std::string& bytes);

}  // namespace qor::interchange
