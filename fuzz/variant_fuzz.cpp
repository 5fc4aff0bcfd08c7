// The Variant's text and date conversions, with texts and doubles from the
// input. Every conversion either gives a value or throws the Automation error
// it documents; the forms it writes read back as what they came from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "automation/Date.h"
#include "automation/Error.h"
#include "automation/Variant.h"

namespace {

using qor::automation::Date;
using qor::automation::Error;
using qor::automation::Variant;

// Runs a conversion; an Automation error is a fine outcome, anything else escapes and is a finding.
template <class F>
bool converts(F&& f) {
    try {
        f();
        return true;
    } catch (const Error& e) {
        QOR_FUZZ_CHECK(e.number() == 5 || e.number() == 6 || e.number() == 13 || e.number() == 94);
        return false;
    }
}

void everyConversion(const Variant& v) {
    converts([&] { v.toText(); });
    converts([&] { v.toDouble(); });
    converts([&] { v.toLong(); });
    converts([&] { v.toInteger(); });
    converts([&] { v.toBoolean(); });
    Date d;
    if (converts([&] { d = v.toDate(); })) {
        QOR_FUZZ_CHECK(d.inRange());
        // A date's text reads back as the same date, to the second.
        const Variant asDate(d);
        std::string text;
        QOR_FUZZ_CHECK(converts([&] { text = asDate.toText(); }));
        Date back;
        QOR_FUZZ_CHECK(converts([&] { back = Variant(text).toDate(); }));
        QOR_FUZZ_CHECK(d.secondsUntil(back) == 0);
    }
}

void serial(double s) {
    const Date d(s);
    std::string text;
    if (converts([&] { text = Variant(d).toText(); })) {
        QOR_FUZZ_CHECK(d.inRange());
    } else {
        QOR_FUZZ_CHECK(!d.inRange());
    }
    if (d.inRange()) {
        const auto p = d.parts();
        QOR_FUZZ_CHECK(p.year >= 100 && p.year <= 10000);
        converts([&] { d.addMonths(static_cast<int>(std::fmod(s, 1e6))); });
        converts([&] { d.addYears(static_cast<int>(std::fmod(s, 1e4))); });
        converts([&] { Date(0).secondsUntil(d); });
        converts([&] { d.datePart().parts(); });
    }
    // A number's text reads back as a number whose text is the same; near the
    // largest double, fifteen digits may round past it, and the text overflows.
    if (std::isfinite(s)) {
        const std::string n = qor::automation::formatNumber(s);
        double again = 0;
        QOR_FUZZ_CHECK(qor::automation::parseNumber(n, again));
        if (std::isfinite(again)) {
            QOR_FUZZ_CHECK(qor::automation::formatNumber(again) == n);
        } else {
            QOR_FUZZ_CHECK(std::fabs(s) > 1.7976931348623e308);
            double d = 0;
            QOR_FUZZ_CHECK(!converts([&] { d = Variant(n).toDouble(); }));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    everyConversion(Variant(text));
    if (size >= sizeof(double)) {
        double s = 0;
        std::memcpy(&s, data, sizeof s);
        serial(s);
        everyConversion(Variant(s));
        everyConversion(Variant(Date(s)));
    }
    double parsed = 0;
    if (qor::automation::parseNumber(text, parsed)) serial(parsed);
    return 0;
}
