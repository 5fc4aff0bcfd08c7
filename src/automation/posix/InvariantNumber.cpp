/*
 * Parses with strtod_l under its own "C" locale, made on the first call and kept, leaving the
 * process locale untouched.
 */
#include "automation/InvariantNumber_p.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace qor::automation::detail {

double strtodInvariant(const char* text, char** end) {
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return ::strtod_l(text, end, c);
}

}  // namespace qor::automation::detail
