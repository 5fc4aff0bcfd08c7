/*
 * Turns a date, number or text into the string a format pattern asks for, and reads numbers typed
 * with the user's marks. formatValue is the general entrance: it tries the named formats, then
 * lets kindOf choose between the date, number and text renderers. Date patterns are written out as
 * they are walked; number patterns are parsed into items first, because commas, percent signs and
 * places must be known before the first digit is written. Numbers are rounded on decimal digit
 * strings, not on the double. Nothing is remembered between calls; what depends on the user comes
 * in through LocaleFormats.
 */
#include "database/engine/jet/Format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "automation/Ascii.h"
#include "automation/Date.h"
#include "automation/Variant.h"
#include "database/engine/jet/DateLiteral.h"
#include "database/engine/jet/DateMath.h"
#include "database/engine/jet/Text.h"
#include "database/engine/jet/Types.h"

namespace qor::database::engine::jet {

namespace {

using automation::Date;
namespace ascii = automation::ascii;

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
    return s.size() - at >= word.size() && automation::ascii::equalsNoCase(s.substr(at, word.size()), word);
}

// ------------------------------------------------------------------ dates

bool hasClockMarker(std::string_view p) {
    // Asked before anything is written, because in "hh:nn AM/PM" the hour comes before the marker
    // that puts it on the twelve-hour clock. Markers in quotes or behind a backslash are text and
    // do not count.
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '"') {
            const auto end = p.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (p[i] == '\\') {
            ++i;
        } else if (startsWithNoCase(p, i, "AM/PM") || startsWithNoCase(p, i, "A/P") || startsWithNoCase(p, i, "AMPM")) {
            return true;
        }
    }
    return false;
}

void appendDate(std::string& out, double serial, std::string_view p, const LocaleFormats& f, int fdow, int fwoy,
                int depth);

void appendGeneralDate(std::string& out, double serial, const LocaleFormats& f, int depth) {
    const double lin = Date(serial).linearDays();
    // Rounding to whole seconds first keeps a serial a hair below midnight from being taken for
    // the day before.
    const double seconds = std::round(lin * 86400.0);
    const double day = std::floor(seconds / 86400.0);
    const bool hasDate = day != 0.0;
    const bool hasTime = seconds - day * 86400.0 != 0.0;
    // Day 0 at midnight has neither part, and the date is written then so that something shows.
    // 0.5 shows the time alone, 45000 the date alone and 45000.5 both.
    if (hasDate || !hasTime) appendDate(out, serial, f.shortDate, f, 1, 1, depth + 1);
    if (hasDate && hasTime) out += ' ';
    if (hasTime) appendDate(out, serial, f.longTime, f, 1, 1, depth + 1);
}

void appendDate(std::string& out, double serial, std::string_view p, const LocaleFormats& f, int fdow, int fwoy,
                int depth) {
    // Returning here also ends the recursion should a short date pattern itself contain "ddddd".
    if (depth > 3) return;  // the locale's own patterns never nest deeper
    dates::checkedSerial(serial);
    const auto d = Date(serial).parts();
    const bool twelve = hasClockMarker(p);
    // Set by a run of h and cleared by the next other letter, so that m can mean minutes in
    // "h:mm".
    bool afterHour = false;
    for (std::size_t i = 0; i < p.size();) {
        const char c = p[i];
        const char lc = ascii::toLower(c);
        if (c == '"') {
            const auto end = p.find('"', i + 1);
            out += p.substr(i + 1, (end == std::string_view::npos ? p.size() : end) - i - 1);
            i = end == std::string_view::npos ? p.size() : end + 1;
            continue;
        }
        if (c == '\\') {
            if (i + 1 < p.size()) {
                std::size_t k = i + 1;
                nextChar(p, k);
                out += p.substr(i + 1, k - i - 1);
                i = k;
            } else {
                ++i;
            }
            continue;
        }
        // Tested before the letter runs, or the M of "AM/PM" would be written as the month. The
        // first letter sets the case of the marker: "am/pm" gives "am" or "pm".
        if (startsWithNoCase(p, i, "AM/PM") || startsWithNoCase(p, i, "A/P")) {
            const bool full = startsWithNoCase(p, i, "AM/PM");
            const bool lower = ascii::isLower(c);
            std::string marker = d.hour < 12 ? (full ? "AM" : "A") : (full ? "PM" : "P");
            if (lower) marker = lowerText(marker);
            out += marker;
            i += full ? 5 : 3;
            continue;
        }
        if (startsWithNoCase(p, i, "AMPM")) {
            out += d.hour < 12 ? f.am : f.pm;
            i += 4;
            continue;
        }
        // Only the letters below read as a run; counting the run of any
        // other character would count it again at each of its characters.
        std::size_t n = 1;
        if (std::string_view("cdwmqyhnst").find(lc) != std::string_view::npos) {
            while (i + n < p.size() && ascii::toLower(p[i + n]) == lc) ++n;
        }
        switch (lc) {
        case 'c':
            appendGeneralDate(out, serial, f, depth);
            break;
        case 'd':
            // The length of the run picks the form: on the 5th, "d" gives 5 and "dd" gives 05;
            // three or four letters give the day's short or full name; five hand over to the
            // locale's short date, and more to its long date.
            if (n == 1) out += std::to_string(d.day);
            else if (n == 2) out += ascii::twoDigits(d.day);
            else if (n == 3) out += f.dayAbbreviations[static_cast<std::size_t>(d.dayOfWeek)];
            else if (n == 4) out += f.dayNames[static_cast<std::size_t>(d.dayOfWeek)];
            else if (n == 5) appendDate(out, serial, f.shortDate, f, fdow, fwoy, depth + 1);
            else appendDate(out, serial, f.longDate, f, fdow, fwoy, depth + 1);
            break;
        case 'w':
            if (n == 1) out += std::to_string(dates::weekday(serial, fdow));
            else out += std::to_string(dates::weekOfYear(serial, fdow, fwoy));
            break;
        case 'm':
            if (n <= 2 && afterHour) {
                out += n == 1 ? std::to_string(d.minute) : ascii::twoDigits(d.minute);
            } else if (n == 1) {
                out += std::to_string(d.month);
            } else if (n == 2) {
                out += ascii::twoDigits(d.month);
            } else if (n == 3) {
                out += f.monthAbbreviations[static_cast<std::size_t>(d.month - 1)];
            } else {
                out += f.monthNames[static_cast<std::size_t>(d.month - 1)];
            }
            break;
        case 'q':
            out += std::to_string((d.month - 1) / 3 + 1);
            break;
        case 'y':
            // One y is the day of the year, two are the year's last two digits, and three or more
            // the full year.
            if (n == 1) out += std::to_string(dates::dayOfYear(serial));
            else if (n == 2) out += ascii::twoDigits(d.year % 100);
            else out += std::to_string(d.year);
            break;
        case 'h': {
            int h = d.hour;
            if (twelve) {
                // Hours 0 and 12 both leave 0 here and show as 12; 13 shows as 1.
                h %= 12;
                if (h == 0) h = 12;
            }
            out += n == 1 ? std::to_string(h) : ascii::twoDigits(h);
            break;
        }
        case 'n':
            out += n == 1 ? std::to_string(d.minute) : ascii::twoDigits(d.minute);
            break;
        case 's':
            out += n == 1 ? std::to_string(d.second) : ascii::twoDigits(d.second);
            break;
        case 't':
            if (n == 5) {
                appendDate(out, serial, f.longTime, f, fdow, fwoy, depth + 1);
            } else {
                out += p.substr(i, n);
            }
            break;
        case '/':
            out += f.dateSeparator;
            n = 1;
            break;
        case ':':
            out += f.timeSeparator;
            n = 1;
            break;
        default: {
            std::size_t k = i;
            nextChar(p, k);
            out += p.substr(i, k - i);
            n = k - i;
            break;
        }
        }
        // Marks such as the colon leave the flag alone. A letter other than h clears it, so the m
        // in "h:n m" is the month.
        if (lc == 'h') afterHour = true;
        else if (ascii::isAlpha(c)) afterHour = false;
        i += n;
    }
}

// ------------------------------------------------------------------ numbers

// A non-negative value as decimal digits: value = 0.digits x 10^point, up to
// 15 significant digits, as the number's text would show them.
struct Decimal {
    // 1234.5 is held as "12345" with point 4, and 0.05 as "5" with point -1. Zero has no digits
    // and point 0.
    std::string digits;
    int point = 0;
};

Decimal decimalOf(double v) {
    Decimal d;
    if (v == 0.0 || !std::isfinite(v)) return d;
    char buf[40];
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 comes out as a 3
    // followed by zeros, which are cut off below.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    // d.dddddddddddddde[+-]xx
    std::string s(buf);
    const auto e = s.find('e');
    // Takes the digit before the decimal mark and those after it, stepping over the mark at index
    // 1. The exponent then grows by one because the digits are read as 0.digits: 1.2345e+03
    // becomes "12345" with point 4.
    d.digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.point = std::atoi(s.c_str() + e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// The integer digits (no leading zeros, empty for zero) and exactly `places`
// fraction digits, rounded half away from zero.
void splitRounded(const Decimal& d, int places, std::string& whole, std::string& fraction) {
    std::string all;  // integer digits followed by fraction digits
    // The digits are first laid out without a point. A small value gets its leading zeros back,
    // 0.05 being "05" with no whole digits, and a round number its trailing ones, 1200 growing
    // from "12" to "1200".
    int intLength = d.point;
    if (intLength <= 0) {
        all = std::string(static_cast<std::size_t>(-intLength), '0') + d.digits;
        intLength = 0;
    } else {
        all = d.digits;
        if (static_cast<int>(all.size()) < intLength) all += std::string(static_cast<std::size_t>(intLength) - all.size(), '0');
    }
    const std::size_t keep = static_cast<std::size_t>(intLength + places);
    // Must be read before resize drops the digit. The first dropped digit alone decides: 0.005 to
    // two places is "005" with a 5 at index 2, which makes it 0.01.
    const bool up = all.size() > keep && all[keep] >= '5';
    if (all.size() < keep) all += std::string(keep - all.size(), '0');
    all.resize(keep);
    if (up) {
        // The carry runs left over nines. 9.99 to one place starts as "99", turns into "00" and
        // gets a 1 in front, so the whole part grows by one digit: 10.0.
        int i = static_cast<int>(keep) - 1;
        for (; i >= 0; --i) {
            if (all[static_cast<std::size_t>(i)] == '9') {
                all[static_cast<std::size_t>(i)] = '0';
            } else {
                ++all[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) {
            all.insert(all.begin(), '1');
            ++intLength;
        }
    }
    whole = all.substr(0, static_cast<std::size_t>(intLength));
    fraction = all.substr(static_cast<std::size_t>(intLength));
    std::size_t lead = 0;
    while (lead < whole.size() && whole[lead] == '0') ++lead;
    whole.erase(0, lead);
}

// A separator goes before a digit when the count of digits from there on is a multiple of three:
// in "1234567" before the 2 and the 5.
std::string grouped(const std::string& digits, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

struct Item {
    enum class Kind { Literal, Zero, Hash, Point, Comma, Exponent } kind;
    std::string text;   // Literal
    bool plus = false;  // Exponent: always show the sign
};

// Cuts a number pattern at its semicolons, except those in quotes or after a backslash. Quotes and
// backslashes stay in the sections, since parseNumberSection interprets them again. There is
// always at least one section, so parts[0] exists even for an empty pattern.
std::vector<std::string> sections(std::string_view p) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '"') {
            const auto end = p.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? p.size() : end;
            out.back() += p.substr(i, stop - i + (end == std::string_view::npos ? 0 : 1));
            i = stop;
        } else if (c == '\\' && i + 1 < p.size()) {
            out.back() += p.substr(i, 2);
            ++i;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

std::vector<Item> parseNumberSection(std::string_view p, bool& percent) {
    std::vector<Item> items;
    auto literal = [&](std::string_view t) {
        if (!items.empty() && items.back().kind == Item::Kind::Literal) items.back().text += t;
        else items.push_back({Item::Kind::Literal, std::string(t)});
    };
    bool point = false, exponent = false;
    for (std::size_t i = 0; i < p.size();) {
        const char c = p[i];
        if (c == '"') {
            const auto end = p.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? p.size() : end;
            literal(p.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else if (c == '\\') {
            std::size_t k = i + 1;
            if (k < p.size()) nextChar(p, k);
            literal(p.substr(i + 1, k - i - 1));
            i = k;
        } else if (c == '0' || c == '#') {
            items.push_back({c == '0' ? Item::Kind::Zero : Item::Kind::Hash, {}});
            ++i;
        } else if (c == '.' && !point && !exponent) {
            // A second point, or a comma after the first one, fails these tests and ends up as
            // literal text.
            point = true;
            items.push_back({Item::Kind::Point, {}});
            ++i;
        } else if (c == ',' && !point && !exponent) {
            items.push_back({Item::Kind::Comma, {}});
            ++i;
        } else if (c == '%') {
            // Only noted here: renderNumber multiplies by 100 once, however many signs there are,
            // while each sign stays in the output as text.
            percent = true;
            literal("%");
            ++i;
        } else if ((c == 'E' || c == 'e') && !exponent && i + 2 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-') &&
                   (p[i + 2] == '0' || p[i + 2] == '#')) {
            // The E counts as an exponent only with a sign and a digit place behind it. i moves
            // past the sign alone, so the places after it become items of their own.
            exponent = true;
            Item e{Item::Kind::Exponent, std::string(1, c)};
            e.plus = p[i + 1] == '+';
            items.push_back(e);
            i += 2;
        } else {
            std::size_t k = i;
            nextChar(p, k);
            literal(p.substr(i, k - i));
            i = k;
        }
    }
    return items;
}

// Renders the magnitude of value by one section; withSign is false when the section was chosen for
// a negative, zero or Null value and speaks for itself. The point, exponent and commas are located
// first, then the places are counted, the value is scaled and rounded to digit strings, and a last
// walk over the items fills the digits in.
std::string renderNumber(double value, std::string_view section, const LocaleFormats& f, bool withSign) {
    bool percent = false;
    std::vector<Item> items = parseNumberSection(section, percent);
    using K = Item::Kind;
    auto isDigit = [](K k) { return k == K::Zero || k == K::Hash; };

    // Commas: between digits of the whole part they group thousands; after
    // the last of them they divide by 1000 each.
    bool grouping = false;
    int scale = 0;
    std::size_t pointAt = items.size(), exponentAt = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == K::Point && pointAt == items.size()) pointAt = i;
        if (items[i].kind == K::Exponent) exponentAt = i;
    }
    // An absent point or exponent has the index items.size(), so without either one the entire
    // list belongs to the whole part.
    const std::size_t wholeEnd = std::min(pointAt, exponentAt);
    for (std::size_t i = 0; i < wholeEnd; ++i) {
        if (items[i].kind != K::Comma) continue;
        // "#,##0" has places on both sides of its comma and groups. "0,," has none after its
        // commas, so scale is 2 and 1234567 shows as 1. A comma before the first place has no
        // effect.
        bool digitBefore = false, digitAfter = false;
        for (std::size_t j = 0; j < i; ++j) digitBefore |= isDigit(items[j].kind);
        for (std::size_t j = i + 1; j < wholeEnd; ++j) digitAfter |= isDigit(items[j].kind);
        if (digitBefore && digitAfter) grouping = true;
        else if (digitBefore) ++scale;
    }

    int wholePlaces = 0, fractionPlaces = 0, exponentZeros = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!isDigit(items[i].kind)) continue;
        if (i < wholeEnd) ++wholePlaces;
        else if (i < exponentAt) ++fractionPlaces;
        else if (items[i].kind == K::Zero) ++exponentZeros;
    }
    // Zeros of the whole part are shown from the first '0' on.
    int wholeZeros = 0;
    for (std::size_t i = 0; i < wholeEnd; ++i) {
        if (items[i].kind == K::Zero) {
            // "#,##0" gives 1 and "0##" gives 3, since a # after the first 0 counts too: 5 with
            // "0##" is 005.
            for (std::size_t j = i; j < wholeEnd; ++j) wholeZeros += isDigit(items[j].kind) ? 1 : 0;
            break;
        }
    }

    double v = std::fabs(value);
    if (percent) v *= 100.0;
    for (int i = 0; i < scale; ++i) v /= 1000.0;

    std::string whole, fraction;
    int exponent = 0;
    if (exponentAt < items.size()) {
        // The whole places fix how many digits stand before the point. For 12345 with "0.00E+00",
        // d.point is 5 and lead is 1, so exponent is 4 and the digits split into 1 and 23. Zero
        // has no digits and keeps exponent 0.
        const int lead = std::max(wholePlaces, 1);
        Decimal d = decimalOf(v);
        if (!d.digits.empty()) exponent = d.point - lead;
        d.point -= exponent;
        splitRounded(d, fractionPlaces, whole, fraction);
        if (static_cast<int>(whole.size()) > lead) {
            // Rounding carried into a new digit: 9.99E+00 became 10.0E+00.
            ++exponent;
            // Starts again from the unrounded digits, so that nothing is rounded twice.
            Decimal again = decimalOf(v);
            again.point -= exponent;
            splitRounded(again, fractionPlaces, whole, fraction);
        }
    } else {
        splitRounded(decimalOf(v), fractionPlaces, whole, fraction);
    }
    if (static_cast<int>(whole.size()) < wholeZeros) whole.insert(0, static_cast<std::size_t>(wholeZeros) - whole.size(), '0');

    bool nonZero = false;
    // A value that rounds to nothing loses its minus: -0.001 with "0.00" shows 0.00.
    for (char c : whole + fraction) nonZero |= c != '0';

    std::string out;
    // The sign stands before the literals: -5 with "$0.00" is -$5.00.
    if (withSign && value < 0 && nonZero) out += '-';
    // The whole part: digits right-aligned to their places; digits beyond the
    // places go in front of the first one.
    int placeIndex = 0;
    const int extra = std::max(0, static_cast<int>(whole.size()) - wholePlaces);
    bool wholeWritten = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (i < wholeEnd) {
            if (it.kind == K::Literal) out += it.text;
            if (!isDigit(it.kind)) continue;
            if (grouping) {
                // With grouping, the whole number is written at the first digit place and the
                // other places add nothing, so literals among them follow it.
                if (!wholeWritten) out += grouped(whole, f.thousands);
                wholeWritten = true;
                continue;
            }
            if (placeIndex == 0) out += whole.substr(0, static_cast<std::size_t>(extra));
            // Without grouping each place takes its own digit, which lets literals stand between
            // them: 5551234 with "000-0000" is 555-1234. at is negative for a place the number
            // does not reach, as for the first two of "##0" with 5; zeros that are due were
            // already padded through wholeZeros.
            const int fromRight = wholePlaces - placeIndex;  // 1-based place counted from the right
            const int at = static_cast<int>(whole.size()) - fromRight;
            if (at >= 0) out += whole[static_cast<std::size_t>(at)];
            ++placeIndex;
            continue;
        }
        switch (it.kind) {
        case K::Literal: out += it.text; break;
        // Written even when the # places after it stay empty: 5 with "0.##" is "5.".
        case K::Point: out += f.decimal; break;
        case K::Comma: break;
        case K::Zero:
        case K::Hash: {
            if (i < exponentAt) {
                int k = 0;  // index of this fraction place
                for (std::size_t j = wholeEnd; j < i; ++j) k += isDigit(items[j].kind) ? 1 : 0;
                // A # is dropped once its own digit and those after it are all zero: 1.05 with
                // "0.0##" has the fraction 050, of which 0 and 5 are shown and the last 0 is not.
                const bool trailingZeros = fraction.find_first_not_of('0', static_cast<std::size_t>(k)) == std::string::npos;
                if (it.kind == K::Hash && trailingZeros) break;
                out += fraction[static_cast<std::size_t>(k)];
            } else {
                // The exponent's digits are written once, at its first place.
                bool first = true;
                for (std::size_t j = exponentAt + 1; j < i; ++j) first &= !isDigit(items[j].kind);
                if (!first) break;
                std::string digits = std::to_string(std::abs(exponent));
                // At least one digit, and as many as the exponent has zeros: exponent 4 under
                // "E+00" is 04.
                const std::size_t width = static_cast<std::size_t>(std::max(exponentZeros, 1));
                if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
                out += digits;
            }
            break;
        }
        case K::Exponent:
            out += it.text;
            if (exponent < 0) out += '-';
            else if (it.plus) out += '+';
            break;
        }
    }
    return out;
}

// ------------------------------------------------------------------ text

std::string renderText(std::string_view text, std::string_view p) {
    // The places are counted first, because filling from the right needs their number. Of several
    // case marks the last one wins.
    int places = 0;
    bool lower = false, upper = false, fromLeft = false;
    for (char c : p) {
        if (c == '@' || c == '&') ++places;
        if (c == '<') lower = true, upper = false;
        if (c == '>') upper = true, lower = false;
        if (c == '!') fromLeft = true;
    }
    std::string t(text);
    if (lower) t = lowerText(t);
    if (upper) t = upperText(t);
    if (places == 0) {
        // Only case marks (and literals): the text itself, then the literals.
        std::string out = t;
        for (char c : p) {
            if (c != '<' && c != '>' && c != '!') out += c;
        }
        return out;
    }
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t s = i;
        nextChar(t, i);
        chars.push_back(t.substr(s, i - s));
    }
    const int count = static_cast<int>(chars.size());
    // Characters beyond the places go before the first (or after the last, from the left).
    std::string out;
    // Filling from the right, "ab" with "@@@@" starts at -2: two places find no character and give
    // blanks, then a and b follow. An & would give nothing instead of a blank. With ! the start is
    // 0, and the blanks come last.
    int next = fromLeft ? 0 : count - places;  // index into chars of the first place
    bool first = true;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '<' || c == '>' || c == '!') continue;
        if (c == '\\' && i + 1 < p.size()) {
            out += p[++i];
            continue;
        }
        if (c != '@' && c != '&') {
            out += c;
            continue;
        }
        // Here the text is longer than the places: "abcde" with "@@@" has next at 2, so ab is
        // written first, and c, d and e take the places.
        if (first && !fromLeft && next > 0) {
            for (int k = 0; k < next; ++k) out += chars[static_cast<std::size_t>(k)];
        }
        first = false;
        if (next >= 0 && next < count) out += chars[static_cast<std::size_t>(next)];
        else if (c == '@') out += ' ';
        ++next;
    }
    if (fromLeft) {
        for (int k = next; k < count; ++k) out += chars[static_cast<std::size_t>(k)];
    }
    return out;
}

enum class PatternKind { Date, Number, Text };

PatternKind kindOf(std::string_view p) {
    // A number or text mark decides at once, while date letters are only noted, since a later 0 or
    // @ still overrules them. A pattern with none of these counts as a number pattern.
    bool date = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '"') {
            const auto end = p.find('"', i + 1);
            if (end == std::string_view::npos) break;
            i = end;
            continue;
        }
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '0' || c == '#' || c == '%') return PatternKind::Number;
        if (c == '@' || c == '&' || c == '<' || c == '>' || c == '!') return PatternKind::Text;
        switch (ascii::toLower(c)) {
        case 'd': case 'm': case 'y': case 'h': case 'n': case 's': case 'w': case 'q': case 'c': case 't':
            date = true;
            break;
        default: break;
        }
    }
    return date ? PatternKind::Date : PatternKind::Number;
}

std::optional<double> numberOf(const FormatInput& v, const LocaleFormats& f) {
    if (v.kind == FormatInput::Kind::Number) return v.number;
    if (v.kind == FormatInput::Kind::Text) return readNumber(v.text, f);
    return std::nullopt;
}

std::optional<double> dateOf(const FormatInput& v, const LocaleFormats& f) {
    if (v.kind == FormatInput::Kind::Number) return v.number;
    if (v.kind != FormatInput::Kind::Text) return std::nullopt;
    // A date without a year is passed over because its serial holds the time of day alone. The
    // text then gets a last chance as a number, which is taken as a serial.
    if (auto d = readDateText(v.text, f.dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst); d && d->hasYear) {
        return d->serial;
    }
    return readNumber(v.text, f);
}

std::string currency(double value, const LocaleFormats& f) {
    std::string number = formatNumber(std::fabs(value), "#,##0.00", f);
    const std::string space = f.currencySpaced ? "\xC2\xA0" : "";
    std::string out = f.currencyFirst ? f.currencySymbol + space + number : number + space + f.currencySymbol;
    std::string whole, fraction;
    // Repeats the rounding to the two places shown, so that -0.001 does not get a minus.
    splitRounded(decimalOf(std::fabs(value)), 2, whole, fraction);
    const bool zero = whole.empty() && fraction == "00";
    return value < 0 && !zero ? "-" + out : out;
}

}  // namespace

std::string formatDate(double serial, std::string_view pattern, const LocaleFormats& f, int fdow, int fwoy) {
    std::string out;
    appendDate(out, serial, pattern, f, fdow, fwoy, 0);
    return out;
}

std::string generalDate(double serial, const LocaleFormats& f) {
    std::string out;
    dates::checkedSerial(serial);
    appendGeneralDate(out, serial, f, 0);
    return out;
}

std::string generalNumber(double value, const LocaleFormats& f) {
    std::string s = automation::formatNumber(value);
    if (f.decimal != ".") {
        const auto dot = s.find('.');
        if (dot != std::string::npos) s.replace(dot, 1, f.decimal);
    }
    return s;
}

std::string formatNumber(double value, std::string_view pattern, const LocaleFormats& f) {
    // -5 with "0;(0)" uses the second section, which gets no sign of its own, and shows (5). An
    // empty section falls back to the first, so "0;" shows -5. The choice is made on the value
    // before rounding.
    const auto parts = sections(pattern);
    if (value < 0 && parts.size() > 1 && !parts[1].empty()) return renderNumber(value, parts[1], f, false);
    if (value == 0 && parts.size() > 2 && !parts[2].empty()) return renderNumber(value, parts[2], f, false);
    return renderNumber(value, parts[0], f, true);
}

std::optional<double> readNumber(std::string_view text, const LocaleFormats& f) {
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        long long v = 0;
        for (std::size_t i = 2; i < s.size(); ++i) {
            const int value = ascii::hexValue(s[i]);
            // 99 lies above both bases, so a character that is no digit is refused by the same
            // test as an 8 in an octal number. The bound on v is checked before the multiplication
            // and keeps it within long long.
            const int digit = value < 0 ? 99 : value;
            if (digit >= base || v > 0xFFFFFFFFLL) return std::nullopt;
            v = v * base + digit;
        }
        // &H values are 16- or 32-bit patterns, as the language reads them.
        if (v <= 0xFFFF && s.size() <= 6) return static_cast<double>(static_cast<std::int16_t>(v));
        // "&HFFFF" has six characters and went the 16-bit way to -1; "&H0FFFF" has seven and comes
        // out here as 65535, and "&HFFFFFFFF" as -1.
        return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    }
    double out = 0.0;
    if (automation::parseNumber(std::string(s), out)) return out;
    if (f.decimal == "." && f.thousands != ",") return std::nullopt;
    // The user's decimal mark and thousands separators.
    std::string plain;
    for (std::size_t i = 0; i < s.size();) {
        // Thousands separators are tested before the bare point, so where the point separates
        // thousands it is dropped, not refused: "1.234,5" becomes "1234.5".
        if (!f.thousands.empty() && s.substr(i, f.thousands.size()) == f.thousands) {
            i += f.thousands.size();
        } else if (!f.decimal.empty() && s.substr(i, f.decimal.size()) == f.decimal) {
            plain += '.';
            i += f.decimal.size();
        } else if (s[i] == '.' && f.decimal != ".") {
            return std::nullopt;
        } else {
            plain += s[i++];
        }
    }
    if (automation::parseNumber(plain, out)) return out;
    return std::nullopt;
}

// An empty result stands for Null. Text that cannot be read as the date or number the format wants
// comes back unchanged.
std::optional<std::string> formatValue(const FormatInput& v, std::string_view format, const LocaleFormats& f, int fdow,
                                       int fwoy) {
    using Kind = FormatInput::Kind;
    if (format.empty()) {
        if (v.kind == Kind::Null) return std::nullopt;
        if (v.kind == Kind::Text) return std::string(v.text);
        return generalNumber(v.number, f);
    }
    // Named formats.
    struct Named {
        const char* name;
        enum { DateNamed, NumberNamed, Truth } kind;
        const char* pattern;
    };
    // Two entries are signals, not patterns: "$" leads to currency, and the empty one to
    // generalNumber. Date entries such as "ttttt" are expanded by appendDate from the locale's own
    // patterns.
    static const Named kNamed[] = {
        {"General Date", Named::DateNamed, "c"},     {"Long Date", Named::DateNamed, "dddddd"},
        {"Medium Date", Named::DateNamed, "dd-mmm-yy"}, {"Short Date", Named::DateNamed, "ddddd"},
        {"Long Time", Named::DateNamed, "ttttt"},    {"Medium Time", Named::DateNamed, "hh:nn AMPM"},
        {"Short Time", Named::DateNamed, "hh:nn"},   {"General Number", Named::NumberNamed, ""},
        {"Currency", Named::NumberNamed, "$"},       {"Fixed", Named::NumberNamed, "0.00"},
        {"Standard", Named::NumberNamed, "#,##0.00"}, {"Percent", Named::NumberNamed, "0.00%"},
        {"Scientific", Named::NumberNamed, "0.00E+00"}, {"Yes/No", Named::Truth, "Yes;No"},
        {"True/False", Named::Truth, "True;False"},  {"On/Off", Named::Truth, "On;Off"},
    };
    for (const Named& n : kNamed) {
        if (!automation::ascii::equalsNoCase(format, n.name)) continue;
        if (v.kind == Kind::Null) return std::nullopt;
        if (n.kind == Named::DateNamed) {
            const auto d = dateOf(v, f);
            if (!d) return std::string(v.text);
            return formatDate(*d, n.pattern, f, fdow, fwoy);
        }
        const auto x = numberOf(v, f);
        if (!x) return std::string(v.text);
        if (n.kind == Named::Truth) {
            const std::string_view both = n.pattern;
            const auto semi = both.find(';');
            return std::string(*x != 0 ? both.substr(0, semi) : both.substr(semi + 1));
        }
        if (std::string_view(n.pattern).empty()) return generalNumber(*x, f);
        if (std::string_view(n.pattern) == "$") return currency(*x, f);
        return formatNumber(*x, n.pattern, f);
    }

    switch (kindOf(format)) {
    case PatternKind::Date: {
        if (v.kind == Kind::Null) return std::nullopt;
        const auto d = dateOf(v, f);
        if (!d) return std::string(v.text);
        return formatDate(*d, format, f, fdow, fwoy);
    }
    case PatternKind::Number: {
        if (v.kind == Kind::Null) {
            // Null shows only through a fourth section: "0;-0;zero;none" gives "none". The 0
            // passed along merely stands in for a value.
            const auto parts = sections(format);
            if (parts.size() > 3) return renderNumber(0, parts[3], f, false);
            return std::nullopt;
        }
        const auto x = numberOf(v, f);
        if (!x) return std::string(v.text);
        return formatNumber(*x, format, f);
    }
    case PatternKind::Text:
        if (v.kind == Kind::Null) return std::nullopt;
        if (v.kind == Kind::Text) return renderText(v.text, format);
        // A number is first written in the user's general form, and its characters then fill the
        // places.
        return renderText(generalNumber(v.number, f), format);
    }
    return std::nullopt;
}

}  // namespace qor::database::engine::jet
