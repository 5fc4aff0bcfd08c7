/*
 * Asks Windows for the path's attributes; folders have them too, and a failed query reads as
 * absent.
 */
#include "system/qorFile.h"

#include <windows.h>

#include "automation/win32/WideText.h"

namespace qor::system::qorFile {

bool fileExists(const std::string& path) {
    return !path.empty() && ::GetFileAttributesW(automation::win32::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace qor::system::qorFile
