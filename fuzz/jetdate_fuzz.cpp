// The date texts of the query language: the inside of a #...# literal and
// what CDate and DateValue read. A text is a date in years 100-9999 or
// nothing, in both orders of day and month; a date without a year names a
// real day of some year and only a time of day; and the date written back
// in two of the forms the reader knows reads as the same instant.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "automation/Date.h"
#include "database/engine/jet/DateLiteral.h"

namespace {

namespace jet = qor::database::engine::jet;
using qor::automation::Date;

void readsBack(const Date& d, const char* format, jet::DayOrder order, bool monthFirst) {
    const auto p = d.parts();
    char text[96];
    if (monthFirst) {
        std::snprintf(text, sizeof text, format, p.month, p.day, p.year, p.hour, p.minute, p.second);
    } else {
        std::snprintf(text, sizeof text, format, p.year, p.month, p.day, p.hour, p.minute, p.second);
    }
    const auto again = jet::readDateText(text, order);
    QOR_FUZZ_CHECK(again.has_value());
    QOR_FUZZ_CHECK(again->hasYear);
    QOR_FUZZ_CHECK(Date(again->serial).secondsUntil(d) == 0);
}

void check(std::string_view text, jet::DayOrder order) {
    const auto d = jet::readDateText(text, order);
    if (!d) return;
    QOR_FUZZ_CHECK(Date::inRange(d->serial));
    if (!d->hasYear) {
        QOR_FUZZ_CHECK(d->month >= 1 && d->month <= 12);
        QOR_FUZZ_CHECK(d->day >= 1 && d->day <= qor::automation::daysInMonth(2024, d->month));
        QOR_FUZZ_CHECK(d->serial >= 0.0 && d->serial < 1.0);
        return;
    }
    const Date date(d->serial);
    readsBack(date, "%04d-%02d-%02d %02d:%02d:%02d", order, false);
    // Month first as a query writes it: a year of three digits is no two-digit one.
    readsBack(date, "%d/%d/%04d %d:%02d:%02d", jet::DayOrder::MonthFirst, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text, jet::DayOrder::MonthFirst);
    check(text, jet::DayOrder::DayFirst);
    const int month = jet::monthOfName(text);
    QOR_FUZZ_CHECK(month >= 0 && month <= 12);
    return 0;
}
