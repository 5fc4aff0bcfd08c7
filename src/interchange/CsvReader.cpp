/*
 * Turns a table into fixtures. The header record is matched against known spellings to learn which
 * column holds what, and each later record is read through that map into one fixture, whose status
 * follows from its status text, day and time. The first row at fault throws and no result is
 * returned, while a text from setKickOff is only collected as a warning. The quick test for this
 * format uses the same header matching on the first line alone and answers false where parsing
 * fails.
 */
#include "interchange/CsvReader.h"

#include <QDateTime>
#include <QRegularExpression>
#include <map>

#include "automation/Ascii.h"
#include "interchange/Csv.h"
#include "interchange/KickOff.h"
#include "interchange/TextRules.h"
#include "interchange/TimeText.h"

namespace qor::interchange {

namespace {

enum class Column { Date, Time, Home, Away, Round, Competition, Venue, Status, Uid, Notes };

// Reduces a header to the form the table of spellings is keyed by: "Kick-off" and "KICK_OFF" both
// become "kickoff".
std::string headerForm(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '_' || c == '-' || c == '\t') continue;
        out += automation::ascii::toLower(c);
    }
    return out;
}

// Keys must be written as headerForm returns them; a key such as "Match Date" would never be
// found. The map is built once, on first use.
const std::map<std::string, Column>& spellings() {
    static const std::map<std::string, Column> names = {
        {"date", Column::Date},         {"matchdate", Column::Date},      {"time", Column::Time},
        {"kickoff", Column::Time},      {"ko", Column::Time},             {"kickofftime", Column::Time},
        {"hometeam", Column::Home},     {"team1", Column::Home},          {"home", Column::Home},
        {"awayteam", Column::Away},     {"team2", Column::Away},          {"away", Column::Away},
        {"round", Column::Round},       {"matchday", Column::Round},      {"competition", Column::Competition},
        {"div", Column::Competition},   {"division", Column::Competition}, {"league", Column::Competition},
        {"venue", Column::Venue},       {"ground", Column::Venue},        {"stadium", Column::Venue},
        {"location", Column::Venue},    {"status", Column::Status},       {"uid", Column::Uid},
        {"notes", Column::Notes},
    };
    return names;
}

std::map<Column, std::size_t> columnsOf(const CsvRecord& header) {
    std::map<Column, std::size_t> at;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const auto it = spellings().find(headerForm(header.fields[i].text));
        // The leftmost column of a kind wins: with Home in column 1 and Team 1 in column 4, column
        // 4 is not read. Unknown headers are passed over.
        if (it != spellings().end() && !at.count(it->second)) at[it->second] = i;
    }
    return at;
}

// Does not return, so a caller may use a value right after its check, as with *day further down.
[[noreturn]] void failAt(const ReadOptions& options, std::size_t line, const std::string& problem) {
    throw SourceError(options.fileName, line, problem);
}

bool sameWord(const std::string& a, const char* b) { return automation::ascii::equalsNoCase(automation::ascii::trim(a), b); }

}  // namespace

bool looksLikeFixtureCsv(const std::string& bytes) {
    try {
        const auto end = bytes.find('\n');
        // Cutting at the first line feed keeps the test cheap on a large table. A quoted header
        // that runs over the cut is left open there, and the parser's error becomes false.
        const auto records = parseCsv(bytes.substr(0, end == std::string::npos ? bytes.size() : end));
        if (records.empty()) return false;
        const auto at = columnsOf(records[0]);
        return at.count(Column::Date) && at.count(Column::Home) && at.count(Column::Away);
    } catch (const std::runtime_error&) {
        return false;
    }
}

ReadResult readFixtureCsv(const std::string& bytes, const ReadOptions& options) {
    std::vector<CsvRecord> records;
    try {
        records = parseCsv(bytes);
    } catch (const std::runtime_error& e) {
        // "line N: ..." from the record reader.
        const std::string what = e.what();
        std::size_t line = 0;
        if (what.rfind("line ", 0) == 0) line = std::stoul(what.substr(5));
        failAt(options, line, what.substr(what.find(": ") + 2));
    }
    if (records.empty()) failAt(options, 1, "no header row");
    const auto at = columnsOf(records[0]);
    const struct {
        Column column;
        const char* names;
    } needed[] = {{Column::Date, "Date"}, {Column::Home, "HomeTeam, Home or Team 1"}, {Column::Away, "AwayTeam, Away or Team 2"}};
    for (const auto& n : needed) {
        if (!at.count(n.column)) failAt(options, records[0].line, std::string("the header names no ") + n.names + " column");
    }
    if (records.size() == 1) failAt(options, records[0].line, "the table holds no fixtures below its header");

    std::optional<QTimeZone> zone;
    if (!options.zone.empty()) {
        zone = findZone(options.zone);
        if (!zone) failAt(options, 0, "unknown time zone \"" + options.zone + "\"");
    }
    static const QRegularExpression isoDateTime(R"(^\s*(\d{4}-\d{2}-\d{2})[T ](.+)$)");

    ReadResult result;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        const std::size_t line = rec.line;
        // The column positions come from the header, so equal counts are what keeps the indexing
        // in get within this record's fields.
        if (rec.fields.size() != records[0].fields.size()) {
            failAt(options, line, std::to_string(rec.fields.size()) + " fields where the header has " +
                                      std::to_string(records[0].fields.size()));
        }
        auto get = [&](Column c) -> std::string {
            // A missing column reads like an empty cell, so the optional ones need no case of
            // their own.
            const auto it = at.find(c);
            return it == at.end() ? std::string() : collapseSpaces(rec.fields[it->second].text);
        };
        Fixture f;
        f.line = line;
        f.home = get(Column::Home);
        f.away = get(Column::Away);
        if (f.home.empty() || f.away.empty()) failAt(options, line, "a fixture needs both a home and an away side");
        f.round = get(Column::Round);
        f.competition = get(Column::Competition);
        if (f.competition.empty()) f.competition = options.competition;
        f.venue = get(Column::Venue);
        f.uid = get(Column::Uid);
        f.notes = get(Column::Notes);
        const std::string status = get(Column::Status);
        std::string dateText = get(Column::Date);
        std::string timeText = get(Column::Time);
        // "2026-12-20T15:00Z" is split into the day "2026-12-20" and the time "15:00Z", which then
        // go the same way as two separate columns. A filled Time column beside it is refused,
        // since either could be meant.
        if (const auto m = isoDateTime.match(QString::fromStdString(dateText)); m.hasMatch()) {
            if (!timeText.empty()) failAt(options, line, "the date \"" + dateText + "\" has a time and so has the Time column");
            dateText = m.captured(1).toStdString();
            timeText = m.captured(2).toStdString();
        }
        if (!dateText.empty()) {
            const auto day = parseDay(dateText);
            if (!day) failAt(options, line, "\"" + dateText + "\" is not a date (2026-12-20, 20/12/2026, Sat Aug 12 2023)");
            f.localDay = *day;
        }
        const bool cancelled = sameWord(status, "cancelled") || sameWord(status, "canceled");
        // Without a day there is nothing to place a time on. A postponed row keeps the day it
        // gave, but its time text is not read.
        if (!f.localDay || sameWord(status, "postponed")) {
            f.status = FixtureStatus::Postponed;
            result.fixtures.push_back(std::move(f));
            continue;
        }
        // Cancelled outranks an unknown time; either way the day stays and no kick-off is set.
        if (timeText.empty() || sameWord(timeText, "TBC") || sameWord(timeText, "TBA") || sameWord(timeText, "TBD")) {
            f.status = cancelled ? FixtureStatus::Cancelled : FixtureStatus::TimeToBeConfirmed;
            result.fixtures.push_back(std::move(f));
            continue;
        }
        // No early exit here: a cancelled fixture with a time still gets its kick-off below.
        if (cancelled) f.status = FixtureStatus::Cancelled;
        const auto parsed = parseTimeOfDay(timeText);
        if (!parsed) failAt(options, line, "\"" + timeText + "\" is not a time (15:00, 3:00 PM, 15:00 UTC+1)");
        // An offset in the text, as in "15:00 UTC+1", fixes the instant by itself; a bare "15:00"
        // needs the zone from the options.
        if (!parsed->utcOffsetSeconds && !zone) {
            failAt(options, line, "the time \"" + timeText + "\" is local and the table names no zone: say where with --zone");
        }
        // An empty text means there is nothing to report. The row is kept in both cases.
        if (const auto warning = setKickOff(f, *parsed, zone, options.zone); !warning.empty()) {
            result.warnings.push_back({line, warning});
        }
        result.fixtures.push_back(std::move(f));
    }
    // Runs once over the finished list, so postponed and unconfirmed rows, which left the loop
    // early, are covered too.
    checkStorableDays(result, options.fileName);
    return result;
}

}  // namespace qor::interchange
