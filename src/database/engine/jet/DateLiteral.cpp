/*
 * Turns a date or time written as text into an Automation serial, or into a month and day when no
 * year was written. The text is first split into pieces; readDateText then takes out the one time
 * it may hold and judges the remaining numbers and month name by how many there are and which look
 * like a year. Text that fits no form gives an empty result, not an exception. The pieces are
 * views into the caller's text and are used only during the call.
 */
#include "database/engine/jet/DateLiteral.h"

#include <array>
#include <vector>

#include "automation/Ascii.h"
#include "automation/Date.h"
#include "automation/Error.h"
#include "database/engine/jet/Types.h"

namespace qor::database::engine::jet {

namespace ascii = automation::ascii;

namespace {

// The written digits are kept beside the value because their count matters later: "0026" and "26"
// have the same value but are different years.
struct Piece {
    enum Kind { Number, Word, Colon, Separator } kind;
    std::string_view text;
    long value = 0;
};

// Splits into numbers, words and separators; false for a character no date uses
// or a number too long to be part of one.
bool split(std::string_view s, std::vector<Piece>& out) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t start = i;
        if (ascii::isDigit(static_cast<char>(c))) {
            long v = 0;
            while (i < s.size() && ascii::isDigit(s[i])) {
                // A fifth digit ends the reading, so v stays at 9999 or below and cannot overflow.
                if (i - start >= 4) return false;
                v = v * 10 + (s[i] - '0');
                ++i;
            }
            out.push_back({Piece::Number, s.substr(start, i - start), v});
        } else if (ascii::isAlpha(static_cast<char>(c))) {
            while (i < s.size() && ascii::isAlpha(s[i])) ++i;
            out.push_back({Piece::Word, s.substr(start, i - start)});
        } else if (c == ':') {
            ++i;
            out.push_back({Piece::Colon, s.substr(start, 1)});
        } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == ' ' || c == '\t') {
            ++i;
            // Runs of blanks around another separator count once.
            if (c != ' ' && c != '\t') out.push_back({Piece::Separator, s.substr(start, 1)});
        } else {
            return false;
        }
    }
    return true;
}

bool isMarker(std::string_view w, bool& pm) {
    if (automation::ascii::equalsNoCase(w, "AM") || automation::ascii::equalsNoCase(w, "A")) return pm = false, true;
    if (automation::ascii::equalsNoCase(w, "PM") || automation::ascii::equalsNoCase(w, "P")) return pm = true, true;
    return false;
}

// The number of digits written decides, not the value: "29" gives 2029 and "30" gives 1930, but
// "029" stays 29.
int twoDigitYear(const Piece& p) {
    const int v = static_cast<int>(p.value);
    if (p.text.size() <= 2) return v < 30 ? 2000 + v : 1900 + v;
    return v;
}

// Three written digits, or a value no day can have, mark a year: "32" counts as one and "31" does
// not.
bool yearLike(const Piece& p) { return p.text.size() >= 3 || p.value > 31; }

// The month is tested first, so daysInMonth is asked only about months 1 to 12.
bool validDay(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= automation::daysInMonth(year, month);
}

}  // namespace

int monthOfName(std::string_view w) {
    static constexpr std::array<std::string_view, 12> kNames = {"january", "february", "march",     "april",
                                                                 "may",     "june",     "july",      "august",
                                                                 "september", "october", "november", "december"};
    if (w.size() < 3) return 0;
    for (std::size_t m = 0; m < kNames.size(); ++m) {
        const auto name = kNames[m];
        if (w.size() > name.size()) continue;
        // The full name, its three-letter abbreviation, or "Sept".
        const bool whole = w.size() == name.size();
        // Index 8 is September. Other shortenings match nothing, so "Janu" gives 0.
        const bool abbreviation = w.size() == 3 || (m == 8 && w.size() == 4);
        if ((whole || abbreviation) && automation::ascii::equalsNoCase(w, name.substr(0, w.size()))) return static_cast<int>(m) + 1;
    }
    return 0;
}

std::optional<DateText> readDateText(std::string_view text, DayOrder order) {
    std::vector<Piece> pieces;
    if (!split(text, pieces) || pieces.empty()) return std::nullopt;

    // The time: a number followed by ':' or by a morning/afternoon marker, and
    // what belongs to it.
    int hour = 0, minute = 0, second = 0;
    bool hasTime = false;
    std::vector<Piece> date;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        bool pm = false;
        // In "20 Dec 2026 14:30" only 14 starts a time, being the number with a colon next to it.
        // The marker test covers an hour without minutes, such as "2 pm".
        const bool startsTime = p.kind == Piece::Number && i + 1 < pieces.size() &&
                                (pieces[i + 1].kind == Piece::Colon ||
                                 (pieces[i + 1].kind == Piece::Word && isMarker(pieces[i + 1].text, pm)));
        if (!startsTime) {
            date.push_back(p);
            continue;
        }
        if (hasTime || p.text.size() > 2) return std::nullopt;
        hasTime = true;
        int parts[3] = {static_cast<int>(p.value), 0, 0};
        int count = 1;
        // From here i stands on the colon or marker after the hour. Each round of the loop takes a
        // colon and its number, so "14:30:15" fills parts with 14, 30 and 15 and leaves i behind
        // the 15.
        ++i;
        while (i + 1 < pieces.size() && pieces[i].kind == Piece::Colon && pieces[i + 1].kind == Piece::Number &&
               count < 3) {
            if (pieces[i + 1].text.size() > 2) return std::nullopt;
            parts[count++] = static_cast<int>(pieces[i + 1].value);
            i += 2;
        }
        // A colon still standing here has no number after it, as in "14:", or would begin a fourth
        // part.
        if (i < pieces.size() && pieces[i].kind == Piece::Colon) return std::nullopt;
        bool marked = false;
        if (i < pieces.size() && pieces[i].kind == Piece::Word && isMarker(pieces[i].text, pm)) {
            marked = true;
        } else {
            --i;  // the loop steps past the last piece of the time
        }
        hour = parts[0], minute = parts[1], second = parts[2];
        if (marked) {
            if (hour > 12) return std::nullopt;
            // Twelve counts as zero before the afternoon is added: 12 AM becomes 0, 12 PM becomes
            // 12 and 2 PM becomes 14.
            if (hour == 12) hour = 0;
            if (pm) hour += 12;
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }

    // The date: numbers and at most one month name, separated by anything.
    std::vector<Piece> numbers;
    int month = 0;
    int nameAt = -1;
    for (const Piece& p : date) {
        if (p.kind == Piece::Separator) continue;
        if (p.kind == Piece::Colon) return std::nullopt;
        if (p.kind == Piece::Word) {
            const int m = monthOfName(p.text);
            if (!m || month) return std::nullopt;
            month = m;
            nameAt = static_cast<int>(numbers.size());
            continue;
        }
        numbers.push_back(p);
    }
    if (numbers.size() > 3 || (month && numbers.size() > 2)) return std::nullopt;

    // With the month set to 12 further down, these defaults are 30 December 1899, day 0, where a
    // time without a date belongs.
    int year = 1899, day = 30;
    bool hasYear = true;
    if (month) {
        if (numbers.empty()) return std::nullopt;
        if (numbers.size() == 1) {
            // "Dec 2026" is the first of the month; "20 Dec" a day of this year.
            if (yearLike(numbers[0])) {
                year = twoDigitYear(numbers[0]);
                day = 1;
            } else {
                day = static_cast<int>(numbers[0].value);
                hasYear = false;
            }
        } else {
            // "2026 Dec 20" puts the year first; otherwise day, then year.
            const bool yearFirst = yearLike(numbers[0]) && !yearLike(numbers[1]);
            const Piece& y = yearFirst ? numbers[0] : numbers[1];
            const Piece& d = yearFirst ? numbers[1] : numbers[0];
            (void)nameAt;
            year = twoDigitYear(y);
            day = static_cast<int>(d.value);
        }
    } else if (numbers.size() == 3) {
        const Piece &a = numbers[0], &b = numbers[1], &c = numbers[2];
        if (yearLike(a)) {
            year = twoDigitYear(a), month = static_cast<int>(b.value), day = static_cast<int>(c.value);
        } else {
            year = twoDigitYear(c);
            const int x = static_cast<int>(a.value), y = static_cast<int>(b.value);
            // Both readings are tried against the calendar. "5/6/2026" is possible either way, so
            // order decides between 6 May and 5 June; "20/12/2026" works only with the day first
            // and is 20 December under both orders.
            const bool monthFirstOk = validDay(year, x, y), dayFirstOk = validDay(year, y, x);
            const bool dayFirst = order == DayOrder::DayFirst ? dayFirstOk : !monthFirstOk && dayFirstOk;
            month = dayFirst ? y : x;
            day = dayFirst ? x : y;
        }
    } else if (numbers.size() == 2) {
        const Piece &a = numbers[0], &b = numbers[1];
        if (yearLike(a)) {
            year = twoDigitYear(a), month = static_cast<int>(b.value), day = 1;
        } else if (yearLike(b)) {
            year = twoDigitYear(b), month = static_cast<int>(a.value), day = 1;
        } else {
            hasYear = false;
            const int x = static_cast<int>(a.value), y = static_cast<int>(b.value);
            // 2000 is a leap year: 29 February is a day of some year.
            const bool monthFirstOk = validDay(2000, x, y), dayFirstOk = validDay(2000, y, x);
            const bool dayFirst = order == DayOrder::DayFirst ? dayFirstOk : !monthFirstOk && dayFirstOk;
            month = dayFirst ? y : x;
            day = dayFirst ? x : y;
        }
    } else if (numbers.size() == 1) {
        // A lone number is refused even beside a time, as in "12 14:30".
        return std::nullopt;
    } else {
        if (!hasTime) return std::nullopt;
        month = 12;
    }

    DateText out;
    if (!hasYear) {
        if (!validDay(2000, month, day)) return std::nullopt;
        out.hasYear = false;
        out.month = month;
        out.day = day;
        // Only the time of day goes into the serial, 0.25 for 06:00; the caller has to add the day
        // itself.
        out.serial = (hour * 3600 + minute * 60 + second) / 86400.0;
        return out;
    }
    if (!validDay(year, month, day)) return std::nullopt;
    // Failure is reported by an empty result throughout, so an Error from fromParts is not let
    // out.
    try {
        out.serial = automation::Date::fromParts(year, month, day, hour, minute, second).serial();
    } catch (const automation::Error&) {
        return std::nullopt;
    }
    return out;
}

}  // namespace qor::database::engine::jet
