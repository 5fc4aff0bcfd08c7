#pragma once
// Fixtures out as an iCalendar file that other calendar software loads: one
// VEVENT per row of a stored selection, DTSTART in UTC, a UID that stays the
// same from one export to the next (so a subscribed calendar updates its events
// instead of adding them again), SUMMARY "Home v Away", LOCATION from the
// venue, the competition in CATEGORIES.
//
// UIDs: a row imported from a calendar keeps the calendar's own UID; every
// other row gets "<40 hex digits>@qor-fixtures", a digest of its source and
// source id, or of competition, round and teams for rows without a source.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "database/engine/Engine.h"

namespace qor::interchange {

enum class PostponedRows {
    Omit,  // rows without a kick-off or a day are left out
    Mark,  // a postponed fixture whose former day is known is an all-day TENTATIVE event, "(postponed)" in its summary
};

struct ExportOptions {
    PostponedRows postponed = PostponedRows::Omit;
    int durationMinutes = 120;    // DTEND after DTSTART
    std::string calendarName;     // X-WR-CALNAME; empty: none
    std::int64_t stampUtc = 0;    // DTSTAMP, seconds since 1970 UTC
    // The display texts of "data.qor" (id -> text): a "¶n¶" code in a team's
    // name becomes the text "ax_fixtures_p_n", as the fixture list shows it.
    std::map<std::string, std::string> strings;
};

struct ExportResult {
    std::string text;          // the calendar
    std::size_t events = 0;
    std::size_t leftOut = 0;   // postponed rows not written
};

// Reads rs from its first row to its end.
ExportResult exportICalendar(database::engine::Recordset& rs, const ExportOptions& options);

// The UID rule above, for one row's values.
std::string exportUid(const std::string& source, const std::string& sourceId, const std::string& competition,
                      const std::string& round, const std::string& home, const std::string& away);

}  // namespace qor::interchange
