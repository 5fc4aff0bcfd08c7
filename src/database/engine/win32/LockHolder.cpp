// Who holds a file's write lock, for the text of error 3260, on Windows. The
// system does not say which process holds a byte-range lock, so the user is
// not named; the machine is this one, whose locks SQLite takes.
#include <windows.h>

#include <string>

#include "automation/win32/WideText.h"
#include "database/engine/Engine.h"
#include "database/engine/EngineError.h"
#include "database/engine/Sqlite_p.h"

namespace qor::database::engine::detail {

automation::Error lockedError(const std::string&) {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    const std::string machine = ::GetComputerNameW(name, &size) ? automation::win32::narrow(name) : std::string();
    return engineError(err::Locked, "Couldn't update; currently locked by user 'unknown' on machine '" + machine + "'.");
}

}  // namespace qor::database::engine::detail
