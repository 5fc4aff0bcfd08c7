/*
 * Reads clock times and calendar days, each text being accepted as a whole or not at all. The
 * patterns settle the shape only; QTime and QDate then refuse impossible values, while the 12-hour
 * clock and the offset are range-checked here. The two parsers do not depend on each other.
 */
#include "interchange/TimeText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace qor::interchange {

std::optional<TimeOfDay> parseTimeOfDay(const std::string& textIn) {
    static const QRegularExpression form(
        R"(^\s*(\d{1,2})[:.](\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?\s*(?:(UTC|GMT|Z)\s*)?(?:([+-])(\d{1,2})(?::?(\d{2}))?)?\s*$)");
    const auto m = form.match(QString::fromStdString(textIn));
    if (!m.hasMatch()) return std::nullopt;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (!m.captured(4).isEmpty()) {
        if (hour < 1 || hour > 12) return std::nullopt;
        const bool pm = m.captured(4).toLower() == "pm";
        // The remainder turns 12 into 0 before the afternoon's 12 is added: 12:30 AM becomes 0:30,
        // 12:30 PM stays 12:30 and 3:00 PM becomes 15:00.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    TimeOfDay t;
    t.time = QTime(hour, minute, second);
    if (!t.time.isValid()) return std::nullopt;
    const bool utcWord = !m.captured(5).isEmpty();
    if (!m.captured(6).isEmpty()) {
        const int h = m.captured(7).toInt(), mm = m.captured(8).isEmpty() ? 0 : m.captured(8).toInt();
        if (h > 17 || mm > 59) return std::nullopt;
        // The sign covers hours and minutes together: "-06:30" gives -(21600 + 1800) = -23400.
        const int offset = (h * 3600 + mm * 60) * (m.captured(6) == "-" ? -1 : 1);
        t.utcOffsetSeconds = offset;
    } else if (utcWord) {
        // With neither a zone word nor a signed offset the field stays unset, which keeps a time
        // of unstated zone apart from one in UTC.
        t.utcOffsetSeconds = 0;
    }
    return t;
}

std::optional<QDate> parseDay(const std::string& textIn) {
    const QString text = QString::fromStdString(textIn).trimmed();
    static const QRegularExpression iso(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)");
    static const QRegularExpression dmy(R"(^(\d{1,2})[/.](\d{1,2})[/.](\d{2}|\d{4})$)");
    if (const auto m = iso.match(text); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    if (const auto m = dmy.match(text); m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2) year += 2000;
        const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
        // A text of this shape is decided here: "12/31/2026" has month 31 and gives none, with no
        // second try as month first.
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    // Month names in English, as the published tables write them, whatever
    // the process's locale.
    const QLocale c = QLocale::c();
    QString t = text;
    // Commas become blanks and simplified() closes the gaps, so "Sat, 12 Aug 2023" fits "ddd d MMM
    // yyyy".
    t.replace(',', ' ');
    t = t.simplified();
    for (const char* f : {"ddd MMM d yyyy", "MMM d yyyy", "ddd d MMM yyyy", "d MMM yyyy", "ddd MMMM d yyyy",
                          "MMMM d yyyy", "ddd d MMMM yyyy", "d MMMM yyyy"}) {
        const QDate d = c.toDate(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

}  // namespace qor::interchange
