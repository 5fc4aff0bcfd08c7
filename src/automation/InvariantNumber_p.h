#pragma once
// Reading a number in the invariant form, whatever the process locale: a
// widget application takes LC_NUMERIC from the environment, and a host on
// Windows sets its own, where the decimal mark may be ','. One backend per
// platform (posix/, win32/).

namespace qor::automation::detail {

// strtod in the "C" locale.
double strtodInvariant(const char* text, char** end);

}  // namespace qor::automation::detail
