#pragma once
// Dates written as text: the inside of a #...# literal in a query, and the date
// texts that CDate, DateValue and a date column accept.
//
// Forms read, with month names and abbreviations in English (what a literal in
// a query is written in, whatever the user's language):
//   12/20/2026  12-20-2026  12.20.2026     month, day, year
//   2026-12-20  2026/12/20                 year, month, day (the year has 3-4 digits or is over 31)
//   20/12/2026                             day, month, year when the first number cannot be a month
//   20-Dec-2026  20 December 2026  Dec 20, 2026  December 20 2026  Dec-20-26
//   12/20  20-Dec                          month and day of the current year
//   12/2026  Dec 2026                      the first of that month
//   14:30  14:30:15  2:30 PM  2 pm  2:30:15am    a time alone is on day 0 (30 December 1899)
//   12/20/2026 14:30  20-Dec-2026 2:30 PM        a date and a time
// A two-digit year 00-29 is 2000-2029, 30-99 is 1930-1999. Reading takes time
// linear in the text.
#include <optional>
#include <string_view>

namespace qor::database::engine::jet {

struct DateText {
    double serial = 0.0;  // the Automation date; without a year, the time of day only
    bool hasYear = true;  // false for "12/20": the caller places it in the current year
    int month = 0;        // month and day when !hasYear
    int day = 0;
};

// Which of two small numbers comes first when both could be the month: the
// order of the user's short date for text the user typed, month first in a
// query's literal.
enum class DayOrder { MonthFirst, DayFirst };

// Nothing when the text is not a date this reader knows, or names a day that
// does not exist or lies outside years 100-9999.
std::optional<DateText> readDateText(std::string_view text, DayOrder order = DayOrder::MonthFirst);

// The English month number of a name or its abbreviation ("Dec", "december",
// "Sept"), 0 when it is none.
int monthOfName(std::string_view word);

}  // namespace qor::database::engine::jet
