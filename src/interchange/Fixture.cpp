/*
 * Builds the message of a reader's error and maps fixture statuses to their names and back.
 */
#include "interchange/Fixture.h"

namespace qor::interchange {

namespace {
std::string located(const std::string& file, std::size_t line, const std::string& problem) {
    std::string text = file.empty() ? std::string("<input>") : file;
    if (line) text += ":" + std::to_string(line);
    return text + ": " + problem;
}
}  // namespace

SourceError::SourceError(const std::string& file, std::size_t line, const std::string& problem)
    : std::runtime_error(located(file, line, problem)), file_(file), line_(line), problem_(problem) {}

const char* statusName(FixtureStatus status) {
    switch (status) {
    case FixtureStatus::Scheduled: return "scheduled";
    case FixtureStatus::TimeToBeConfirmed: return "tbc";
    case FixtureStatus::Postponed: return "postponed";
    case FixtureStatus::Cancelled: return "cancelled";
    }
    // Reached only by a value outside the enumeration.
    return "scheduled";
}

std::optional<FixtureStatus> statusFromName(const std::string& name) {
    // Compares with statusName's own texts, case included, so both directions agree. A new status
    // must be added to this list too.
    for (auto s : {FixtureStatus::Scheduled, FixtureStatus::TimeToBeConfirmed, FixtureStatus::Postponed,
                   FixtureStatus::Cancelled}) {
        if (name == statusName(s)) return s;
    }
    return std::nullopt;
}

}  // namespace qor::interchange
