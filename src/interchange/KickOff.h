#pragma once
// Local kick-off times to UTC instants. A local time names one instant except
// around a clock change: in the spring gap it names none, in the autumn's
// repeated hour it names two. The rule for both is the calendar format's own,
// used for every source so that one local time always gives one instant:
//
//   - a time in the gap is read with the UTC offset in force before the gap
//     (London's 01:30 on the last Sunday of March is 01:30 UTC, which the clocks
//     show as 02:30 BST: the time moves forward by the length of the gap);
//   - a time in the repeated hour is its first occurrence (London's 01:30 on the
//     last Sunday of October is 00:30 UTC, still summer time).
//
// Either case comes back marked, so that the reader can warn and name the row.
#include <QDate>
#include <QTime>
#include <QTimeZone>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "interchange/Fixture.h"
#include "interchange/TimeText.h"

namespace qor::interchange {

OffsetAt offsetsOf(const QTimeZone& zone);

enum class LocalTimeKind { Unique, InGap, Repeated };

struct ResolvedTime {
    std::int64_t utcSeconds = 0;
    int offsetSeconds = 0;  // the offset used
    LocalTimeKind kind = LocalTimeKind::Unique;
    int otherOffsetSeconds = 0;  // InGap: the offset after the gap; Repeated: the second occurrence's
};

ResolvedTime resolveLocalTime(const QDate& day, const QTime& time, const OffsetAt& offsets);

// The warning for a time that is not Unique, e.g. "01:30 on 2026-03-29 does not
// exist in Europe/London (the clocks go forward): read as 01:30 UTC (02:30 local)".
std::string describeResolution(const QDate& day, const QTime& time, const std::string& zoneName,
                               const ResolvedTime& resolved);

// Sets the kick-off of f, whose localDay is set, from a time its source gave:
// one with an offset of its own is that instant, a local one is read on the
// clocks of zone (named zoneName in the warning), which the caller has made
// sure of. Returns the warning for a local time in a gap or a repeated hour,
// else an empty text.
std::string setKickOff(Fixture& f, const TimeOfDay& time, const std::optional<QTimeZone>& zone,
                       const std::string& zoneName);

// The same fixture days later on its own clocks: its day moves, and its
// kick-off keeps the time its zone's clocks show (the instant moves by whole
// days where it has no zone).
void moveByDays(Fixture& f, std::int64_t days);

// A zone by name: an IANA id from the system's zone database, a Windows zone
// name ("GMT Standard Time"), or an id with a publisher's prefix
// ("/example.org/2005_1/Europe/London") whose end is an IANA id.
std::optional<QTimeZone> findZone(const std::string& name);

// "+01:00" style text of an offset in seconds.
std::string offsetText(int seconds);

// The days a data file holds are those of years 100 to 9999. A reader calls
// this on what it read: a fixture whose day, or the UTC day of its kick-off,
// lies outside them is a SourceError naming the fixture's line, so that
// nothing of the source is stored.
void checkStorableDays(const ReadResult& result, const std::string& fileName);

}  // namespace qor::interchange
