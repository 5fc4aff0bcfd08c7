#pragma once
// The calendar arithmetic of DateAdd, DateDiff, DatePart, DateSerial and
// TimeSerial on Automation date serials. Intervals are the query language's
// texts: "yyyy" year, "q" quarter, "m" month, "y" day of year, "d" day, "w"
// weekday, "ww" week, "h" hour, "n" minute, "s" second.
//
// firstDayOfWeek: 1 Sunday ... 7 Saturday. firstWeekOfYear: 1 the week of
// 1 January, 2 the first week with four days of the new year, 3 the first
// whole week. Callers resolve 0 ("the system's") from the user's locale.
// Dates outside years 100-9999 are error 5; an unknown interval is error 5.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qor::database::engine::jet::dates {

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

std::optional<Interval> intervalOf(std::string_view text);

double dateAdd(Interval interval, double number, double serial);
std::int64_t dateDiff(Interval interval, double from, double to, int firstDayOfWeek, int firstWeekOfYear);
int datePart(Interval interval, double serial, int firstDayOfWeek, int firstWeekOfYear);

// 1 ... 7, counted from firstDayOfWeek.
int weekday(double serial, int firstDayOfWeek);
int weekOfYear(double serial, int firstDayOfWeek, int firstWeekOfYear);
int dayOfYear(double serial);

// Months and days beyond their range carry into the next unit (month 13 is
// January of the next year, day 0 the last of the month before); years 0-29
// are 2000-2029 and 30-99 1930-1999.
double dateSerial(int year, int month, int day);
double timeSerial(int hour, int minute, int second);

// Throws error 5 unless the serial lies within years 100-9999.
double checkedSerial(double serial);

}  // namespace qor::database::engine::jet::dates
