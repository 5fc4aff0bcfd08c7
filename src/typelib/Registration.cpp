#include "typelib/Registration.h"

#include <cstdio>

#include "automation/CodePage.h"
#include "system/AppPaths.h"
#include "typelib/Identifiers.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

namespace reg = platform::reg;

std::string clsidKey(const ClassInfo& c) { return "Software\\Classes\\CLSID\\" + c.clsid.text(); }
std::string progIdKey(const ClassInfo& c) { return "Software\\Classes\\" + c.progId(); }
std::string typeLibKey() {
    return "Software\\Classes\\TypeLib\\" + library().libid.text() + "\\" + library().versionText();
}

bool isTypeLibRecord(const std::string& keyPath) { return keyPath.rfind(typeLibKey(), 0) == 0; }

// The type library is filed under its locale in hexadecimal ("409" for 1033),
// the key hosts look up first when they ask for it by that locale; "0" would
// file it as language-neutral, which it is not.
std::string localeKey() {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(library().lcid));
    return hex;
}

}  // namespace

std::vector<RegistryRecord> registrationRecords(const std::string& libraryPath, ServedClasses served) {
    const LibraryInfo& lib = library();
    std::vector<RegistryRecord> out;
    for (const ClassInfo& c : classes()) {
        if (served && !served(c)) continue;
        const std::string key = clsidKey(c);
        out.push_back({key, "", c.name});
        out.push_back({key + "\\InprocServer32", "", libraryPath});
        out.push_back({key + "\\InprocServer32", "ThreadingModel", "Apartment"});
        out.push_back({key + "\\TypeLib", "", lib.libid.text()});
        out.push_back({key + "\\Version", "", lib.versionText()});
        out.push_back({key + "\\ProgID", "", c.progId()});
        if (c.kind == ClassKind::Control) {
            out.push_back({key + "\\Control", "", ""});
            out.push_back({key + "\\MiscStatus", "", "0"});
            out.push_back({key + "\\MiscStatus\\1", "", std::to_string(c.miscStatus)});
            out.push_back({key + "\\ToolboxBitmap32", "", libraryPath + ", " + std::to_string(c.toolboxBitmap)});
        }
        out.push_back({progIdKey(c), "", c.name});
        out.push_back({progIdKey(c) + "\\CLSID", "", c.clsid.text()});
    }
    out.push_back({typeLibKey(), "", lib.helpString});
    out.push_back({typeLibKey() + "\\FLAGS", "", "0"});
    out.push_back({typeLibKey() + "\\HELPDIR", "", system::folderOf(libraryPath)});
    out.push_back({typeLibKey() + "\\" + localeKey() + "\\win32", "", libraryPath});
    return out;
}

std::vector<std::string> registrationKeys(ServedClasses served) {
    std::vector<std::string> out;
    for (const ClassInfo& c : classes()) {
        if (served && !served(c)) continue;
        out.push_back(clsidKey(c));
        out.push_back(progIdKey(c));
    }
    out.push_back(typeLibKey());
    return out;
}

std::int32_t registerServer(platform::Registry& registry, const std::string& libraryPath, ServedClasses served) {
    // The store holds texts in the ANSI code page; a path it cannot hold would
    // come back with '?' in it and send hosts to a file that is not there.
    if (libraryPath.empty() || automation::ansiToUtf8(automation::utf8ToAnsi(libraryPath)) != libraryPath) {
        return QOR_SELFREG_E_CLASS;
    }
    for (const RegistryRecord& r : registrationRecords(libraryPath, served)) {
        // The store speaks the ANSI code page, as the system's registry does.
        std::string data = automation::utf8ToAnsi(r.data);
        std::vector<std::uint8_t> bytes(data.begin(), data.end());
        bytes.push_back(0);
        const std::int32_t rc = registry.setValue(reg::HKEY_LOCAL_MACHINE, automation::utf8ToAnsi(r.keyPath),
                                                  automation::utf8ToAnsi(r.valueName), reg::REG_SZ, bytes);
        if (rc != reg::ERROR_SUCCESS) {
            // Half a registration would send hosts to a class they cannot create.
            unregisterServer(registry, served);
            return isTypeLibRecord(r.keyPath) ? QOR_SELFREG_E_TYPELIB : QOR_SELFREG_E_CLASS;
        }
    }
    return QOR_S_OK;
}

std::int32_t unregisterServer(platform::Registry& registry, ServedClasses served) {
    std::int32_t result = QOR_S_OK;
    for (const std::string& key : registrationKeys(served)) {
        const std::int32_t rc = registry.deleteKey(reg::HKEY_LOCAL_MACHINE, automation::utf8ToAnsi(key));
        if (rc != reg::ERROR_SUCCESS && rc != reg::ERROR_FILE_NOT_FOUND && result == QOR_S_OK) {
            result = isTypeLibRecord(key) ? QOR_SELFREG_E_TYPELIB : QOR_SELFREG_E_CLASS;
        }
    }
    // The type library's own key holds one key per version; registering made it
    // for this version, and it goes with the last version registered.
    registry.deleteKeyIfEmpty(reg::HKEY_LOCAL_MACHINE, "Software\\Classes\\TypeLib\\" + library().libid.text());
    return result;
}

}  // namespace qor::typelib
