#pragma once
// The system's ANSI code page at the two interfaces that speak it (the registry
// and the message trap). Windows-1252: the code page of the installations the
// data files come from.
#include <string>
#include <string_view>

namespace qor::automation {

// Every byte becomes a character; the five bytes that 1252 leaves undefined map to
// the C1 controls of the same value, as the system's conversion does.
std::string ansiToUtf8(std::string_view ansi);
// Characters without a 1252 byte become '?', as the system's best-fit conversion does.
std::string utf8ToAnsi(std::string_view utf8);

}  // namespace qor::automation
