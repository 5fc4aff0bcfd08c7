/*
 * Parses an iCalendar file with libical and turns each VEVENT whose summary names two sides into a
 * Fixture. readICalendar checks the zone option and the raw bytes, parses, and walks the events of
 * each calendar, pairing them by position with the lines eventLines found. readEvent works on one
 * shared Reader, whose result gathers fixtures and warnings. The start takes one of four paths:
 * date only, UTC, named zone or floating. A warning lets the reading go on, while fail throws and
 * so gives up the whole file.
 */
#include "interchange/ICalendarReader.h"

#include <libical/ical.h>

#include <QDateTime>
#include <memory>
#include <string_view>
#include <vector>

#include "automation/Ascii.h"
#include "interchange/KickOff.h"
#include "interchange/TextRules.h"

namespace qor::interchange {

namespace {

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// libical gives a null pointer for a text that is absent, and a std::string must not be built from
// one.
std::string text(const char* p) { return p ? std::string(p) : std::string(); }

// The line of each BEGIN:VEVENT in the file, in order: libical keeps no line
// numbers, and its components come in the file's order.
std::vector<std::size_t> eventLines(const std::string& bytes) {
    // Counts physical lines from 1 and drops the carriage return of a CRLF ending before
    // comparing, so a file whose second line is BEGIN:VEVENT gives 2 as its first entry.
    std::vector<std::size_t> lines;
    std::size_t line = 1;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t end = bytes.find('\n', i);
        const std::size_t stop = end == std::string::npos ? bytes.size() : end;
        std::string content = bytes.substr(i, stop - i);
        if (!content.empty() && content.back() == '\r') content.pop_back();
        if (automation::ascii::equalsNoCase(content, "BEGIN:VEVENT")) lines.push_back(line);
        ++line;
        if (end == std::string::npos) break;
        i = end + 1;
    }
    return lines;
}

// A zone the file describes may give any offset; a clock a day or more away
// from UTC would put the kick-off on a day its local texts cannot show.
bool offsetsWithinADay(icaltimezone* zone) {
    icalcomponent* definition = icaltimezone_get_component(zone);
    if (!definition) return true;
    for (icalcomponent* part = icalcomponent_get_first_component(definition, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(definition, ICAL_ANY_COMPONENT)) {
        // Both offsets of each part are checked, the one before its change and the one after.
        // 86399 seconds passes and 86400 does not, in either direction.
        for (const icalproperty_kind kind : {ICAL_TZOFFSETTO_PROPERTY, ICAL_TZOFFSETFROM_PROPERTY}) {
            for (icalproperty* p = icalcomponent_get_first_property(part, kind); p; p = icalcomponent_get_next_property(part, kind)) {
                const int offset = kind == ICAL_TZOFFSETTO_PROPERTY ? icalproperty_get_tzoffsetto(p) : icalproperty_get_tzoffsetfrom(p);
                if (offset <= -86400 || offset >= 86400) return false;
            }
        }
    }
    return true;
}

bool startsLikeICalendar(const std::string& bytes) {
    constexpr std::string_view begin = "BEGIN:VCALENDAR";
    return automation::ascii::equalsNoCase(std::string_view(bytes).substr(contentStart(bytes), begin.size()), begin);
}

struct Reader {
    const ReadOptions& options;
    ReadResult result;
    std::optional<QTimeZone> defaultZone;

    [[noreturn]] void fail(std::size_t line, const std::string& problem) const {
        throw SourceError(options.fileName, line, problem);
    }
    void warn(std::size_t line, const std::string& text) { result.warnings.push_back({line, text}); }

    // An error libical recorded while parsing a property of this event.
    void checkParseErrors(icalcomponent* event, std::size_t line) const {
        for (auto* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
            fail(line, "the event cannot be read: " + text(icalproperty_get_xlicerror(p)));
        }
    }

    // The order of the checks decides what is fatal. A property libical could not parse stops the
    // import even for an event that names no sides, while an event skipped for its summary does
    // not get its DTSTART examined.
    void readEvent(icalcomponent* calendar, icalcomponent* event, std::size_t line) {
        checkParseErrors(event, line);
        const std::string summary = text(icalcomponent_get_summary(event));
        const auto split = splitSummary(summary);
        if (!split) {
            warn(line, "skipped: the summary \"" + summary + "\" does not name a home and an away side");
            return;
        }
        Fixture f;
        f.line = line;
        f.home = split->home;
        f.away = split->away;
        f.uid = collapseSpaces(text(icalcomponent_get_uid(event)));
        f.venue = collapseSpaces(text(icalcomponent_get_location(event)));
        f.notes = text(icalcomponent_get_description(event));
        if (auto* p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY)) {
            std::string c = text(icalproperty_get_categories(p));
            // Keeps the first of several categories. If that leaves nothing, the competition comes
            // from the summary, then from the options.
            if (const auto comma = c.find(','); comma != std::string::npos) c.resize(comma);
            f.competition = collapseSpaces(c);
        }
        if (f.competition.empty()) f.competition = split->competition;
        if (f.competition.empty()) f.competition = options.competition;
        // Set before the start is read, so that a cancelled event with only a date is not turned
        // into TimeToBeConfirmed below.
        if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) f.status = FixtureStatus::Cancelled;
        if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
            warn(line, "a repeating event: only its first date is taken");
        }

        icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!start) fail(line, "the event has no DTSTART");
        const icaltimetype t = icalproperty_get_dtstart(start);
        if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) fail(line, "the event's DTSTART is not a date");
        const QDate day(t.year, t.month, t.day);
        if (!day.isValid()) fail(line, "the event's DTSTART is not a date");
        if (t.is_date) {
            f.localDay = day;
            if (f.status == FixtureStatus::Scheduled) f.status = FixtureStatus::TimeToBeConfirmed;
            result.fixtures.push_back(std::move(f));
            return;
        }
        const QTime time(t.hour, t.minute, t.second);
        if (!time.isValid()) fail(line, "the event's DTSTART has no valid time of day");
        if (icaltime_is_utc(t)) {
            const std::int64_t utc = QDateTime(day, time, Qt::UTC).toSecsSinceEpoch();
            f.kickOffUtc = utc;
            // The local texts in the zone asked for, else in UTC.
            if (defaultZone) f.zone = offsetsOf(*defaultZone);
            // Without a zone the offset is 0 and the local day is the UTC day. With 3600, a start
            // at 23:30 UTC on 16 August becomes 00:30 and gives 17 August as the local day.
            const int offset = f.zone ? f.zone(utc) : 0;
            f.utcOffsetSeconds = offset;
            f.localDay = QDateTime::fromSecsSinceEpoch(utc + offset, Qt::UTC).date();
            result.fixtures.push_back(std::move(f));
            return;
        }
        OffsetAt offsets;
        std::string zoneName;
        icalparameter* tzid = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER);
        if (tzid) {
            zoneName = text(icalparameter_get_tzid(tzid));
            // The zone findZone knows by that name comes before the definition in the file, which
            // is used only when the first is not found. A name known to neither is an error, since
            // without an offset there is no instant to store.
            if (const auto zone = findZone(zoneName)) {
                offsets = offsetsOf(*zone);
            } else if (icaltimezone* own = icalcomponent_get_timezone(calendar, zoneName.c_str())) {
                if (!offsetsWithinADay(own)) {
                    fail(line, "the time zone \"" + zoneName + "\" described in the file sets its clocks a day or more from UTC");
                }
                offsets = [own](std::int64_t utc) {
                    icaltimetype u = icaltime_from_timet_with_zone(static_cast<time_t>(utc), 0,
                                                                   icaltimezone_get_utc_timezone());
                    int daylight = 0;
                    return icaltimezone_get_utc_offset_of_utc_time(own, &u, &daylight);
                };
            } else {
                fail(line, "the time zone \"" + zoneName +
                               "\" is neither in the system's zone database nor described in the file");
            }
        } else {
            if (!defaultZone) {
                fail(line, "the event's time is floating (no zone, not UTC): say where with --zone");
            }
            zoneName = defaultZone->id().toStdString();
            offsets = offsetsOf(*defaultZone);
        }
        // Turns the written clock time into an instant by the zone's offsets. Any kind other than
        // Unique draws a warning, yet the fixture is kept with the result in r. The call has to
        // come before offsets is moved into the fixture.
        const ResolvedTime r = resolveLocalTime(day, time, offsets);
        if (r.kind != LocalTimeKind::Unique) warn(line, describeResolution(day, time, zoneName, r));
        f.kickOffUtc = r.utcSeconds;
        f.utcOffsetSeconds = r.offsetSeconds;
        f.zone = std::move(offsets);
        f.localDay = day;
        result.fixtures.push_back(std::move(f));
    }
};

}  // namespace

ReadResult readICalendar(const std::string& bytes, const ReadOptions& options) {
    Reader reader{options, {}, std::nullopt};
    if (!options.zone.empty()) {
        reader.defaultZone = findZone(options.zone);
        if (!reader.defaultZone) throw SourceError(options.fileName, 0, "unknown time zone \"" + options.zone + "\"");
    }
    if (!startsLikeICalendar(bytes)) reader.fail(1, "not an iCalendar file (it does not begin with BEGIN:VCALENDAR)");
    // The parser takes a C string and would stop at the zero byte, silently dropping the events
    // after it.
    if (bytes.find('\0') != std::string::npos) reader.fail(0, "not an iCalendar file (it holds a zero byte)");
    // Lets libical return from an error instead of aborting the process; such errors then show up
    // as a null root or as the XLICERROR properties checked for each event.
    icalerror_set_errors_are_fatal(0);
    ComponentPtr root(icalparser_parse_string(bytes.c_str()));
    icalerror_clear_errno();
    if (!root) reader.fail(1, "not an iCalendar file");

    std::vector<icalcomponent*> calendars;
    // A single VCALENDAR comes back as the root itself; several come back inside a wrapping
    // component, so they are gathered from its children.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root.get());
    } else {
        for (auto* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            calendars.push_back(c);
        }
    }
    const auto lines = eventLines(bytes);
    // Runs on across calendars, because lines covers the whole file, and advances for skipped
    // events too; otherwise later messages would point at the wrong event.
    std::size_t index = 0;
    for (auto* calendar : calendars) {
        for (auto* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            reader.readEvent(calendar, e, index < lines.size() ? lines[index] : 0);
            ++index;
        }
    }
    // Counts events, not fixtures: a calendar whose events were all skipped still returns, with
    // warnings and no fixtures.
    if (index == 0) reader.fail(0, "the calendar holds no events (VEVENT)");
    checkStorableDays(reader.result, options.fileName);
    return std::move(reader.result);
}

}  // namespace qor::interchange
