/*
 * Turns local kick-off times into UTC instants and keeps them right when a fixture is moved to
 * another day. A clock reading is held as seconds, as if it were UTC, and the offsets that could
 * apply are tested against the zone. setKickOff stores the instant, the offset and the zone's
 * offset function in the fixture; moveByDays later uses these to recover the clock reading and
 * resolve it again. Zone lookup, warning texts and the check of the years a data file can hold
 * complete the set.
 */
#include "interchange/KickOff.h"

#include <QDateTime>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qor::interchange {

namespace {

std::int64_t civilSeconds(const QDate& day, const QTime& time) {
    // The local time's fields as if they were UTC: the clock reading in seconds.
    return QDateTime(day, time, Qt::UTC).toSecsSinceEpoch();
}

std::string hhmm(std::int64_t civil) {
    return QDateTime::fromSecsSinceEpoch(civil, Qt::UTC).time().toString("HH:mm").toStdString();
}

}  // namespace

OffsetAt offsetsOf(const QTimeZone& zone) {
    // The zone is captured by value because the function is kept in fixtures and outlives the
    // caller's zone.
    return [zone](std::int64_t utc) { return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC)); };
}

ResolvedTime resolveLocalTime(const QDate& day, const QTime& time, const OffsetAt& offsets) {
    const std::int64_t civil = civilSeconds(day, time);
    // No zone changes its offset twice within two days, and no offset exceeds
    // a day: the offsets in force a day either side are the only candidates.
    const int before = offsets(civil - 86400 - 14 * 3600);
    const int after = offsets(civil + 86400 + 14 * 3600);
    const int middle = offsets(civil);
    std::vector<int> candidates{before, middle, after};
    std::vector<int> valid;
    for (int o : candidates) {
        // An offset is valid if it is really in force at the instant it leads to. For London's
        // 01:30 on 2026-03-29, offset 0 leads to 01:30 UTC, where 3600 is in force, and 3600 leads
        // to 00:30 UTC, where 0 is, so neither is valid. Duplicates are dropped, since on an
        // ordinary day all three candidates are equal and would otherwise look like a repeated
        // hour.
        if (offsets(civil - o) == o && std::find(valid.begin(), valid.end(), o) == valid.end()) valid.push_back(o);
    }
    ResolvedTime r;
    if (valid.size() == 1) {
        r.offsetSeconds = valid[0];
        r.utcSeconds = civil - valid[0];
        return r;
    }
    if (valid.empty()) {
        // The gap: the offset before it. "Before" is the offset in force just
        // before the instant the clocks jump, which for a gap is the smaller one.
        r.kind = LocalTimeKind::InGap;
        r.offsetSeconds = before;
        r.otherOffsetSeconds = after;
        r.utcSeconds = civil - before;
        return r;
    }
    // Two instants show this time: the first is the one with the larger offset.
    std::sort(valid.begin(), valid.end(), [](int a, int b) { return a > b; });
    r.kind = LocalTimeKind::Repeated;
    r.offsetSeconds = valid[0];
    r.otherOffsetSeconds = valid[1];
    r.utcSeconds = civil - valid[0];
    return r;
}

std::string setKickOff(Fixture& f, const TimeOfDay& time, const std::optional<QTimeZone>& zone,
                       const std::string& zoneName) {
    // An offset given with the time wins over the zone: 13:00 at UTC-6 has offset -21600 and
    // becomes 19:00 UTC. Clearing the zone tells moveByDays to shift by whole days.
    if (time.utcOffsetSeconds) {
        f.utcOffsetSeconds = *time.utcOffsetSeconds;
        f.kickOffUtc = civilSeconds(*f.localDay, time.time) - f.utcOffsetSeconds;
        f.zone = nullptr;
        return {};
    }
    // The zone is dereferenced unchecked, so the caller must have made sure that a local time
    // comes with one.
    f.zone = offsetsOf(*zone);
    const ResolvedTime r = resolveLocalTime(*f.localDay, time.time, f.zone);
    f.kickOffUtc = r.utcSeconds;
    f.utcOffsetSeconds = r.offsetSeconds;
    return describeResolution(*f.localDay, time.time, zoneName, r);
}

void moveByDays(Fixture& f, std::int64_t days) {
    if (f.localDay) f.localDay = f.localDay->addDays(days);
    if (!f.kickOffUtc) return;
    if (!f.zone) {
        *f.kickOffUtc += days * 86400;
        return;
    }
    // Adding the stored offset gives back the clock reading, which is moved and resolved afresh.
    // 15:00 in London on 2026-03-28 is 15:00 UTC; one day later the same reading is 14:00 UTC.
    const QDateTime clocks = QDateTime::fromSecsSinceEpoch(*f.kickOffUtc + f.utcOffsetSeconds + days * 86400, Qt::UTC);
    const ResolvedTime r = resolveLocalTime(clocks.date(), clocks.time(), f.zone);
    f.kickOffUtc = r.utcSeconds;
    f.utcOffsetSeconds = r.offsetSeconds;
}

std::string offsetText(int seconds) {
    // The sign is taken from the whole value, as the hours alone would lose it: -1800 gives
    // "-00:30". Seconds beyond full minutes are dropped.
    const char sign = seconds < 0 ? '-' : '+';
    const int a = std::abs(seconds) / 60;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, a / 60, a % 60);
    return buf;
}

void checkStorableDays(const ReadResult& result, const std::string& fileName) {
    auto check = [&](const QDate& day, const Fixture& f, const char* what) {
        if (day.year() >= 100 && day.year() <= 9999) return;
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year(), day.month(), day.day());
        throw SourceError(fileName, f.line, std::string(what) + text + " lies outside the years 100 to 9999 that a data file holds");
    };
    for (const Fixture& f : result.fixtures) {
        if (f.localDay) check(*f.localDay, f, "the day ");
        // The UTC day is checked as well because it can differ from the local one: 20:00 at UTC-6
        // on 9999-12-31 falls in the year 10000.
        if (f.kickOffUtc) check(QDateTime::fromSecsSinceEpoch(*f.kickOffUtc, Qt::UTC).date(), f, "the kick-off in UTC on ");
    }
}

std::string describeResolution(const QDate& day, const QTime& time, const std::string& zoneName,
                               const ResolvedTime& r) {
    if (r.kind == LocalTimeKind::Unique) return {};
    const std::string local = time.toString("HH:mm").toStdString() + " on " + day.toString(Qt::ISODate).toStdString();
    const std::string utc = hhmm(r.utcSeconds) + " UTC";
    switch (r.kind) {
    case LocalTimeKind::Unique: return {};
    case LocalTimeKind::InGap:
        return local + " does not exist in " + zoneName + " (the clocks go forward): read with the offset before the change (" +
               offsetText(r.offsetSeconds) + ") as " + utc + ", " + hhmm(r.utcSeconds + r.otherOffsetSeconds) + " local";
    case LocalTimeKind::Repeated:
        return local + " occurs twice in " + zoneName + " (the clocks go back): took the first (" +
               offsetText(r.offsetSeconds) + ", " + utc + "), not the second (" + offsetText(r.otherOffsetSeconds) +
               ", " + hhmm(r.utcSeconds + r.offsetSeconds - r.otherOffsetSeconds) + " UTC)";
    }
    return {};
}

std::optional<QTimeZone> findZone(const std::string& name) {
    if (name.empty()) return std::nullopt;
    const QByteArray id = QByteArray::fromStdString(name);
    if (name == "UTC" || name == "Z" || name == "Etc/UTC" || name == "GMT") return QTimeZone::utc();
    if (QTimeZone::isTimeZoneIdAvailable(id)) return QTimeZone(id);
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id);
    if (!iana.isEmpty() && QTimeZone::isTimeZoneIdAvailable(iana)) return QTimeZone(iana);
    // A prefixed id: try each tail that starts after a '/'.
    for (qsizetype slash = id.indexOf('/'); slash >= 0; slash = id.indexOf('/', slash + 1)) {
        const QByteArray tail = id.mid(slash + 1);
        if (tail.contains('/') && QTimeZone::isTimeZoneIdAvailable(tail)) return QTimeZone(tail);
    }
    return std::nullopt;
}

}  // namespace qor::interchange
