#include <QDateTime>
#include <charconv>

#include "Sample_p.h"
#include "database/engine/Quoting.h"
#include "database/engine/Transaction.h"

namespace qor::dbtool::sample::detail {

using automation::Date;

std::string sqlText(const std::optional<std::string>& text) {
    return text ? database::engine::quoteText(*text) : "NULL";
}

// Every bit of the serial, so that a date reads back equal.
std::string sqlDate(const std::optional<Date>& date) {
    if (!date) return "NULL";
    // to_chars: the shortest text that reads back equal, and never a decimal
    // comma, whatever locale the process runs in.
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, date->serial()).ptr;
    return std::string(buf, end);
}

std::string sqlBool(bool b) { return b ? "-1" : "0"; }

Date utcDate(const QDateTime& utc) {
    const QDate d = utc.date();
    const QTime t = utc.time();
    return Date::fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

Date midnight(const QDate& d) { return Date::fromParts(d.year(), d.month(), d.day()); }

void runAll(database::engine::Database& db, const std::vector<std::string>& statements) {
    database::engine::Transaction transaction(db);
    for (const auto& s : statements) db.execute(s);
    transaction.commit();
}

}  // namespace qor::dbtool::sample::detail
