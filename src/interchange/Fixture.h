#pragma once
// A fixture as an outside source publishes it, before it meets a data file:
// the readers of calendars, seasons and tables produce these, the store turns
// them into the rows the fixture list and the countdown read.
#include <QDate>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::interchange {

enum class FixtureStatus {
    Scheduled,  // a day and a kick-off time
    TimeToBeConfirmed,  // a day, no time yet (an all-day event, a season row without a time)
    Postponed,  // taken off its day; the day it had may be known
    Cancelled,  // will not be played; its day and time stay known
};

// The offset (local minus UTC, seconds) a zone has at a UTC instant (seconds since 1970).
using OffsetAt = std::function<int(std::int64_t utcSeconds)>;

const char* statusName(FixtureStatus status);  // "scheduled", "tbc", "postponed", "cancelled"
std::optional<FixtureStatus> statusFromName(const std::string& name);

struct Fixture {
    // The source's own id (an iCalendar UID); empty when the source has none,
    // and the store then matches by competition, round and teams.
    std::string uid;
    std::string competition, round, home, away, venue, notes;
    FixtureStatus status = FixtureStatus::Scheduled;
    std::optional<QDate> localDay;         // the day in the source's zone
    std::optional<std::int64_t> kickOffUtc;  // seconds since 1970-01-01 UTC, when a time is known
    int utcOffsetSeconds = 0;              // local minus UTC at the kick-off, for the local texts
    // The zone whose clocks the kick-off time was read on; empty when the
    // source gave the instant itself or a fixed offset.
    OffsetAt zone;
    std::size_t line = 0;                  // where the source gave it (line or record), for messages
};

struct SourceWarning {
    std::size_t line = 0;
    std::string text;
};

struct ReadResult {
    std::vector<Fixture> fixtures;
    std::vector<SourceWarning> warnings;
};

// Everything a reader needs besides the bytes.
struct ReadOptions {
    std::string fileName;     // named in every message
    std::string zone;         // where local times without a zone of their own are; empty: none given
    std::string competition;  // for rows that do not name one
};

// The one error a reader throws: names the file and, where there is one, the
// line or record. A source that throws wrote nothing anywhere.
class SourceError : public std::runtime_error {
public:
    SourceError(const std::string& file, std::size_t line, const std::string& problem);
    const std::string& file() const { return file_; }
    std::size_t line() const { return line_; }
    const std::string& problem() const { return problem_; }

private:
    std::string file_;
    std::size_t line_;
    std::string problem_;
};

}  // namespace qor::interchange
