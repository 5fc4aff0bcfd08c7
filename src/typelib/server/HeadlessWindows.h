#pragma once
// When the library runs where nobody can see a window (the offscreen or
// minimal platform, which it picks itself in a process without a display), a
// modal box or window would wait for an answer that never comes. These stand
// in for them and answer as a dismissed window does.
namespace qor::typelib {

// Puts them in place once, when the Qt platform shows nothing; true if it did.
bool useHeadlessWindowsIfInvisible();

}  // namespace qor::typelib
