/*
 * Reads a season in JSON into fixtures. Qt parses the document, and a second scan over the raw
 * bytes finds the line of each match, so that errors and warnings can point to it. Each match is
 * then checked and given a status, and a kick-off where its day and time allow one. The first
 * fault throws and nothing is returned, whereas a time around a clock change adds a warning and
 * reading goes on.
 */
#include "interchange/SeasonJsonReader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "automation/Ascii.h"
#include "interchange/KickOff.h"
#include "interchange/TextRules.h"
#include "interchange/TimeText.h"

namespace qor::interchange {

namespace {

namespace ascii = automation::ascii;

// Lines count from 1, and an offset past the end stops at the last line.
std::size_t lineAt(const std::string& bytes, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) line += bytes[i] == '\n';
    return line;
}

// The line on which each element of the top-level "matches" array opens:
// the JSON parser keeps no positions for a document that reads.
std::vector<std::size_t> matchLines(const std::string& bytes) {
    std::vector<std::size_t> lines;
    std::size_t line = 1;
    int depth = 0;
    bool inString = false, escaped = false;
    std::string lastKey, current;
    bool inMatches = false;
    int matchesDepth = -1;
    for (char c : bytes) {
        // Newlines are counted ahead of the string handling, so that no branch can skip one.
        if (c == '\n') ++line;
        if (inString) {
            // A character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            else current += c;
            // Brackets, colons and braces inside a text must not reach the switch, or they would
            // upset the depth.
            continue;
        }
        switch (c) {
        case '"': inString = true; current.clear(); break;
        // A colon outside a string follows a key, so the last string read is that key.
        case ':': lastKey = current; break;
        case '{':
        case '[':
            // Depth 1 is the inside of the outermost object, so a "matches" array nested deeper is
            // ignored. The array's elements open at depth 2; objects inside a match open deeper
            // and add no line.
            if (c == '[' && depth == 1 && lastKey == "matches") {
                inMatches = true;
                matchesDepth = depth + 1;
            } else if (c == '{' && inMatches && depth == matchesDepth) {
                lines.push_back(line);
            }
            ++depth;
            break;
        case '}':
        case ']':
            --depth;
            // Closing a match returns to depth 2 and stays in the array; the array's own bracket
            // drops to 1 and ends it.
            if (inMatches && depth < matchesDepth) inMatches = false;
            break;
        default: break;
        }
    }
    return lines;
}

[[noreturn]] void failAt(const ReadOptions& options, std::size_t line, const std::string& problem) {
    throw SourceError(options.fileName, line, problem);
}

}  // namespace

ReadResult readSeasonJson(const std::string& bytes, const ReadOptions& options) {
    const auto fail = [&](std::size_t line, const std::string& problem) { failAt(options, line, problem); };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
    if (doc.isNull()) fail(lineAt(bytes, static_cast<std::size_t>(error.offset)), "not JSON: " + error.errorString().toStdString());
    if (!doc.isObject() || !doc.object().value("matches").isArray()) fail(1, "not a season: no \"matches\" array");
    const QJsonObject season = doc.object();
    const QJsonArray matches = season.value("matches").toArray();
    const auto lines = matchLines(bytes);
    std::optional<QTimeZone> zone;
    if (!options.zone.empty()) {
        zone = findZone(options.zone);
        if (!zone) fail(0, "unknown time zone \"" + options.zone + "\"");
    }
    const std::string competition =
        !options.competition.empty() ? options.competition : collapseSpaces(season.value("name").toString().toStdString());

    ReadResult result;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const std::size_t line = static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)] : 0;
        const std::string where = "match " + std::to_string(i + 1) + ": ";
        if (!matches[i].isObject()) fail(line, where + "not an object");
        const QJsonObject m = matches[i].toObject();
        // An absent key and a null both read as empty, leaving the caller to decide whether the
        // field is needed. A number or other type is an error, not converted.
        auto textOf = [&](const char* key) -> std::string {
            const QJsonValue v = m.value(key);
            if (v.isUndefined() || v.isNull()) return {};
            if (!v.isString()) fail(line, where + "\"" + key + "\" is not a text");
            return collapseSpaces(v.toString().toStdString());
        };
        Fixture f;
        f.line = line;
        f.home = textOf("team1");
        f.away = textOf("team2");
        if (f.home.empty() || f.away.empty()) fail(line, where + "\"team1\" and \"team2\" are both needed");
        f.competition = competition;
        f.round = textOf("round");
        // Group and round share one field: "Group A" and "Matchday 1" become "Group A, Matchday
        // 1", and a group alone stands as the round.
        if (const std::string group = textOf("group"); !group.empty()) {
            f.round = f.round.empty() ? group : group + ", " + f.round;
        }
        f.venue = textOf("ground");
        const std::string status = textOf("status");
        const std::string dateText = textOf("date");
        const std::string timeText = textOf("time");
        if (!dateText.empty()) {
            const QDate day = QDate::fromString(QString::fromStdString(dateText), Qt::ISODate);
            if (!day.isValid()) fail(line, where + "\"" + dateText + "\" is not a date of the form 2025-08-16");
            f.localDay = day;
        }
        const bool postponed = ascii::equalsNoCase(status, "postponed");
        const bool cancelled = ascii::equalsNoCase(status, "cancelled") || ascii::equalsNoCase(status, "canceled");
        // A match without a date counts as postponed whatever its status says. A time given with a
        // postponed match is not even parsed, so it cannot cause an error.
        if (!f.localDay || postponed) {
            f.status = FixtureStatus::Postponed;
            result.fixtures.push_back(std::move(f));
            continue;
        }
        // Without a time there is no kick-off, but a cancelled match keeps that status instead of
        // waiting for a time.
        if (timeText.empty()) {
            f.status = cancelled ? FixtureStatus::Cancelled : FixtureStatus::TimeToBeConfirmed;
            result.fixtures.push_back(std::move(f));
            continue;
        }
        // A cancelled match with a time goes on to get its kick-off like any other.
        if (cancelled) f.status = FixtureStatus::Cancelled;
        const auto parsed = parseTimeOfDay(timeText);
        if (!parsed) fail(line, where + "\"" + timeText + "\" is not a time of the form 15:00 or 13:00 UTC-6");
        // This guards setKickOff, which needs a zone for a time without an offset. "13:00 UTC-6"
        // passes without one.
        if (!parsed->utcOffsetSeconds && !zone) {
            fail(line, where + "the time \"" + timeText + "\" is local and the season names no zone: say where with --zone");
        }
        if (const auto warning = setKickOff(f, *parsed, zone, options.zone); !warning.empty()) {
            result.warnings.push_back({line, where + warning});
        }
        result.fixtures.push_back(std::move(f));
    }
    if (result.fixtures.empty()) fail(0, "the season holds no matches");
    // The check runs once all kick-offs are set, because it looks at their UTC days too.
    checkStorableDays(result, options.fileName);
    return result;
}

}  // namespace qor::interchange
