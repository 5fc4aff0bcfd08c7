#include "automation/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "automation/Ascii.h"
#include "automation/Error.h"
#include "automation/InvariantNumber_p.h"

namespace qor::automation {
namespace {

// [[noreturn]] matters to the switches below: their Null cases call fail() with no break, and
// would run on into the Boolean case if it returned.
[[noreturn]] void fail(std::int32_t number) { throw Error::standard(number); }

std::string trim(const std::string& s) { return std::string(ascii::trim(s)); }

// NaN is refused as well, since both comparisons in inRange() are false for it.
Date dateInRange(double serial) {
    if (!Date::inRange(serial)) fail(errc::Overflow);
    return Date(serial);
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]", "YYYY-MM-DDTHH:MM[:SS]" or "HH:MM[:SS]".
bool parseIsoDate(const std::string& text, Date& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    int n = 0;
    const char* c = text.c_str();
    // n == 10 demands full zero padding: "2024-1-5" also yields three fields but stops at 8, then
    // fails the time form below too.
    if (std::sscanf(c, "%4d-%2d-%2d%n", &y, &mo, &d, &n) == 3 && n == 10) {
        const char* rest = c + n;
        if (*rest == 0) {
            try { out = Date::fromParts(y, mo, d); } catch (const Error&) { return false; }
            return true;
        }
        sep = *rest;
        if (sep != ' ' && sep != 'T') return false;
        int m = 0;
        // m is stored after the minutes and again after the seconds, so it marks the end of what
        // was read. "12:30" gives got 2 and m 5; "12:30:" gives the same, but the leftover ':'
        // makes the next line refuse it.
        const int got = std::sscanf(rest + 1, "%2d:%2d%n:%2d%n", &h, &mi, &m, &s, &m);
        if (got < 2 || rest[1 + m] != 0) return false;
        // A date that does not exist, such as 2023-02-30, makes fromParts() throw InvalidArgument;
        // turned into false here, it reaches the caller of a conversion as TypeMismatch.
        try { out = Date::fromParts(y, mo, d, h, mi, got == 3 ? s : 0); } catch (const Error&) { return false; }
        return true;
    }
    int m = 0;
    const int got = std::sscanf(c, "%2d:%2d%n:%2d%n", &h, &mi, &m, &s, &m);
    if (got >= 2 && c[m] == 0 && h < 24 && mi < 60 && s < 60 && h >= 0 && mi >= 0 && s >= 0) {
        // A time alone falls on day 0, so "06:00" is 21600 / 86400 = 0.25. fromParts() is not
        // involved, hence the explicit limits above.
        out = Date((h * 3600.0 + mi * 60.0 + (got == 3 ? s : 0)) / 86400.0);
        return true;
    }
    return false;
}

}  // namespace

const char* varTypeName(VarType type) {
    switch (type) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Boolean: return "Boolean";
    case VarType::Integer: return "Integer";
    case VarType::Long: return "Long";
    case VarType::Double: return "Double";
    case VarType::Date: return "Date";
    case VarType::String: return "String";
    }
    return "?";
}

std::int64_t roundHalfEven(double value, std::int64_t low, std::int64_t high) {
    // NaN has to be caught here: it would pass both range comparisons below and reach the cast.
    if (!std::isfinite(value)) fail(errc::Overflow);
    const double r = std::nearbyint(value);  // default rounding mode is to nearest, ties to even
    // The limits apply to the rounded value and before the cast, which is undefined for a value
    // that does not fit. For a 16-bit target 32767.4 becomes 32767 and passes, while 32767.5
    // becomes 32768 and overflows.
    if (r < static_cast<double>(low) || r > static_cast<double>(high)) fail(errc::Overflow);
    return static_cast<std::int64_t>(r);
}

bool parseNumber(const std::string& text, double& out) {
    const std::string t = trim(text);
    if (t.empty()) return false;
    // Only decimal notation: strtod would also take "inf", "nan" and hex floats.
    for (char ch : t)
        if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E'))
            return false;
    char* end = nullptr;
    out = detail::strtodInvariant(t.c_str(), &end);
    // Characters of the right kind can still be no number: "1-2" stops after the 1 and is refused,
    // with out already overwritten. "1E+999" returns true with an infinity, which callers must
    // reject themselves.
    return end == t.c_str() + t.size();
}

std::string formatNumber(double value) {
    if (value == 0.0) return "0";  // also -0.0
    // Automation's form: 15 significant digits without trailing zeros, plain
    // notation for exponents from -4 to 14 ("10", "0.0001", never "1E+01"),
    // otherwise "1.5E+20" / "1E-05". to_chars is the locale-independent %.15G.
    char buf[64];
    // Fifteen digits hide binary noise: 0.1 + 0.2 gives "0.3". The longest result, such as
    // "-1.23456789012345e-308", has 22 characters, so the buffer cannot run out.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string out(buf, r.ptr);
    for (char& c : out)
        if (c == 'e') c = 'E';
    return out;
}

// type() is the index of the alternative held, so VarType must keep the order of value_'s
// alternatives; otherwise the std::get calls here would throw.
std::string Variant::toText() const {
    switch (type()) {
    case VarType::Empty: return {};
    case VarType::Null: fail(errc::InvalidUseOfNull);
    case VarType::Boolean: return std::get<Bool>(value_).value ? "True" : "False";
    case VarType::Integer: return std::to_string(std::get<std::int16_t>(value_));
    case VarType::Long: return std::to_string(std::get<std::int32_t>(value_));
    case VarType::Double: return formatNumber(std::get<double>(value_));
    case VarType::Date: {
        const Date d = std::get<Date>(value_);
        // Throws Overflow for a serial outside the Automation range, so such a date has no text.
        const DateParts p = d.parts();
        // Four digits, so that a year before 1000 reads back as a date.
        char year[8];
        std::snprintf(year, sizeof year, "%04d", p.year);
        const std::string date = year + ("-" + ascii::twoDigits(p.month)) + "-" + ascii::twoDigits(p.day);
        const std::string time = ascii::twoDigits(p.hour) + ":" + ascii::twoDigits(p.minute) + ":" + ascii::twoDigits(p.second);
        const bool hasTime = p.hour || p.minute || p.second;
        const bool dayZero = p.year == 1899 && p.month == 12 && p.day == 30;
        // Serial 0.25 gives "06:00:00", but 0 itself gives "1899-12-30", because midnight on day 0
        // has no time to show.
        if (dayZero && hasTime) return time;
        return hasTime ? date + " " + time : date;
    }
    case VarType::String: return std::get<std::string>(value_);
    }
    return {};
}

double Variant::toDouble() const {
    switch (type()) {
    case VarType::Empty: return 0.0;
    case VarType::Null: fail(errc::InvalidUseOfNull);
    // True is -1, and so it is in toLong() and toInteger() too.
    case VarType::Boolean: return std::get<Bool>(value_).value ? -1.0 : 0.0;
    case VarType::Integer: return std::get<std::int16_t>(value_);
    case VarType::Long: return std::get<std::int32_t>(value_);
    case VarType::Double: return std::get<double>(value_);
    case VarType::Date: return std::get<Date>(value_).serial();
    case VarType::String: {
        double d = 0;
        const std::string& s = std::get<std::string>(value_);
        if (parseNumber(s, d)) {
            // "1E+999" is a number, but none a double holds.
            if (!std::isfinite(d)) fail(errc::Overflow);
            return d;
        }
        if (ascii::equalsNoCase(ascii::trim(s), "True")) return -1.0;
        if (ascii::equalsNoCase(ascii::trim(s), "False")) return 0.0;
        Date date;
        // "2024-01-05" passes parseNumber()'s character check, but strtod stops after 2024, so it
        // arrives here and becomes 45296.
        if (parseIsoDate(trim(s), date)) return date.serial();
        fail(errc::TypeMismatch);
    }
    }
    return 0.0;
}

std::int32_t Variant::toLong() const {
    if (type() == VarType::Long) return std::get<std::int32_t>(value_);
    return static_cast<std::int32_t>(
        roundHalfEven(toDouble(), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int16_t Variant::toInteger() const {
    if (type() == VarType::Integer) return std::get<std::int16_t>(value_);
    return static_cast<std::int16_t>(
        roundHalfEven(toDouble(), std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

bool Variant::toBoolean() const {
    if (type() == VarType::Boolean) return std::get<Bool>(value_).value;
    // No rounding comes first: 0.4 is True although toLong() makes it 0.
    return toDouble() != 0.0;
}

Date Variant::toDate() const {
    switch (type()) {
    // A date read from a file may be any double.
    case VarType::Date: return dateInRange(std::get<Date>(value_).serial());
    case VarType::String: {
        Date d;
        if (parseIsoDate(trim(std::get<std::string>(value_)), d)) return d;
        double n = 0;
        if (!parseNumber(std::get<std::string>(value_), n)) fail(errc::TypeMismatch);
        return dateInRange(n);
    }
    default: return dateInRange(toDouble());
    }
}

std::string Variant::describe() const {
    switch (type()) {
    // Empty and Null are named directly, as toText() would give no text for the one and throw for
    // the other.
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::String: return "String(\"" + asString() + "\")";
    default: return std::string(varTypeName(type())) + "(" + toText() + ")";
    }
}

}  // namespace qor::automation
