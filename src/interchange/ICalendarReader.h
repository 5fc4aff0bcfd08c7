#pragma once
// Fixtures from an iCalendar file (a club's published feed): every VEVENT whose
// SUMMARY names two sides (see splitSummary). DTSTART in UTC is taken as it
// is; with a TZID the local time goes through the system's zone database
// (Windows names and prefixed ids included), or through the file's own
// VTIMEZONE when the database does not know the name; a floating time is in
// options.zone, and without one the file is refused. A date without a time is
// a fixture whose time is not known yet. STATUS:CANCELLED is kept; UID,
// LOCATION, DESCRIPTION and the first of CATEGORIES (the competition) too.
#include <string>

#include "interchange/Fixture.h"

namespace qor::interchange {

// bytes: the whole file. Throws SourceError naming options.fileName and the
// line of the offending event.
ReadResult readICalendar(const std::string& bytes, const ReadOptions& options);

}  // namespace qor::interchange
