/*
 * Implements the functions and operators of the Jet dialect as SQLite functions and registers them
 * on a connection. entry() wraps a function body, hands it a Call that reads the arguments with
 * the language's conversions, and turns a thrown error into a tagged SQLite message, which
 * functionError() later reads back as number and description. The table in entries() feeds both
 * the catalogue used for name lookup and the registration. All registrations share one State, with
 * the user's formats and the text collator. Parsed intervals and compiled Like patterns are kept
 * in SQLite's auxiliary data between rows.
 */
#include "database/engine/jet/Functions.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "automation/Ascii.h"
#include "automation/CodePage.h"
#include "automation/Utf8.h"
#include "automation/Variant.h"
#include "database/engine/Engine.h"
#include "database/engine/EngineError.h"
#include "database/engine/SqliteApi_p.h"
#include "database/engine/jet/DateLiteral.h"
#include "database/engine/jet/DateMath.h"
#include "database/engine/jet/Format.h"
#include "database/engine/jet/Like.h"
#include "database/engine/jet/Text.h"

namespace qor::database::engine::jet {

namespace ascii = automation::ascii;

namespace {

using automation::Date;
using automation::Error;
namespace errc = automation::errc;

// raise() writes this mark and functionError() tests for it, so both depend on the same text.
constexpr std::string_view kErrorPrefix = "jet:";

// Calls reach this through SQLite's user data and only read it; it is filled before the first
// function is registered.
struct State {
    Context context;
    // Never null: registerFunctions() builds a collator from the locale's name when the context
    // brings none. Functions must use this one, not the one inside context.
    std::shared_ptr<const TextCollator> collator;
};

Error standard(std::int32_t number) { return Error::standard(number); }
Error typeMismatch() { return standard(errc::TypeMismatch); }
Error invalidArgument() { return standard(errc::InvalidArgument); }
Error invalidUseOfNull() { return standard(errc::InvalidUseOfNull); }
Error overflow() { return standard(errc::Overflow); }

// One call of a function: its arguments read with the language's conversions.
class Call {
public:
    // The user data is the shared_ptr allocated for this registration, hence the double
    // indirection. SQLite frees it only together with the function, so the reference kept here
    // outlives the call.
    Call(sqlite3_context* ctx, int argc, sqlite3_value** argv)
        : ctx_(ctx), argc_(argc), argv_(argv),
          state_(**static_cast<const std::shared_ptr<const State>*>(sqlite3_user_data(ctx))) {
        // Each function asks for its arguments' types several times per row.
        for (int i = 0; i < argc && i < kKnownTypes; ++i) types_[i] = sqlite3_value_type(argv[i]);
    }

    const State& state() const { return state_; }
    const LocaleFormats& formats() const { return state_.context.formats; }
    sqlite3_context* ctx() const { return ctx_; }
    int count() const { return argc_; }
    bool has(int i) const { return i < argc_; }
    sqlite3_value* value(int i) const { return argv_[i]; }
    // An argument that was not passed counts as Null, so optional arguments need no test of their
    // own. The types are taken in the constructor because reading a value as text can convert it
    // in place, after which SQLite no longer defines the result of sqlite3_value_type().
    int type(int i) const {
        if (!has(i)) return SQLITE_NULL;
        return i < kKnownTypes ? types_[i] : sqlite3_value_type(argv_[i]);
    }
    bool isNull(int i) const { return type(i) == SQLITE_NULL; }
    bool anyNull(std::initializer_list<int> args) const {
        for (int i : args) {
            if (isNull(i)) return true;
        }
        return false;
    }

    // The view points into SQLite's own buffer. It holds until the value is converted again or the
    // function returns, so it must not be kept longer.
    std::string_view rawText(int i) const {
        // The text has to be fetched before its byte count, since fetching may convert the value
        // and change its length.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv_[i]));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(argv_[i]))) : std::string_view();
    }

    // Null raises an error here, so a function that answers Null with Null has to test isNull()
    // first. Text is read by readNumber() in the user's format; a blob is a type mismatch.
    double number(int i) const {
        switch (type(i)) {
        case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(argv_[i]));
        case SQLITE_FLOAT: return sqlite3_value_double(argv_[i]);
        case SQLITE_TEXT:
            if (auto v = readNumber(rawText(i), formats())) return *v;
            throw typeMismatch();
        case SQLITE_NULL: throw invalidUseOfNull();
        default: throw typeMismatch();
        }
    }
    double numberOr(int i, double fallback) const { return has(i) && !isNull(i) ? number(i) : fallback; }

    // Integer arguments (lengths, counts) round half to even, as the language does.
    std::int64_t integer(int i, std::int64_t low = std::numeric_limits<std::int32_t>::min(),
                         std::int64_t high = std::numeric_limits<std::int32_t>::max()) const {
        // An integer is checked as it is, without a detour through double, which cannot hold every
        // 64-bit value exactly.
        if (type(i) == SQLITE_INTEGER) {
            const auto v = sqlite3_value_int64(argv_[i]);
            if (v < low || v > high) throw overflow();
            return v;
        }
        return automation::roundHalfEven(number(i), low, high);
    }
    // Null in an optional argument means the same as leaving it out.
    std::int64_t integerOr(int i, std::int64_t fallback) const {
        return has(i) && !isNull(i) ? integer(i) : fallback;
    }

    // For text the order matters: the date reading is tried before the number reading, so a text
    // that fits both is a date.
    double date(int i) const {
        switch (type(i)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return dates::checkedSerial(number(i));
        case SQLITE_TEXT: {
            const auto text = rawText(i);
            if (auto d = readDateText(text, formats().dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst)) {
                // Without a year the reader's month and day are placed in the current year, and
                // its serial is added on top of that date.
                if (d->hasYear) return d->serial;
                const int year = now().year();
                return dates::dateSerial(year, d->month, d->day) + d->serial;
            }
            // A text that is no date may still be a serial number written out; it gets the same
            // range check as a real number.
            if (auto v = readNumber(text, formats())) return dates::checkedSerial(*v);
            throw typeMismatch();
        }
        case SQLITE_NULL: throw invalidUseOfNull();
        default: throw typeMismatch();
        }
    }

    // Numbers as CStr writes them; texts as they are.
    std::string text(int i) const {
        // A real takes the user's decimal mark, so 1.5 becomes "1,5" with German formats. The
        // bytes of a blob are taken as text unchanged.
        switch (type(i)) {
        case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(argv_[i]));
        case SQLITE_FLOAT: return generalNumber(sqlite3_value_double(argv_[i]), formats());
        case SQLITE_NULL: throw invalidUseOfNull();
        default: return std::string(rawText(i));
        }
    }

    // Without a clock in the context the current time is serial 0.
    Date now() const {
        if (!state_.context.now) return Date(0.0);
        return state_.context.now();
    }

    // Left out or Null means 1, while an explicit 0 asks for the user's own setting. The two cases
    // differ, so 0 cannot serve as the default.
    int firstDayOfWeek(int i) const {
        const auto v = integerOr(i, 1);
        if (v == 0) return formats().firstDayOfWeek;
        if (v < 1 || v > 7) throw invalidArgument();
        return static_cast<int>(v);
    }
    // Same rule as firstDayOfWeek(), with 1 to 3 as the explicit choices.
    int firstWeekOfYear(int i) const {
        const auto v = integerOr(i, 1);
        if (v == 0) return formats().firstWeekOfYear;
        if (v < 1 || v > 3) throw invalidArgument();
        return static_cast<int>(v);
    }
    // 0 binary, 1 text, 2 as the database compares: text.
    bool binaryCompare(int i) const {
        // Left out or Null gives 1, so comparing as text is the default. Of the accepted values -1
        // to 2 only 0 is binary.
        const auto v = integerOr(i, 1);
        if (v < -1 || v > 2) throw invalidArgument();
        return v == 0;
    }

    void null() const { sqlite3_result_null(ctx_); }
    void result(std::string_view s) const {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so callers may pass a view of a
        // local string.
        sqlite3_result_text(ctx_, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void resultInt(std::int64_t v) const { sqlite3_result_int64(ctx_, v); }
    void resultReal(double v) const {
        // SQLite turns a NaN result into Null and would pass an infinity on as a number; both are
        // raised as an overflow instead.
        if (!std::isfinite(v)) throw overflow();
        sqlite3_result_double(ctx_, v);
    }
    // A whole number as an integer, anything else as a real.
    void resultNumber(double v) const {
        if (!std::isfinite(v)) throw overflow();
        // The bound lies just under 2^53, about 9.007e15, up to which a double holds each whole
        // number exactly. So 3.0 becomes the integer 3, while 3.5 and 1e16 stay real.
        if (v == std::trunc(v) && std::fabs(v) < 9.0e15) {
            sqlite3_result_int64(ctx_, static_cast<std::int64_t>(v));
        } else {
            sqlite3_result_double(ctx_, v);
        }
    }
    // True is -1, with all bits set, so that the bitwise operators also work as Boolean ones:
    // ~(-1) is 0.
    void resultBool(bool b) const { sqlite3_result_int(ctx_, b ? -1 : 0); }
    void resultValue(int i) const { sqlite3_result_value(ctx_, argv_[i]); }

private:
    static constexpr int kKnownTypes = 8;
    sqlite3_context* ctx_;
    int argc_;
    sqlite3_value** argv_;
    const State& state_;
    int types_[kKnownTypes] = {};
};

void raise(sqlite3_context* ctx, std::int32_t number, const std::string& description) {
    // The message has the form "jet:5:text". The number ends at the first colon after the prefix,
    // so the description may contain colons itself.
    const std::string message = std::string(kErrorPrefix) + std::to_string(number) + ":" + description;
    sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

// Makes the callback that SQLite calls out of a body F. Exceptions must not travel through
// SQLite's C code, so they end here as SQLite errors. bad_alloc is caught ahead of its base
// std::exception so that it is reported as lack of memory and not as a numbered error.
template <void (*F)(const Call&)>
void entry(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        F(Call(ctx, argc, argv));
    } catch (const Error& e) {
        raise(ctx, e.number(), e.description());
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        raise(ctx, err::EngineFailure, e.what());
    }
}

// ------------------------------------------------------------ information

void fnIsNumeric(const Call& c) {
    // Null is answered with False, not with Null. A text counts as numeric under the same
    // readNumber() test that number() applies.
    if (c.isNull(0)) return c.resultBool(false);
    if (c.type(0) == SQLITE_INTEGER || c.type(0) == SQLITE_FLOAT) return c.resultBool(true);
    c.resultBool(c.type(0) == SQLITE_TEXT && readNumber(c.rawText(0), c.formats()).has_value());
}

void fnIsDate(const Call& c) {
    if (c.type(0) != SQLITE_TEXT) return c.resultBool(false);
    // Uses the same reader and day order as Call::date(), so the two agree on which texts are
    // dates.
    c.resultBool(readDateText(c.rawText(0), c.formats().dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst).has_value());
}

void fnChoose(const Call& c) {
    if (c.isNull(0)) return c.null();
    const auto index = c.integer(0);
    // Argument 0 is the index itself, so choice n is argument n. Choose(2, "a", "b") has a count
    // of 3 and returns argument 2, "b"; an index of 0 or 3 gives Null.
    if (index < 1 || index >= c.count()) return c.null();
    c.resultValue(static_cast<int>(index));
}

// ------------------------------------------------------------ dates

double today(const Call& c) { return Date(c.now()).datePart().serial(); }

// The time of day to the second, as a literal of that time gives it: the
// fraction of a large serial is not exact enough to compare.
double timeOfDay(double serial) {
    // For 1.75 linear days this gives 151200 seconds; taking off one whole day leaves 64800, and
    // 64800 / 86400 is 0.75. Since floor() rounds down, -0.25 days also ends at 0.75 and the
    // result stays within 0 and 1.
    const double seconds = std::round(Date(serial).linearDays() * 86400.0);
    return (seconds - std::floor(seconds / 86400.0) * 86400.0) / 86400.0;
}

void fnDate(const Call& c) { c.resultReal(today(c)); }
void fnTime(const Call& c) { c.resultReal(timeOfDay(c.now().serial())); }
void fnNow(const Call& c) { c.resultReal(c.now().serial()); }

// SQLite calls this when it drops the cached interval.
void deleteInterval(void* p) { delete static_cast<dates::Interval*>(p); }

// The interval is nearly always a constant: read it once per statement.
dates::Interval interval(const Call& c, int i) {
    // SQLite keeps this data between rows only for an argument that is constant in the statement,
    // so a cached interval belongs to the text at hand and needs no comparison.
    if (const auto* cached = static_cast<const dates::Interval*>(sqlite3_get_auxdata(c.ctx(), i))) return *cached;
    // An argument that is not text ends in the same error as an unknown interval name.
    const auto in = c.type(i) == SQLITE_TEXT ? dates::intervalOf(c.rawText(i)) : std::nullopt;
    if (!in) throw invalidArgument();
    sqlite3_set_auxdata(c.ctx(), i, new dates::Interval(*in), deleteInterval);
    // Returned from the local value, because SQLite may already have freed the object it was
    // given.
    return *in;
}

void fnDateAdd(const Call& c) {
    // The Null test comes first, so a Null argument gives Null even beside an invalid interval.
    if (c.anyNull({0, 1, 2})) return c.null();
    c.resultReal(dates::dateAdd(interval(c, 0), c.number(1), c.date(2)));
}

void fnDateDiff(const Call& c) {
    if (c.anyNull({0, 1, 2})) return c.null();
    c.resultInt(dates::dateDiff(interval(c, 0), c.date(1), c.date(2), c.firstDayOfWeek(3), c.firstWeekOfYear(4)));
}

void fnDatePart(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    c.resultInt(dates::datePart(interval(c, 0), c.date(1), c.firstDayOfWeek(2), c.firstWeekOfYear(3)));
}

void fnDateSerial(const Call& c) {
    if (c.anyNull({0, 1, 2})) return c.null();
    // Only the 16-bit range is checked here; what a month of 13 or a day of 0 means is left to
    // dateSerial().
    c.resultReal(dates::dateSerial(static_cast<int>(c.integer(0, -32768, 32767)), static_cast<int>(c.integer(1, -32768, 32767)),
                                   static_cast<int>(c.integer(2, -32768, 32767))));
}

void fnTimeSerial(const Call& c) {
    if (c.anyNull({0, 1, 2})) return c.null();
    c.resultReal(dates::timeSerial(static_cast<int>(c.integer(0, -32768, 32767)), static_cast<int>(c.integer(1, -32768, 32767)),
                                   static_cast<int>(c.integer(2, -32768, 32767))));
}

void fnDateValue(const Call& c) {
    if (c.isNull(0)) return c.null();
    c.resultReal(Date(c.date(0)).datePart().serial());
}

void fnTimeValue(const Call& c) {
    if (c.isNull(0)) return c.null();
    // Goes through timeOfDay() so that the result equals a time literal of the same second.
    c.resultReal(timeOfDay(c.date(0)));
}

// One body serves Year to Second: the member pointer selects the field of the broken-down date.
template <int automation::DateParts::*Field>
void fnPart(const Call& c) {
    if (c.isNull(0)) return c.null();
    c.resultInt(Date(c.date(0)).parts().*Field);
}

void fnWeekday(const Call& c) {
    if (c.isNull(0)) return c.null();
    c.resultInt(dates::weekday(c.date(0), c.firstDayOfWeek(1)));
}

// An optional flag that is left out or Null counts as False.
bool truthOf(const Call& c, int i) { return c.has(i) && !c.isNull(i) && c.number(i) != 0.0; }

void fnWeekdayName(const Call& c) {
    // Null is an error here, not a Null result.
    if (c.isNull(0)) throw invalidUseOfNull();
    const auto n = c.integer(0);
    if (n < 1 || n > 7) throw invalidArgument();
    // Counted from the first day of the week given, or the user's.
    const auto first = c.has(2) && !c.isNull(2) ? c.firstDayOfWeek(2) : c.formats().firstDayOfWeek;
    // Both numbers count from 1, the table from 0. With a first day of 2 and n = 7 the index is (1
    // + 6) % 7 = 0, so the week wraps around to the table's first day.
    const auto day = static_cast<std::size_t>((first - 1 + n - 1) % 7);
    c.result(truthOf(c, 1) ? c.formats().dayAbbreviations[day] : c.formats().dayNames[day]);
}

void fnMonthName(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    const auto n = c.integer(0);
    if (n < 1 || n > 12) throw invalidArgument();
    // n was checked to be 1 to 12, so the index stays within twelve names.
    const auto m = static_cast<std::size_t>(n - 1);
    c.result(truthOf(c, 1) ? c.formats().monthAbbreviations[m] : c.formats().monthNames[m]);
}

void fnFormat(const Call& c) {
    FormatInput in;
    std::string text;
    switch (c.type(0)) {
    case SQLITE_NULL: in.kind = FormatInput::Kind::Null; break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        in.kind = FormatInput::Kind::Number;
        in.number = c.number(0);
        break;
    default:
        in.kind = FormatInput::Kind::Text;
        // A view of SQLite's buffer is enough, since formatValue() is done with it before this
        // call returns.
        in.text = c.rawText(0);
        break;
    }
    // A pattern that is left out or Null becomes an empty one, and formatValue() decides what that
    // means.
    const std::string pattern = c.has(1) && !c.isNull(1) ? c.text(1) : std::string();
    const auto out = formatValue(in, pattern, c.formats(), c.firstDayOfWeek(2), c.firstWeekOfYear(3));
    if (!out) return c.null();
    c.result(*out);
}

void fnDateText(const Call& c) {
    if (c.isNull(0)) return c.null();
    // Text passes through untouched; a number is taken as a date serial and written in the user's
    // general date form.
    if (c.type(0) == SQLITE_TEXT) return c.resultValue(0);
    c.result(generalDate(c.date(0), c.formats()));
}

// ------------------------------------------------------------ text

std::size_t length(const Call& c, int i) {
    // Null and negative counts raise errors, so the cast to an unsigned size below cannot wrap
    // around.
    if (c.isNull(i)) throw invalidUseOfNull();
    const auto n = c.integer(i);
    if (n < 0) throw invalidArgument();
    return static_cast<std::size_t>(n);
}

void fnLeft(const Call& c) {
    if (c.isNull(0)) return c.null();
    const std::string s = c.text(0);
    // Lengths count characters while the text is UTF-8, so byteOffset() turns the count into a
    // byte position. Cutting at the bare count could split a character.
    c.result(std::string_view(s).substr(0, byteOffset(s, length(c, 1))));
}

void fnRight(const Call& c) {
    if (c.isNull(0)) return c.null();
    const std::string s = c.text(0);
    const std::size_t n = length(c, 1), total = charCount(s);
    // The comparison also keeps the unsigned total - n from wrapping around. Right("abcde", 2) has
    // a total of 5 and cuts at character 3, giving "de".
    c.result(std::string_view(s).substr(n >= total ? 0 : byteOffset(s, total - n)));
}

void fnMid(const Call& c) {
    if (c.isNull(0)) return c.null();
    if (c.isNull(1)) throw invalidUseOfNull();
    const auto start = c.integer(1);
    if (start < 1) throw invalidArgument();
    const std::string s = c.text(0);
    // substr() throws when it starts beyond the end, so a start past the last character relies on
    // byteOffset() stopping at the text's size.
    const std::size_t from = byteOffset(s, static_cast<std::size_t>(start - 1));
    if (!c.has(2) || c.isNull(2)) return c.result(std::string_view(s).substr(from));
    const std::string_view rest = std::string_view(s).substr(from);
    // The length is measured inside the rest, not the whole text: Mid("abcdef", 3, 2) cuts to
    // "cdef" and then to "cd".
    c.result(rest.substr(0, byteOffset(rest, length(c, 2))));
}

void fnLen(const Call& c) {
    if (c.isNull(0)) return c.null();
    // A number is measured by its CStr text, so Len(12.5) is 4.
    c.resultInt(static_cast<std::int64_t>(charCount(c.text(0))));
}

// Folds both sides of a search, so that texts differing only in case match byte by byte.
// nextChar() moves i on by a whole character.
std::string folded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) automation::appendUtf8(out, foldCase(nextChar(s, i)));
    return out;
}

// 1-based character position of needle in hay from character `start`, 0 if absent.
std::int64_t find(std::string_view hay, std::string_view needle, std::int64_t start, bool binary) {
    const std::string h = binary ? std::string(hay) : folded(hay);
    const std::string n = binary ? std::string(needle) : folded(needle);
    const std::size_t from = byteOffset(h, static_cast<std::size_t>(start - 1));
    // A start one past the last character is still accepted: in "abc" an empty needle is found at
    // 4, while a start of 5 gives 0.
    if (static_cast<std::size_t>(start - 1) > charCount(h)) return 0;
    if (n.empty()) return start;
    const auto at = h.find(n, from);
    if (at == std::string::npos) return 0;
    // The hit is a byte position and has to be counted back into characters. In "äb" the letter b
    // sits at byte 2, with one character before it, so the result is 2.
    return static_cast<std::int64_t>(charCount(std::string_view(h).substr(0, at))) + 1;
}

std::int64_t findLast(std::string_view hay, std::string_view needle, std::int64_t start, bool binary) {
    const std::string h = binary ? std::string(hay) : folded(hay);
    const std::string n = binary ? std::string(needle) : folded(needle);
    const auto total = static_cast<std::int64_t>(charCount(h));
    // -1 stands for the last character, which searches the whole text.
    if (start == -1) start = total;
    if (start > total) return 0;
    if (n.empty()) return start;
    // The match must end at or before character `start`.
    const std::size_t limit = byteOffset(h, static_cast<std::size_t>(start));
    if (n.size() > limit) return 0;
    // rfind() limits where a match begins, so the needle's size is taken off the limit. For "bc"
    // in "abcabc" with start 5 the search begins at byte 3, skips the match that ends at character
    // 6 and returns 2.
    const auto at = h.rfind(n, limit - n.size());
    if (at == std::string::npos) return 0;
    return static_cast<std::int64_t>(charCount(std::string_view(h).substr(0, at))) + 1;
}

void fnInStr(const Call& c) {
    // InStr([start, ]string1, string2[, compare])
    const bool withStart = c.count() >= 3;
    // With three or more arguments the first one is the start and the texts move up by one. With
    // two, argument 3 is absent and the comparison is by text.
    const int s1 = withStart ? 1 : 0, s2 = s1 + 1;
    if (withStart && c.isNull(0)) throw invalidUseOfNull();
    const std::int64_t start = withStart ? c.integer(0) : 1;
    // The start is checked before the texts, so an invalid one raises an error even when a text is
    // Null.
    if (start < 1) throw invalidArgument();
    if (c.anyNull({s1, s2})) return c.null();
    c.resultInt(find(c.text(s1), c.text(s2), start, c.binaryCompare(3)));
}

void fnInStrRev(const Call& c) {
    // InStrRev(string1, string2[, start[, compare]])
    const std::int64_t start = c.integerOr(2, -1);
    // -1 is the default for "from the end"; 0 and other negative starts are refused.
    if (start == 0 || start < -1) throw invalidArgument();
    if (c.anyNull({0, 1})) return c.null();
    c.resultInt(findLast(c.text(0), c.text(1), start, c.binaryCompare(3)));
}

void fnReplace(const Call& c) {
    // Replace(expression, find, replace[, start[, count[, compare]]]); the
    // result begins at start, as the language's Replace returns it.
    if (c.anyNull({0, 1, 2})) return c.null();
    const std::int64_t start = c.integerOr(3, 1);
    const std::int64_t count = c.integerOr(4, -1);
    if (start < 1 || count < -1) throw invalidArgument();
    const bool binary = c.binaryCompare(5);
    const std::string whole = c.text(0);
    // Everything before start is lost from the result: Replace("abcb", "b", "x", 3) works on "cb"
    // and returns "cx".
    const std::string s = whole.substr(byteOffset(whole, static_cast<std::size_t>(start - 1)));
    const std::string what = c.text(1), with = c.text(2);
    // An empty find text would match again and again at the same position without moving on, so
    // the loop below must not start with one.
    if (what.empty() || count == 0) return c.result(s);
    const std::string hay = binary ? s : folded(s);
    const std::string needle = binary ? what : folded(what);
    std::string out;
    std::size_t at = 0;
    std::int64_t done = 0;
    // Hits are searched in the folded text but copied from s, so untouched parts keep their case.
    // Replace("aBab", "b", "x", 1, 1) finds byte 1, writes "ax" and then appends "ab". A count of
    // -1 sets no limit.
    while (count < 0 || done < count) {
        const auto hit = hay.find(needle, at);
        if (hit == std::string::npos) break;
        // Folding keeps every character's length, so positions carry over.
        out.append(s, at, hit - at);
        out += with;
        at = hit + needle.size();
        ++done;
    }
    // Adds what follows the last hit, or the whole text when there was none.
    out.append(s, at, std::string::npos);
    c.result(out);
}

void fnLCase(const Call& c) {
    if (c.isNull(0)) return c.null();
    c.result(lowerText(c.text(0)));
}

void fnUCase(const Call& c) {
    if (c.isNull(0)) return c.null();
    c.result(upperText(c.text(0)));
}

// Only the space character is trimmed; tabs and line breaks stay.
template <bool Left, bool Right>
void fnTrim(const Call& c) {
    if (c.isNull(0)) return c.null();
    const std::string s = c.text(0);
    std::string_view v(s);
    if (Left) {
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    }
    if (Right) {
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    }
    c.result(v);
}

// Limits the count of characters, not bytes. With at most four UTF-8 bytes for a character the
// result stays within 256 MiB, which still fits the int length passed in Call::result().
constexpr std::size_t kLongestText = 64 * 1024 * 1024;

void fnSpace(const Call& c) {
    const std::size_t n = length(c, 0);
    if (n > kLongestText) throw standard(errc::OutOfMemory);
    c.result(std::string(n, ' '));
}

void fnString(const Call& c) {
    const std::size_t n = length(c, 0);
    if (n > kLongestText) throw standard(7);
    // Tested after the count, so a Null count is an error even when the character is Null too.
    if (c.isNull(1)) return c.null();
    std::string one;
    if (c.type(1) == SQLITE_TEXT) {
        const auto t = c.rawText(1);
        if (t.empty()) throw invalidArgument();
        std::size_t i = 0;
        // Called only to move i past the first character: String(3, "ab") gives "aaa".
        nextChar(t, i);
        one = std::string(t.substr(0, i));
    } else {
        // A number is a character code in the ANSI code page, of which only the low eight bits
        // count: 321 & 0xFF is 65, which gives "A".
        one = automation::ansiToUtf8(std::string(1, static_cast<char>(c.integer(1) & 0xFF)));
    }
    std::string out;
    out.reserve(one.size() * n);
    for (std::size_t k = 0; k < n; ++k) out += one;
    c.result(out);
}

void fnStrComp(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    const std::string a = c.text(0), b = c.text(1);
    int r = 0;
    if (c.binaryCompare(2)) {
        // Compares the UTF-8 bytes, whose order is that of the code points.
        r = a.compare(b);
    } else {
        r = c.state().collator->compare(a, b);
    }
    // Only the sign of the comparison is passed on, as -1, 0 or 1.
    c.resultInt(r < 0 ? -1 : (r > 0 ? 1 : 0));
}

void fnStrConv(const Call& c) {
    if (c.isNull(0)) return c.null();
    const auto how = c.integer(1);
    const std::string s = c.text(0);
    // The modes are single choices, not flags to be added up: a sum such as 65 is refused.
    switch (how) {
    case 1: return c.result(upperText(s));
    case 2: return c.result(lowerText(s));
    case 3: return c.result(properText(s));
    case 64:   // to Unicode and back: texts are Unicode already
    case 128: return c.result(s);
    default: throw invalidArgument();
    }
}

// Returns the first character as UTF-8, which may be several bytes long. Null and empty text are
// errors, so callers always have a character to work with.
std::string firstChar(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    const std::string s = c.text(0);
    if (s.empty()) throw invalidArgument();
    std::size_t i = 0;
    nextChar(s, i);
    return s.substr(0, i);
}

void fnAsc(const Call& c) {
    const std::string ansi = automation::utf8ToAnsi(firstChar(c));
    // 63 is "?", used when the conversion yields nothing. The unsigned cast keeps codes 128 to 255
    // from turning negative.
    c.resultInt(ansi.empty() ? 63 : static_cast<unsigned char>(ansi[0]));
}

void fnAscW(const Call& c) {
    const std::string one = firstChar(c);
    std::size_t i = 0;
    // No code page is involved, unlike in Asc: the result is the decoded character itself.
    c.resultInt(static_cast<std::int64_t>(nextChar(one, i)));
}

void fnChr(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    const auto n = c.integer(0);
    // The code has to fit one byte, since it is converted as a single ANSI character.
    if (n < 0 || n > 255) throw invalidArgument();
    c.result(automation::ansiToUtf8(std::string(1, static_cast<char>(n))));
}

void fnChrW(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    auto n = c.integer(0);
    if (n < -32768 || n > 65535) throw invalidArgument();
    // Codes above 32767 may arrive as negative 16-bit integers: -1 becomes 65535.
    if (n < 0) n += 65536;
    // These are halves of UTF-16 pairs, not characters, and have no valid UTF-8 form.
    if (n >= 0xD800 && n <= 0xDFFF) throw invalidArgument();
    std::string out;
    automation::appendUtf8(out, static_cast<char32_t>(n));
    c.result(out);
}

// ------------------------------------------------------------ conversions

// Val: the number at the start of the text, blanks ignored; 0 when there is none.
double leadingNumber(std::string_view t) {
    std::string s;
    // Blanks are dropped everywhere, also between digits, so "1 2 3" reads as 123.
    for (char ch : t) {
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') s += ch;
    }
    if (s.size() >= 2 && s[0] == '&') {
        const char kind = ascii::toUpper(s[1]);
        const int base = kind == 'H' ? 16 : (kind == 'O' ? 8 : 0);
        if (base) {
            long long v = 0;
            std::size_t i = 2;
            for (; i < s.size(); ++i) {
                const char d = ascii::toLower(s[i]);
                const int digit = d >= '0' && d <= '9' ? d - '0' : (d >= 'a' && d <= 'f' ? d - 'a' + 10 : 99);
                // Stops at the first character that is no digit in this base, so "&H1G" gives 1.
                // The size test stops the loop before v can overflow.
                if (digit >= base || v > 0xFFFFFFFFLL) break;
                v = v * base + digit;
            }
            // Up to four hexadecimal digits form a signed 16-bit number: "&HFFFF" ends with i = 6
            // and gives -1. With a leading zero, "&H0FFFF", i is 7 and the result is 65535.
            if (v <= 0xFFFF && i <= 6) return static_cast<std::int16_t>(v);
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        }
    }
    std::size_t i = 0;
    std::string number;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) number += s[i++];
    bool digits = false, point = false;
    // The decimal mark is the point in every locale, and a second one ends the number: "1.2.3"
    // gives 1.2.
    for (; i < s.size(); ++i) {
        if (ascii::isDigit(s[i])) {
            number += s[i];
            digits = true;
        } else if (s[i] == '.' && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point alone is no number and gives 0.
    if (!digits) return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) exponent += s[j++];
        bool any = false;
        while (j < s.size() && ascii::isDigit(s[j])) {
            exponent += s[j++];
            any = true;
        }
        // The exponent counts only with a digit in it, so "12e" is 12. The letter d is rewritten
        // as e, so "1d3" is 1000.
        if (any) number += exponent;
    }
    double v = 0.0;
    automation::parseNumber(number, v);
    return v;
}

void fnVal(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    if (c.type(0) == SQLITE_INTEGER || c.type(0) == SQLITE_FLOAT) return c.resultValue(0);
    c.resultNumber(leadingNumber(c.rawText(0)));
}

void fnStr(const Call& c) {
    if (c.isNull(0)) return c.null();
    const double v = c.number(0);
    const std::string s = automation::formatNumber(v);
    // A blank takes the place of the plus sign: 5 gives " 5" and -5 gives "-5".
    c.result(v >= 0 ? " " + s : s);
}

void fnCStr(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    c.result(c.text(0));
}

// One body serves CLng, CInt and CByte, with the range as template arguments. A half goes to the
// even neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
template <std::int64_t Low, std::int64_t High>
void fnCInteger(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    c.resultInt(c.integer(0, Low, High));
}

void fnCDbl(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    c.resultReal(c.number(0));
}

void fnCSng(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    const double v = c.number(0);
    // Has to come before the cast, because converting a double beyond the range of float is
    // undefined.
    if (std::fabs(v) > std::numeric_limits<float>::max()) throw overflow();
    // The way through float drops the extra digits: 0.1 comes back as about 0.10000000149.
    c.resultReal(static_cast<double>(static_cast<float>(v)));
}

// Round half to even at `places` decimals, on the number's decimal digits.
double roundTo(double v, int places) {
    if (!std::isfinite(v)) return v;
    const double scale = std::pow(10.0, places);
    const double scaled = v * scale;
    // From here on a double has practically no fraction left to round, so the value is returned
    // unchanged.
    if (std::fabs(scaled) >= 9.0e15) return v;
    // The scaled value read back from its 15 significant digits, so that 2.675
    // rounds as the 2.675 it was written as.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", scaled);
    double exact = 0.0;
    automation::parseNumber(buf, exact);
    const double floor = std::floor(exact);
    const double diff = exact - floor;
    double r = floor;
    // At exactly half the even neighbour wins. 2.675 with 2 places scales to 267.5; the floor 267
    // is odd, so it becomes 268 and the result is 2.68. 2.5 with 0 places stays at 2, and -2.5 has
    // the odd floor -3 and moves up to -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) r = floor + 1.0;
    return r / scale;
}

void fnCCur(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    const double v = c.number(0);
    // The largest 64-bit integer divided by 10000, the range of a currency value with four
    // decimals.
    if (std::fabs(v) > 922337203685477.5807) throw overflow();
    c.resultReal(roundTo(v, 4));
}

// Gives nothing when the text is neither word, so that the callers can go on to read it as a
// number.
std::optional<bool> truthText(std::string_view t) {
    std::string_view s = t;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (automation::ascii::equalsNoCase(s, "True")) return true;
    if (automation::ascii::equalsNoCase(s, "False")) return false;
    return std::nullopt;
}

void fnCBool(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    if (c.type(0) == SQLITE_TEXT) {
        if (auto b = truthText(c.rawText(0))) return c.resultBool(*b);
    }
    // Reached by numbers and by texts other than the two words: "0" gives False, while a text that
    // is no number raises a type mismatch.
    c.resultBool(c.number(0) != 0.0);
}

void fnCDate(const Call& c) {
    if (c.isNull(0)) throw invalidUseOfNull();
    c.resultReal(c.date(0));
}

void fnCVar(const Call& c) { c.resultValue(0); }

// ------------------------------------------------------------ numbers

template <double (*F)(double)>
void fnMath(const Call& c) {
    if (c.isNull(0)) return c.null();
    if (c.type(0) == SQLITE_INTEGER && (F == static_cast<double (*)(double)>(std::floor) ||
                                        F == static_cast<double (*)(double)>(std::trunc))) {
        // An integer has nothing to cut off, and a detour through double would lose digits beyond
        // 2^53.
        return c.resultValue(0);
    }
    // The two uses differ below zero: Int(-2.5) is -3, Fix(-2.5) is -2.
    c.resultNumber(F(c.number(0)));
}

void fnAbs(const Call& c) {
    if (c.isNull(0)) return c.null();
    if (c.type(0) == SQLITE_INTEGER) {
        const auto v = sqlite3_value_int64(c.value(0));
        // The smallest 64-bit integer has no positive counterpart; negating it would overflow, so
        // it goes on as a double.
        if (v != std::numeric_limits<std::int64_t>::min()) return c.resultInt(v < 0 ? -v : v);
    }
    const double v = std::fabs(c.number(0));
    c.resultReal(v);
}

void fnSgn(const Call& c) {
    if (c.isNull(0)) return c.null();
    const double v = c.number(0);
    c.resultInt(v > 0 ? 1 : (v < 0 ? -1 : 0));
}

void fnRound(const Call& c) {
    if (c.isNull(0)) return c.null();
    const auto places = c.integerOr(1, 0);
    // 10^22 is the largest power of ten that a double holds exactly, which keeps the scale in
    // roundTo() exact.
    if (places < 0 || places > 22) throw invalidArgument();
    const double r = roundTo(c.number(0), static_cast<int>(places));
    // Without decimals the result is an integer where it fits; with them it stays real, even when
    // it is a whole number.
    if (places == 0) return c.resultNumber(r);
    c.resultReal(r);
}

void fnSqr(const Call& c) {
    if (c.isNull(0)) return c.null();
    const double v = c.number(0);
    if (v < 0) throw invalidArgument();
    c.resultReal(std::sqrt(v));
}

void fnExp(const Call& c) {
    if (c.isNull(0)) return c.null();
    c.resultReal(std::exp(c.number(0)));
}

void fnLog(const Call& c) {
    if (c.isNull(0)) return c.null();
    const double v = c.number(0);
    // Zero is refused as well, since its logarithm would be minus infinity.
    if (v <= 0) throw invalidArgument();
    c.resultReal(std::log(v));
}

template <double (*F)(double)>
void fnTrig(const Call& c) {
    if (c.isNull(0)) return c.null();
    c.resultReal(F(c.number(0)));
}

// ------------------------------------------------------------ operators

struct CompiledPattern {
    // The source text of the pattern, kept to notice when a later row brings another one.
    std::string text;
    LikePattern pattern;
};

void deletePattern(void* p) { delete static_cast<CompiledPattern*>(p); }

void opLike(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    // The optional third argument turns the operator into Not Like. Null was answered above and is
    // never negated.
    const bool negate = c.has(2) && c.number(2) != 0.0;
    const std::string pattern = c.text(1);
    // The pattern is usually the same for every row: compile it once per statement.
    auto* compiled = static_cast<CompiledPattern*>(sqlite3_get_auxdata(c.ctx(), 1));
    if (!compiled || compiled->text != pattern) {
        auto fresh = std::make_unique<CompiledPattern>(
            CompiledPattern{pattern, LikePattern::compile(pattern, c.state().collator.get())});
        compiled = fresh.get();
        // release() hands ownership to SQLite, which frees the object through deletePattern(),
        // possibly before this call returns.
        sqlite3_set_auxdata(c.ctx(), 1, fresh.release(), deletePattern);
        // SQLite may drop the data at once; read it back before use.
        compiled = static_cast<CompiledPattern*>(sqlite3_get_auxdata(c.ctx(), 1));
        if (!compiled) {
            // SQLite kept nothing, so the pattern is compiled again for this one call.
            const LikePattern once = LikePattern::compile(pattern, c.state().collator.get());
            const bool m = c.type(0) == SQLITE_TEXT ? once.matches(c.rawText(0)) : once.matches(c.text(0));
            return c.resultBool(m != negate);
        }
    }
    const bool m = c.type(0) == SQLITE_TEXT ? compiled->pattern.matches(c.rawText(0)) : compiled->pattern.matches(c.text(0));
    c.resultBool(m != negate);
}

void opConcat(const Call& c) {
    bool all = true;
    std::string out;
    for (int i = 0; i < c.count(); ++i) {
        // Null joins as nothing: Null & "a" is "a". Only when all operands are Null is the result
        // Null.
        if (c.isNull(i)) continue;
        all = false;
        if (c.type(i) == SQLITE_TEXT) out += c.rawText(i);
        else out += c.text(i);
    }
    if (all) return c.null();
    c.result(out);
}

// Integer arithmetic when both are integers and nothing overflows.
template <class Op>
void arithmetic(const Call& c, Op op) {
    if (c.anyNull({0, 1})) return c.null();
    if (c.type(0) == SQLITE_INTEGER && c.type(1) == SQLITE_INTEGER) {
        std::int64_t r = 0;
        // On overflow op returns false and the calculation is repeated in double, so
        // 9223372036854775807 + 1 gives a real of about 9.22e18 and no error.
        if (op(sqlite3_value_int64(c.value(0)), sqlite3_value_int64(c.value(1)), r)) return c.resultInt(r);
    }
    double a = c.number(0), b = c.number(1);
    std::int64_t ignored = 0;
    (void)ignored;
    // A whole result becomes an integer again: 0.5 + 0.5 gives 1.
    c.resultNumber(op(a, b));
}

// The integer overload reports by its return value whether r is valid; the double overload returns
// the result itself. arithmetic() needs both from each operator.
struct AddOp {
    bool operator()(std::int64_t a, std::int64_t b, std::int64_t& r) const { return !__builtin_add_overflow(a, b, &r); }
    double operator()(double a, double b) const { return a + b; }
};
struct SubOp {
    bool operator()(std::int64_t a, std::int64_t b, std::int64_t& r) const { return !__builtin_sub_overflow(a, b, &r); }
    double operator()(double a, double b) const { return a - b; }
};
struct MulOp {
    bool operator()(std::int64_t a, std::int64_t b, std::int64_t& r) const { return !__builtin_mul_overflow(a, b, &r); }
    double operator()(double a, double b) const { return a * b; }
};

void opAdd(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    // Two texts join; a text with a number must read as a number.
    if (c.type(0) == SQLITE_TEXT && c.type(1) == SQLITE_TEXT) {
        // So "1" + "2" is "12", while "1" + 2 goes on to arithmetic() and gives 3.
        std::string out(c.rawText(0));
        out += c.rawText(1);
        return c.result(out);
    }
    arithmetic(c, AddOp{});
}

void opSubtract(const Call& c) { arithmetic(c, SubOp{}); }
void opMultiply(const Call& c) { arithmetic(c, MulOp{}); }

void opDivide(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    const double b = c.number(1);
    // The dividend is still read, for the sake of its error: "abc" / 0 raises a type mismatch and
    // does not give Null.
    if (b == 0.0) {
        // 0/0 and x/0 have no value; Null keeps the row out of a selection
        // instead of failing the whole query.
        c.number(0);
        return c.null();
    }
    // The division is done in double even for two integers: 7 / 2 is 3.5, while 6 / 2 becomes the
    // integer 3.
    c.resultNumber(c.number(0) / b);
}

// Rounds an operand to the 32-bit range but returns it in 64 bits, which leaves room for the
// results below.
std::int64_t roundedLong(const Call& c, int i) {
    return c.integer(i, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

void opIntegerDivide(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    const auto a = roundedLong(c, 0), b = roundedLong(c, 1);
    if (b == 0) return c.null();
    c.resultInt(a / b);
}

void opModulo(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    const auto a = roundedLong(c, 0), b = roundedLong(c, 1);
    if (b == 0) return c.null();
    // The remainder takes the sign of the dividend: -7 Mod 3 is -1.
    c.resultInt(a % b);
}

void opPower(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    const double a = c.number(0), b = c.number(1);
    // A negative base has no real result for a fractional exponent; pow() would return NaN.
    if (a < 0 && b != std::trunc(b)) throw invalidArgument();
    // Tested here because pow() would give an infinity, which would be reported as an overflow.
    if (a == 0 && b < 0) throw standard(errc::DivisionByZero);
    c.resultNumber(std::pow(a, b));
}

// The logical operators work bit by bit on 32-bit integers: on -1 and 0 they
// are the Boolean ones. With Null they follow three-valued logic.
std::int32_t bits(const Call& c, int i) { return static_cast<std::int32_t>(roundedLong(c, i)); }

void opNot(const Call& c) {
    if (c.isNull(0)) return c.null();
    // ~(-1) is 0 and ~0 is -1, but other numbers do not become False: Not 5 is -6.
    c.resultInt(~bits(c, 0));
}

void opAnd(const Call& c) {
    const bool na = c.isNull(0), nb = c.isNull(1);
    if (na && nb) return c.null();
    if (na || nb) {
        // With one side Null only a 0 on the other settles the answer, whatever the Null stands
        // for.
        if (bits(c, na ? 1 : 0) == 0) return c.resultInt(0);
        return c.null();
    }
    c.resultInt(bits(c, 0) & bits(c, 1));
}

void opOr(const Call& c) {
    const bool na = c.isNull(0), nb = c.isNull(1);
    if (na && nb) return c.null();
    if (na || nb) {
        // The mirror of opAnd: only -1, with all bits set, settles the answer beside a Null.
        if (bits(c, na ? 1 : 0) == -1) return c.resultInt(-1);
        return c.null();
    }
    c.resultInt(bits(c, 0) | bits(c, 1));
}

void opXor(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    c.resultInt(bits(c, 0) ^ bits(c, 1));
}

void opEqv(const Call& c) {
    if (c.anyNull({0, 1})) return c.null();
    // Sets the bits in which both sides agree: 5 Eqv 3 is ~(5 ^ 3) = ~6 = -7.
    c.resultInt(~(bits(c, 0) ^ bits(c, 1)));
}

void opImp(const Call& c) {
    const bool na = c.isNull(0), nb = c.isNull(1);
    if (na && nb) return c.null();
    // A true right side makes the implication true whatever the left side is.
    if (na) return bits(c, 1) == -1 ? c.resultInt(-1) : c.null();
    // A false left side makes it true whatever the right side is.
    if (nb) return bits(c, 0) == 0 ? c.resultInt(-1) : c.null();
    c.resultInt(~bits(c, 0) | bits(c, 1));
}

Error storeMismatch() { return Error(err::TypeMismatchInCriteria, "Data type mismatch in criteria expression."); }

// A value written into a column takes the column's type, as an edit of the
// field does; what cannot become one is refused.
void opStore(const Call& c) {
    if (c.isNull(0)) return c.null();
    const std::string code = c.text(1);
    // The letters come from storageCode() and have to stay in step with it. An empty code counts
    // as 'A', which stores the value unchanged.
    const char kind = code.empty() ? 'A' : code[0];
    const bool text = c.type(0) == SQLITE_TEXT;
    try {
        switch (kind) {
        case 'B':
            if (text) {
                const auto t = c.rawText(0);
                // The words are tried before the number, so "True" is stored as -1 and "0" falls
                // through to number().
                if (auto b = truthText(t)) return c.resultBool(*b);
                if (automation::ascii::equalsNoCase(t, "Yes") || automation::ascii::equalsNoCase(t, "On")) return c.resultBool(true);
                if (automation::ascii::equalsNoCase(t, "No") || automation::ascii::equalsNoCase(t, "Off")) return c.resultBool(false);
            }
            return c.resultBool(c.number(0) != 0.0);
        case 'Y': return c.resultInt(c.integer(0, 0, 255));
        case 'I': return c.resultInt(c.integer(0, -32768, 32767));
        case 'L': return c.resultInt(c.integer(0));
        case 'S': {
            const double v = c.number(0);
            if (std::fabs(v) > std::numeric_limits<float>::max()) throw overflow();
            return c.resultReal(static_cast<double>(static_cast<float>(v)));
        }
        case 'D': return c.resultReal(c.number(0));
        case 'C': return c.resultReal(roundTo(c.number(0), 4));
        // A number is a serial already and is kept as written, so that what
        // another writer stored is never refused on its way through.
        case 'T': return text ? c.resultReal(c.date(0)) : c.resultReal(c.number(0));
        case 'X':
            if (text) return c.resultValue(0);
            // A number stored as text is written in the user's format, as CStr does it.
            return c.result(c.text(0));
        default: return c.resultValue(0);
        }
    } catch (const Error&) {
        // Whatever the conversion failed on is reported as this one error: 300 into a Byte column
        // overflows inside but arrives as a type mismatch.
        throw storeMismatch();
    }
}

// ------------------------------------------------------------ aggregates

struct Kept {
    // A copy owned by this aggregate, because the argument itself is valid only during the step.
    // It is freed by keepStep() when replaced and by keepFinal() at the end.
    sqlite3_value* value;
    // Tells "no row yet" apart from a first row that holds Null, which First has to keep.
    bool seen;
};

template <bool Last>
void keepStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // SQLite returns the same block for each row of a group and zeroes it at first, so value
    // starts null and seen false.
    auto* k = static_cast<Kept*>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
    if (!k) return sqlite3_result_error_nomem(ctx);
    if (k->seen && !Last) return;
    if (k->value) sqlite3_value_free(k->value);
    k->value = sqlite3_value_dup(argv[0]);
    k->seen = true;
}

void keepFinal(sqlite3_context* ctx) {
    // A size of 0 asks for the block without creating one; it is null when the group had no rows,
    // and the result is then Null.
    auto* k = static_cast<Kept*>(sqlite3_aggregate_context(ctx, 0));
    if (!k || !k->value) return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, k->value);
    // sqlite3_result_value() has made its own copy by now. SQLite also calls the final function
    // when a query stops early, so the kept value is freed then too.
    sqlite3_value_free(k->value);
    k->value = nullptr;
}

// count, mean and m2, the sum of squared deviations, start at zero because SQLite zeroes the
// block.
struct Spread {
    double count, mean, m2;
    bool failed;
};

void spreadStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, sizeof(Spread)));
    if (!s) return sqlite3_result_error_nomem(ctx);
    // After a failed row the remaining rows are ignored, so the first error stays the one
    // reported.
    if (s->failed) return;
    try {
        const Call c(ctx, argc, argv);
        // Null rows are left out of the count as well as of the sum.
        if (c.isNull(0)) return;
        const double x = c.number(0);
        // Welford's running mean and sum of squares keep large values exact enough.
        s->count += 1;
        const double delta = x - s->mean;
        s->mean += delta / s->count;
        // Uses the distance from the old mean times that from the new one. For 2 and then 4, delta
        // is 2, the mean moves to 3 and m2 becomes 2 * 1 = 2, so Var gives 2 / 1 = 2 and VarP
        // gives 2 / 2 = 1.
        s->m2 += delta * (x - s->mean);
    } catch (const Error& e) {
        s->failed = true;
        raise(ctx, e.number(), e.description());
    }
}

template <bool Sample, bool Root>
void spreadFinal(sqlite3_context* ctx) {
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, 0));
    // Without rows no result is set, which SQLite treats as Null; after a failure the error is
    // already set and must not be overwritten.
    if (!s || s->failed) return;
    const double n = Sample ? s->count - 1 : s->count;
    // The sample forms need at least two values and the others one; with fewer the result is Null.
    if (n <= 0) return sqlite3_result_null(ctx);
    const double variance = s->m2 / n;
    sqlite3_result_double(ctx, Root ? std::sqrt(variance) : variance);
}

// ------------------------------------------------------------ the catalogue

using Scalar = void (*)(sqlite3_context*, int, sqlite3_value**);
using Final = void (*)(sqlite3_context*);

// Special and Native rows leave both callbacks null: they appear in the catalogue, but
// registerFunctions() skips them.
struct Entry {
    FunctionInfo info;
    Scalar scalar = nullptr;  // xFunc, or xStep of an aggregate
    // Set only for aggregates; registration uses it to tell them from scalar functions.
    Final final = nullptr;
    bool deterministic = true;
};

constexpr Type U = Type::Unknown, B = Type::Boolean, I = Type::Integer, D = Type::Double, T = Type::Date, X = Type::Text;

Entry scalar(std::string_view name, std::string_view sql, int minArgs, int maxArgs, Type result, Scalar f) {
    return Entry{FunctionInfo{name, sql, minArgs, maxArgs, result, FunctionKind::Scalar}, f};
}

const std::vector<Entry>& entries() {
    // Built once on first use and never changed afterwards. CDate and CVDate share one SQL name,
    // so the second registration replaces the first with the same function.
    static const std::vector<Entry> kEntries = [] {
        std::vector<Entry> e = {
            // Written out by the translator.
            {{"IIf", "", 3, 3, U, FunctionKind::Special}},
            {{"Nz", "", 1, 2, U, FunctionKind::Special}},
            {{"Switch", "", 2, -1, U, FunctionKind::Special}},
            {{"IsNull", "", 1, 1, B, FunctionKind::Special}},
            // SQLite's own aggregates, which already follow the Null rules.
            {{"Count", "count", 1, 1, I, FunctionKind::Native}},
            {{"Sum", "sum", 1, 1, U, FunctionKind::Native}},
            {{"Avg", "avg", 1, 1, D, FunctionKind::Native}},
            {{"Min", "min", 1, 1, U, FunctionKind::Native}},
            {{"Max", "max", 1, 1, U, FunctionKind::Native}},
            {{"First", "jet_first", 1, 1, U, FunctionKind::Aggregate}, keepStep<false>, keepFinal},
            {{"Last", "jet_last", 1, 1, U, FunctionKind::Aggregate}, keepStep<true>, keepFinal},
            {{"StDev", "jet_stdev", 1, 1, D, FunctionKind::Aggregate}, spreadStep, spreadFinal<true, true>},
            {{"StDevP", "jet_stdevp", 1, 1, D, FunctionKind::Aggregate}, spreadStep, spreadFinal<false, true>},
            {{"Var", "jet_var", 1, 1, D, FunctionKind::Aggregate}, spreadStep, spreadFinal<true, false>},
            {{"VarP", "jet_varp", 1, 1, D, FunctionKind::Aggregate}, spreadStep, spreadFinal<false, false>},

            scalar("IsNumeric", "jet_isnumeric", 1, 1, B, entry<fnIsNumeric>),
            scalar("IsDate", "jet_isdate", 1, 1, B, entry<fnIsDate>),
            scalar("Choose", "jet_choose", 2, -1, U, entry<fnChoose>),

            scalar("DateAdd", "jet_dateadd", 3, 3, T, entry<fnDateAdd>),
            scalar("DateDiff", "jet_datediff", 3, 5, I, entry<fnDateDiff>),
            scalar("DatePart", "jet_datepart", 2, 4, I, entry<fnDatePart>),
            scalar("DateSerial", "jet_dateserial", 3, 3, T, entry<fnDateSerial>),
            scalar("TimeSerial", "jet_timeserial", 3, 3, T, entry<fnTimeSerial>),
            scalar("DateValue", "jet_datevalue", 1, 1, T, entry<fnDateValue>),
            scalar("TimeValue", "jet_timevalue", 1, 1, T, entry<fnTimeValue>),
            scalar("Year", "jet_year", 1, 1, I, entry<fnPart<&automation::DateParts::year>>),
            scalar("Month", "jet_month", 1, 1, I, entry<fnPart<&automation::DateParts::month>>),
            scalar("Day", "jet_day", 1, 1, I, entry<fnPart<&automation::DateParts::day>>),
            scalar("Hour", "jet_hour", 1, 1, I, entry<fnPart<&automation::DateParts::hour>>),
            scalar("Minute", "jet_minute", 1, 1, I, entry<fnPart<&automation::DateParts::minute>>),
            scalar("Second", "jet_second", 1, 1, I, entry<fnPart<&automation::DateParts::second>>),
            scalar("Weekday", "jet_weekday", 1, 2, I, entry<fnWeekday>),
            scalar("WeekdayName", "jet_weekdayname", 1, 3, X, entry<fnWeekdayName>),
            scalar("MonthName", "jet_monthname", 1, 2, X, entry<fnMonthName>),
            scalar("Format", "jet_format", 1, 4, X, entry<fnFormat>),

            scalar("Left", "jet_left", 2, 2, X, entry<fnLeft>),
            scalar("Right", "jet_right", 2, 2, X, entry<fnRight>),
            scalar("Mid", "jet_mid", 2, 3, X, entry<fnMid>),
            scalar("Len", "jet_len", 1, 1, I, entry<fnLen>),
            scalar("InStr", "jet_instr", 2, 4, I, entry<fnInStr>),
            scalar("InStrRev", "jet_instrrev", 2, 4, I, entry<fnInStrRev>),
            scalar("Replace", "jet_replace", 3, 6, X, entry<fnReplace>),
            scalar("LCase", "jet_lcase", 1, 1, X, entry<fnLCase>),
            scalar("UCase", "jet_ucase", 1, 1, X, entry<fnUCase>),
            scalar("Trim", "jet_trim", 1, 1, X, entry<fnTrim<true, true>>),
            scalar("LTrim", "jet_ltrim", 1, 1, X, entry<fnTrim<true, false>>),
            scalar("RTrim", "jet_rtrim", 1, 1, X, entry<fnTrim<false, true>>),
            scalar("Space", "jet_space", 1, 1, X, entry<fnSpace>),
            scalar("String", "jet_string", 2, 2, X, entry<fnString>),
            scalar("StrComp", "jet_strcomp", 2, 3, I, entry<fnStrComp>),
            scalar("StrConv", "jet_strconv", 2, 3, X, entry<fnStrConv>),
            scalar("Asc", "jet_asc", 1, 1, I, entry<fnAsc>),
            scalar("AscW", "jet_ascw", 1, 1, I, entry<fnAscW>),
            scalar("Chr", "jet_chr", 1, 1, X, entry<fnChr>),
            scalar("ChrW", "jet_chrw", 1, 1, X, entry<fnChrW>),

            scalar("Val", "jet_val", 1, 1, D, entry<fnVal>),
            scalar("Str", "jet_str", 1, 1, X, entry<fnStr>),
            scalar("CStr", "jet_cstr", 1, 1, X, entry<fnCStr>),
            scalar("CLng", "jet_clng", 1, 1, I, entry<fnCInteger<-2147483648LL, 2147483647LL>>),
            scalar("CInt", "jet_cint", 1, 1, I, entry<fnCInteger<-32768, 32767>>),
            scalar("CByte", "jet_cbyte", 1, 1, I, entry<fnCInteger<0, 255>>),
            scalar("CDbl", "jet_cdbl", 1, 1, D, entry<fnCDbl>),
            scalar("CSng", "jet_csng", 1, 1, D, entry<fnCSng>),
            scalar("CCur", "jet_ccur", 1, 1, D, entry<fnCCur>),
            scalar("CBool", "jet_cbool", 1, 1, B, entry<fnCBool>),
            scalar("CDate", "jet_cdate", 1, 1, T, entry<fnCDate>),
            scalar("CVDate", "jet_cdate", 1, 1, T, entry<fnCDate>),
            scalar("CVar", "jet_cvar", 1, 1, U, entry<fnCVar>),

            scalar("Int", "jet_int", 1, 1, U, entry<fnMath<std::floor>>),
            scalar("Fix", "jet_fix", 1, 1, U, entry<fnMath<std::trunc>>),
            scalar("Abs", "jet_abs", 1, 1, U, entry<fnAbs>),
            scalar("Sgn", "jet_sgn", 1, 1, I, entry<fnSgn>),
            scalar("Round", "jet_round", 1, 2, D, entry<fnRound>),
            scalar("Sqr", "jet_sqr", 1, 1, D, entry<fnSqr>),
            scalar("Exp", "jet_exp", 1, 1, D, entry<fnExp>),
            scalar("Log", "jet_log", 1, 1, D, entry<fnLog>),
            scalar("Atn", "jet_atn", 1, 1, D, entry<fnTrig<std::atan>>),
            scalar("Sin", "jet_sin", 1, 1, D, entry<fnTrig<std::sin>>),
            scalar("Cos", "jet_cos", 1, 1, D, entry<fnTrig<std::cos>>),
            scalar("Tan", "jet_tan", 1, 1, D, entry<fnTrig<std::tan>>),
        };
        // The clock. Marked deterministic so that SQLite reads it once per run
        // of a statement, as the language takes "now" once per query; the
        // translator never puts them where a stored index would keep them.
        e.push_back(scalar("Date", "jet_date", 0, 0, T, entry<fnDate>));
        e.push_back(scalar("Time", "jet_time", 0, 0, T, entry<fnTime>));
        e.push_back(scalar("Now", "jet_now", 0, 0, T, entry<fnNow>));

        // Operators, not callable by name from a query.
        const auto hidden = [&](const char* sql, int minArgs, int maxArgs, Scalar f) {
            // The empty name keeps an operator out of functionCatalogue(), and so out of reach of
            // findFunction().
            e.push_back(Entry{FunctionInfo{"", sql, minArgs, maxArgs, U, FunctionKind::Scalar}, f});
        };
        hidden(op::Like, 2, 3, entry<opLike>);
        hidden(op::Concat, 1, -1, entry<opConcat>);
        hidden(op::Add, 2, 2, entry<opAdd>);
        hidden(op::Subtract, 2, 2, entry<opSubtract>);
        hidden(op::Multiply, 2, 2, entry<opMultiply>);
        hidden(op::Divide, 2, 2, entry<opDivide>);
        hidden(op::IntegerDivide, 2, 2, entry<opIntegerDivide>);
        hidden(op::Modulo, 2, 2, entry<opModulo>);
        hidden(op::Power, 2, 2, entry<opPower>);
        hidden(op::Not, 1, 1, entry<opNot>);
        hidden(op::And, 2, 2, entry<opAnd>);
        hidden(op::Or, 2, 2, entry<opOr>);
        hidden(op::Xor, 2, 2, entry<opXor>);
        hidden(op::Eqv, 2, 2, entry<opEqv>);
        hidden(op::Imp, 2, 2, entry<opImp>);
        hidden(op::Store, 2, 2, entry<opStore>);
        hidden(op::DateText, 1, 1, entry<fnDateText>);
        return e;
    }();
    return kEntries;
}

// Drops the reference of one registration; the State itself goes with the last one.
void releaseState(void* p) { delete static_cast<std::shared_ptr<const State>*>(p); }

}  // namespace

const std::vector<FunctionInfo>& functionCatalogue() {
    static const std::vector<FunctionInfo> kCatalogue = [] {
        std::vector<FunctionInfo> out;
        for (const auto& e : entries()) {
            if (!e.info.name.empty()) out.push_back(e.info);
        }
        return out;
    }();
    return kCatalogue;
}

// The pointer leads into the static catalogue and stays valid while the program runs; an unknown
// name gives null. Case does not matter.
const FunctionInfo* findFunction(std::string_view name) {
    // One trailing "$" is ignored, so "Left$" finds Left.
    if (!name.empty() && name.back() == '$') name.remove_suffix(1);
    for (const auto& f : functionCatalogue()) {
        if (automation::ascii::equalsNoCase(f.name, name)) return &f;
    }
    return nullptr;
}

// The result is meant as the second argument of the Store operator; a new letter needs its own
// case in opStore().
char storageCode(Storage storage) {
    switch (storage) {
    case Storage::Boolean: return 'B';
    case Storage::Byte: return 'Y';
    case Storage::Integer: return 'I';
    case Storage::Long: return 'L';
    case Storage::Single: return 'S';
    case Storage::Double: return 'D';
    case Storage::Currency: return 'C';
    case Storage::Date: return 'T';
    case Storage::Text: return 'X';
    case Storage::Any: break;
    }
    // No particular type: opStore() then passes the value through as it is.
    return 'A';
}

// The context must not be null. It is copied, so later changes to the caller's object do not reach
// the functions.
void registerFunctions(sqlite3* db, std::shared_ptr<const Context> context) {
    auto state = std::make_shared<State>();
    state->context = *context;
    state->collator = context->collator ? context->collator : std::make_shared<TextCollator>(context->formats.name);
    // The collation gets the same collator that StrComp and Like use, so sorting and comparing
    // follow one set of rules.
    registerCollation(db, state->collator);
    const std::shared_ptr<const State> shared = state;
    for (const auto& e : entries()) {
        if (!e.scalar) continue;
        const std::string name(e.info.sqlName);
        const int flags = SQLITE_UTF8 | (e.deterministic ? SQLITE_DETERMINISTIC : 0);
        // A fixed number of arguments is enforced by SQLite. With -1 it accepts any number, so the
        // limits in the entry have to be kept by whoever writes the SQL.
        const int arity = e.info.minArgs == e.info.maxArgs ? e.info.minArgs : -1;
        // Every registration holds a reference, released with the function
        // when the connection closes (SQLite releases it on failure too).
        auto* holder = new std::shared_ptr<const State>(shared);
        // SQLite wants either a scalar callback or a step and final pair, with the others null.
        // The callback in e.scalar therefore moves to the step position when e.final is set.
        sqlite3_create_function_v2(db, name.c_str(), arity, flags, holder, e.final ? nullptr : e.scalar,
                                   e.final ? e.scalar : nullptr, e.final, releaseState);
    }
}

// The reverse of raise(): "jet:5:a:b" gives number 5 and description "a:b". A message without the
// prefix or without a proper number gives nothing, so callers can tell SQLite's own errors apart.
std::optional<automation::Error> functionError(std::string_view message) {
    if (message.substr(0, kErrorPrefix.size()) != kErrorPrefix) return std::nullopt;
    message.remove_prefix(kErrorPrefix.size());
    const auto colon = message.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::int32_t number = 0;
    for (char ch : message.substr(0, colon)) {
        // A single character that is no digit means the message was not written by raise().
        if (ch < '0' || ch > '9') return std::nullopt;
        number = number * 10 + (ch - '0');
    }
    return engineError(number, std::string(message.substr(colon + 1)));
}

}  // namespace qor::database::engine::jet
