#pragma once
// Format(value, format): a value as text in the user's formats.
//
// Named formats: General Date, Long Date, Medium Date, Short Date, Long Time,
// Medium Time, Short Time, General Number, Currency, Fixed, Standard, Percent,
// Scientific, Yes/No, True/False, On/Off.
//
// Date and time patterns: d dd ddd dddd (day, with names), ddddd (short date),
// dddddd (long date), w (weekday), ww (week), m mm mmm mmmm (month; m right
// after an hour is the minute), q, y (day of the year), yy yyyy, h hh, n nn,
// s ss, ttttt (long time), c (general date), AM/PM am/pm A/P a/p AMPM (a
// 12-hour clock), / and : (the user's separators).
// Number patterns: 0 (a digit), # (a digit if any), . (the user's decimal
// mark), , (thousands; before the decimal mark or at the end, divides by
// 1000), %, E+ E- e+ e-; up to four sections "positive;negative;zero;Null".
// Text patterns: @ (a character or a space), & (a character or nothing),
// < (lower case), > (upper case), ! (fill from the left).
// Anywhere: "literal text" and \c for one character.
#include <optional>
#include <string>
#include <string_view>

#include "database/engine/jet/LocaleFormats.h"

namespace qor::database::engine::jet {

struct FormatInput {
    enum class Kind { Null, Number, Text } kind = Kind::Null;
    double number = 0.0;
    std::string_view text;
};

// Nothing for Null (unless a number pattern gives Null a section of its own).
// firstDayOfWeek and firstWeekOfYear as in DateMath.h.
std::optional<std::string> formatValue(const FormatInput& value, std::string_view format, const LocaleFormats& formats,
                                       int firstDayOfWeek, int firstWeekOfYear);

std::string formatDate(double serial, std::string_view pattern, const LocaleFormats& formats, int firstDayOfWeek = 1,
                       int firstWeekOfYear = 1);
// The date alone when the time is midnight, the time alone on day 0.
std::string generalDate(double serial, const LocaleFormats& formats);
// A number as CStr writes it: up to 15 digits, the user's decimal mark.
std::string generalNumber(double value, const LocaleFormats& formats);
std::string formatNumber(double value, std::string_view pattern, const LocaleFormats& formats);

// A number typed in the user's format or the invariant one ("1,5" in German,
// "1.5", " -2e3 ", "&H1F"); nothing when the text is not one.
std::optional<double> readNumber(std::string_view text, const LocaleFormats& formats);

}  // namespace qor::database::engine::jet
