#pragma once
// Tells the running fixture lists that their data changed: "UPDATED" to the
// message trap, as another program of the product does.
#include <iosfwd>

namespace qor::dbtool {

// Sends "UPDATED" to the fixture list's trap window and waits until its
// handlers have taken it. None running is said on standard error; it is not a
// failure of the command, whose data are stored already.
void notifyUpdated(std::ostream& out);

}  // namespace qor::dbtool
