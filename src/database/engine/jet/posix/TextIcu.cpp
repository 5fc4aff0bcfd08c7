// The text backend on ICU, which Qt already loads.
#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include "database/engine/jet/TextBackend_p.h"

namespace qor::database::engine::jet::backend {

// The caller owns the collator and hands it back to closeCollator. Null means that ICU could not
// open one; a locale it merely does not know falls back to its root order with a warning, which is
// not a failure.
void* openCollator(const std::string& localeName) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(localeName.c_str(), &status);
    if (U_FAILURE(status)) {
        if (collator) ucol_close(collator);
        return nullptr;
    }
    // Secondary: accents count, letter case does not.
    ucol_setStrength(collator, UCOL_SECONDARY);
    return collator;
}

void closeCollator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

// Compares the UTF-8 bytes directly, without a UTF-16 copy. Check ok before the result: after a
// failure a 0 does not mean that the texts are equal.
int compare(void* collator, std::string_view a, std::string_view b, bool& ok) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator*>(collator), a.data(), static_cast<int32_t>(a.size()),
                                                b.data(), static_cast<int32_t>(b.size()), &status);
    ok = !U_FAILURE(status);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// These mappings turn one code point into exactly one, so the German sharp s stays as it is in
// upper case.
char32_t foldCase(char32_t c) { return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)); }
char32_t upper(char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); }
char32_t lower(char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); }
// Title case differs from upper case for a few letters, such as the digraph U+01C6, which becomes
// U+01C5 here and U+01C4 in upper.
char32_t title(char32_t c) { return static_cast<char32_t>(u_totitle(static_cast<UChar32>(c))); }
bool isAlphanumeric(char32_t c) { return u_isalnum(static_cast<UChar32>(c)); }

}  // namespace qor::database::engine::jet::backend
