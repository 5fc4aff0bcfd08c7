#pragma once
// Fixtures into the table the fixture list and the countdown read. Each row
// gets what the stored selections and the countdown ask for (gmtdate, the
// teams' ids, the home/away/neutral flags of the user's team, the info texts
// the list shows, the image name, the countdown's two descriptions) and the
// columns an import adds so that a later import of the same source updates
// instead of duplicating:
//
//   source    the source the row came from (by default the file's name)
//   sourceid  the source's own id (an iCalendar UID), else competition, round and teams
//   status    scheduled, tbc, postponed or cancelled
//   venue, notes
//   kickoff   the kick-off in UTC whenever the source gives a time, also for a
//             cancelled fixture, whose gmtdate is Null so that it is not counted down
//   localday  the fixture's day in its own zone, when the source gives one
//
// A fixture without a kick-off (postponed, not yet timed, cancelled) has a Null
// gmtdate and shows its fallback texts: "¶8¶" and "¶9¶" ("Postponed", "TBC")
// when postponed, its day and "¶9¶" when its time is not known yet, its day and
// "Cancelled" when cancelled. Teams are named in the table `teams` (id, name),
// created when missing from the teams the rows already name.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/engine/Engine.h"
#include "interchange/Fixture.h"

namespace qor::interchange {

struct UserTeam {
    std::int32_t id = 0;  // 0: no team, no row is the user's
    std::string name;
};

// The team of the application folder that holds the fixtures file: "teamid"
// and "team_name" of the `data` table of "data.qor" beside it. None when that
// file is missing or does not open with the library's password.
UserTeam teamOfFolder(const std::string& fixturesPath);

struct SourceBatch {
    std::string source;  // e.g. "arsenal.ics"
    std::vector<Fixture> fixtures;
};

struct StoreOptions {
    bool prune = false;  // remove rows of the same source that the source no longer has
    UserTeam team;
    std::function<void(std::size_t done, std::size_t total)> progress;
};

struct ImportCounts {
    std::size_t added = 0, changed = 0, unchanged = 0, removed = 0;
    std::size_t gone = 0;  // rows of the source it no longer has, kept for want of --prune
};

// Adds the columns, the teams table and the gmtdate index that imports rely
// on, keeping every existing column, row and query as it is.
void ensureFixtureSchema(database::engine::Database& db);

// Stores the batches into an open database; the caller holds the transaction.
// Warnings (a fixture twice in one source) are added to warnings.
std::vector<ImportCounts> storeFixtures(database::engine::Database& db, const std::vector<SourceBatch>& batches,
                                        const StoreOptions& options, std::vector<SourceWarning>& warnings);

// Opens the fixtures file (creating it when missing), stores the batches in one
// transaction and commits. On any failure the file is as it was (a file it
// created is removed again).
std::vector<ImportCounts> importIntoFile(const std::string& path, const std::vector<SourceBatch>& batches,
                                         const StoreOptions& options, std::vector<SourceWarning>& warnings);

// The texts the stored rows show, for a fixture's local day and kick-off:
// "Sat 16 Aug 2025" and "15:00" in the C locale (the fallback texts only show
// when gmtdate is Null).
std::string dayText(const QDate& day);

}  // namespace qor::interchange
