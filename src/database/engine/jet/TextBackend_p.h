#pragma once
// Private to the query language: what the platform's text library does for
// Text.h, one backend per platform (posix/ on ICU, win32/ on the Windows
// national language support): a collator for a locale that compares without
// regard to letter case but with regard to accents, and the case of one
// character.
#include <string>
#include <string_view>

namespace qor::database::engine::jet::backend {

// A collator for the locale's order ("en_US", "de_DE"); a locale the platform
// does not know gets its root (invariant) order. Nothing when none can be made.
void* openCollator(const std::string& localeName);
void closeCollator(void* collator);
// <0, 0 or >0; false in ok when the platform could not compare.
int compare(void* collator, std::string_view a, std::string_view b, bool& ok);

char32_t foldCase(char32_t c);
char32_t upper(char32_t c);
char32_t lower(char32_t c);
char32_t title(char32_t c);
bool isAlphanumeric(char32_t c);

}  // namespace qor::database::engine::jet::backend
