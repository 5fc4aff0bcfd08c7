#pragma once
#include <string>

namespace qor::automation {

// Appends c as UTF-8. The caller gives a character of Unicode's range; the
// library's decoders never produce one beyond it.
void appendUtf8(std::string& out, char32_t c);

}  // namespace qor::automation
