/*
 * Walks a recordset from its first row, builds one libical VEVENT for each row that yields a
 * start, and returns the calendar as text with counts of rows written and left out. For each row,
 * a by-name view of the current record supplies the texts and dates, team names get their code
 * expanded for display, and the date columns, the status and the postponed option settle the start
 * and event status. The components form one libical tree owned through its root, which is turned
 * into text after the last row.
 */
#include "interchange/ICalendarWriter.h"

#include <libical/ical.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <memory>

#include "automation/Ascii.h"
#include "automation/Date.h"
#include "automation/Error.h"
#include "interchange/TextRules.h"

namespace qor::interchange {

using automation::Variant;

namespace {

// The UTF-8 form of "¶" is two bytes, so offsets past a marker add kMarker.size(), not 1.
const std::string kMarker = "\xC2\xB6";

// Freeing a component also frees the properties and components added to it, so the root is the
// only one that needs an owner.
struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// The date's parts are taken as UTC, without any local zone: 1970-01-02 00:00:00 gives 86400.
std::int64_t unixSeconds(const automation::Date& d) {
    const auto p = d.parts();
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second), Qt::UTC).toSecsSinceEpoch();
}

icaltimetype utcTime(std::int64_t seconds) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, icaltimezone_get_utc_timezone());
}

// A value with is_date set is written as a bare day, such as 20240309, and later selects the
// all-day form of DTEND.
icaltimetype dayValue(const automation::Date& d) {
    icaltimetype t = icaltime_null_date();
    const auto p = d.parts();
    t.year = p.year;
    t.month = p.month;
    t.day = p.day;
    t.is_date = 1;
    return t;
}

// The fixture list's own expansion: the first "¶code¶" only.
std::string expanded(const std::string& text, const std::map<std::string, std::string>& strings) {
    const auto first = text.find(kMarker);
    if (first == std::string::npos) return text;
    const auto second = text.find(kMarker, first + kMarker.size());
    if (second == std::string::npos) return text;
    // In "A ¶12¶ B" the markers start at bytes 2 and 6, so the code is the 6 - 2 - 2 = 2 bytes
    // from byte 4, "12". If the strings have no "ax_fixtures_p_12", the result is "A 12 B".
    const std::string code = text.substr(first + kMarker.size(), second - first - kMarker.size());
    const auto it = strings.find("ax_fixtures_p_" + code);
    return text.substr(0, first) + (it == strings.end() ? code : it->second) + text.substr(second + kMarker.size());
}

// Holds a reference to the recordset, not a copy of the record: values come from wherever the
// cursor stands, so a Row is made anew after each move.
class Row {
public:
    explicit Row(const database::engine::Recordset& rs) : rs_(rs), names_(rs.fieldNames()) {}
    Variant value(const char* name) const {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (automation::ascii::equalsNoCase(names_[i], name)) {
                return rs_.fieldAt(static_cast<int>(i));
            }
        }
        // A column the selection lacks reads like a null one, so callers need no separate check.
        return Variant::null();
    }
    std::string text(const char* name) const {
        const Variant v = value(name);
        return v.isNull() ? std::string() : v.toText();
    }
    // A value that does not convert counts as no date, so one bad cell does not end the export.
    std::optional<automation::Date> date(const char* name) const {
        const Variant v = value(name);
        if (v.isNull()) return std::nullopt;
        try {
            return v.toDate();
        } catch (const automation::Error&) {
            return std::nullopt;
        }
    }

private:
    const database::engine::Recordset& rs_;
    std::vector<std::string> names_;
};

}  // namespace

std::string exportUid(const std::string& source, const std::string& sourceId, const std::string& competition,
                      const std::string& round, const std::string& home, const std::string& away) {
    // The source's own id (no separator of a derived key in it) is the fixture's identity already.
    if (!source.empty() && !sourceId.empty() && sourceId.find('\x1f') == std::string::npos) {
        return sourceId;
    }
    // With a source and an id, this point is reached only if the id contains \x1f. If either is
    // empty, the key comes from competition, round and teams. Changing either form changes the
    // UIDs already given out.
    const std::string identity = !source.empty() && !sourceId.empty()
                                     ? matchingForm(source) + "\x1e" + sourceId
                                     : derivedKey(competition, round, home, away);
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(identity), QCryptographicHash::Sha1);
    return digest.toHex().toStdString() + "@qor-fixtures";
}

ExportResult exportICalendar(database::engine::Recordset& rs, const ExportOptions& options) {
    std::unique_ptr<icalcomponent, ComponentDeleter> calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//QORCommonFixtures//qor-db export-ics//EN"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    if (!options.calendarName.empty()) {
        icalproperty* name = icalproperty_new_x(options.calendarName.c_str());
        icalproperty_set_x_name(name, "X-WR-CALNAME");
        icalcomponent_add_property(calendar.get(), name);
    }
    ExportResult result;
    if (rs.recordCount() > 0) rs.moveFirst();
    for (; !rs.eof(); rs.moveNext()) {
        const Row row(rs);
        const std::string home = expanded(row.text("info2a"), options.strings);
        const std::string away = expanded(row.text("info2b"), options.strings);
        const std::string competition = row.text("info3a"), round = row.text("info3b");
        const std::string status = row.text("status");
        const auto gmt = row.date("gmtdate");
        const auto kickoff = row.date("kickoff");
        const auto day = row.date("localday");
        std::string summary = home + " v " + away;
        icalproperty_status eventStatus = ICAL_STATUS_CONFIRMED;
        std::optional<icaltimetype> start;
        // The branch order matters: the status is looked at only when gmtdate gives no date, and
        // the postponed option only after the cancelled and tbc cases. A tbc row without a
        // localday falls through them all and is counted in leftOut.
        if (gmt) {
            start = utcTime(unixSeconds(*gmt));
        } else if (status == "cancelled" && (kickoff || day)) {
            // A known kickoff keeps the cancelled event at its time; otherwise it becomes an
            // all-day event on localday.
            start = kickoff ? utcTime(unixSeconds(*kickoff)) : dayValue(*day);
            eventStatus = ICAL_STATUS_CANCELLED;
        } else if (status == "tbc" && day) {
            start = dayValue(*day);
            eventStatus = ICAL_STATUS_TENTATIVE;
        } else if (options.postponed == PostponedRows::Mark && day) {
            start = dayValue(*day);
            eventStatus = ICAL_STATUS_TENTATIVE;
            summary += " (postponed)";
        }
        if (!start) {
            ++result.leftOut;
            continue;
        }
        icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        // The UID takes the team names as stored, not the expanded ones, so a changed display text
        // does not change a derived UID.
        icalcomponent_add_property(
            event, icalproperty_new_uid(exportUid(row.text("source"), row.text("sourceid"), competition, round,
                                                  row.text("info2a"), row.text("info2b")).c_str()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(utcTime(options.stampUtc)));
        icalcomponent_add_property(event, icalproperty_new_dtstart(*start));
        if (start->is_date) {
            // DTEND is exclusive, so an all-day event on 31 March ends on 1 April; icaltime_adjust
            // carries the day into the next month.
            icaltimetype end = *start;
            icaltime_adjust(&end, 1, 0, 0, 0);
            icalcomponent_add_property(event, icalproperty_new_dtend(end));
        } else {
            icaltimetype end = *start;
            icaltime_adjust(&end, 0, 0, options.durationMinutes, 0);
            icalcomponent_add_property(event, icalproperty_new_dtend(end));
        }
        icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
        if (const std::string venue = row.text("venue"); !venue.empty()) {
            icalcomponent_add_property(event, icalproperty_new_location(venue.c_str()));
        }
        if (!competition.empty()) icalcomponent_add_property(event, icalproperty_new_categories(competition.c_str()));
        std::string description = row.text("notes");
        if (description.empty()) description = round;
        if (!description.empty()) icalcomponent_add_property(event, icalproperty_new_description(description.c_str()));
        icalcomponent_add_property(event, icalproperty_new_status(eventStatus));
        // The calendar takes ownership of the event here, so it must not be freed separately.
        icalcomponent_add_component(calendar.get(), event);
        ++result.events;
    }
    // The _r form hands over a buffer that the caller must free, hence the copy into result.text
    // first.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    result.text = text ? text : "";
    icalmemory_free_buffer(text);
    return result;
}

}  // namespace qor::interchange
