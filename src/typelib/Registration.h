#pragma once
// The records through which hosts find the library, written to HKEY_LOCAL_MACHINE:
//   Software\Classes\CLSID\{clsid}                 class name
//     InprocServer32                               library path, ThreadingModel "Apartment"
//     TypeLib, Version, ProgID                     the library id, "7.0", "QORCommonFixtures.<class>"
//     Control, MiscStatus\1, ToolboxBitmap32       controls only: flags in decimal, "<path>, <resource id>"
//   Software\Classes\QORCommonFixtures.<class>     class name, CLSID
//   Software\Classes\TypeLib\{libid}\7.0           help string, FLAGS, HELPDIR, 409\win32 = library path
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "typelib/Identifiers.h"

namespace qor::typelib {

// The classes a build of the library serves; null: all of them.
using ServedClasses = bool (*)(const ClassInfo&);

struct RegistryRecord {
    std::string keyPath;    // under HKEY_LOCAL_MACHINE, UTF-8
    std::string valueName;  // empty: the key's default value
    std::string data;       // REG_SZ, UTF-8
};

// Every value that registering the library at libraryPath writes.
std::vector<RegistryRecord> registrationRecords(const std::string& libraryPath, ServedClasses served = nullptr);
// The keys unregistering removes, deepest first; parents shared with other
// libraries stay (CLSID, and TypeLib\{libid} while another version is in it).
std::vector<std::string> registrationKeys(ServedClasses served = nullptr);

// S_OK, or SELFREG_E_CLASS / SELFREG_E_TYPELIB when a record could not be
// written, in which case what was written is taken out again. A path that the
// store's code page cannot hold is SELFREG_E_CLASS, and nothing is written.
std::int32_t registerServer(platform::Registry& registry, const std::string& libraryPath, ServedClasses served = nullptr);
// S_OK (also when nothing was registered), or SELFREG_E_CLASS / SELFREG_E_TYPELIB.
std::int32_t unregisterServer(platform::Registry& registry, ServedClasses served = nullptr);

}  // namespace qor::typelib
