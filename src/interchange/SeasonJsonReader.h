#pragma once
// Fixtures from a season in the open football data form: an object with
// "name" and "matches": [{ "round", "date": "2025-08-16", "time": "15:00" or
// "13:00 UTC-6", "team1", "team2", "ground", "group", "status" }]. Local times
// without an offset are in options.zone (the form does not name its zone); a
// match without a time is one whose time is not known yet, one with "status":
// "postponed" keeps its day but has no kick-off. The competition is
// options.competition, else the season's "name".
#include <string>

#include "interchange/Fixture.h"

namespace qor::interchange {

// Throws SourceError naming options.fileName and the line of the match at fault.
ReadResult readSeasonJson(const std::string& bytes, const ReadOptions& options);

}  // namespace qor::interchange
