#pragma once
// The date and time texts that published seasons and tables use.
#include <QDate>
#include <QTime>
#include <optional>
#include <string>

namespace qor::interchange {

struct TimeOfDay {
    QTime time;
    std::optional<int> utcOffsetSeconds;  // "13:00 UTC-6", "13:00Z": the time carries its offset
};

// "15:00", "15:00:30", "3:00 PM", "15.00", each optionally followed by "UTC",
// "UTC+1", "UTC-06:00", "Z" or "+01:00". None when it is not a time.
std::optional<TimeOfDay> parseTimeOfDay(const std::string& text);

// "2026-12-20", "20/12/2026", "20/12/26" (day first, as published seasons write
// it; a two-digit year is 20yy), "20.12.2026", "Sat Aug 12 2023", "12 Aug 2023",
// "Sat, 12 Aug 2023". None when it is not a date.
std::optional<QDate> parseDay(const std::string& text);

}  // namespace qor::interchange
