/*
 * Parses with _strtod_l under a "C" numeric locale, made once on the first call and kept.
 */
#include "automation/InvariantNumber_p.h"

#include <clocale>
#include <cstdlib>

namespace qor::automation::detail {

double strtodInvariant(const char* text, char** end) {
    static const _locale_t c = ::_create_locale(LC_NUMERIC, "C");
    return ::_strtod_l(text, end, c);
}

}  // namespace qor::automation::detail
