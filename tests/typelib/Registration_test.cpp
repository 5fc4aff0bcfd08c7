// Registration writes what hosts look up and unregistration takes out exactly
// that, in a registry that also holds other software's records.
#include <gtest/gtest.h>

#include "automation/CodePage.h"
#include "platform/fake/MemoryRegistry.h"
#include "platform/registry/RegHive.h"
#include "typelib/Identifiers.h"
#include "typelib/Registration.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

namespace reg = platform::reg;
constexpr std::uint32_t HKLM = reg::HKEY_LOCAL_MACHINE;
constexpr const char* kPath = "/opt/qor/lib/libQORCommonFixtures.so.1";

// A machine hive that already holds another class, another version of the
// type library and an unrelated value, all of which must survive.
constexpr const char* kOthers =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32]\n"
    "@=\"/usr/lib/other.so\"\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\TypeLib\\{C6D33E67-A3F2-431F-9E52-6AEA0A61A935}\\6.0]\n"
    "@=\"QORCommonFixtures\"\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Velmora Rovezu]\n"
    "\"RealTeamID\"=\"7\"\n";

std::optional<std::string> read(platform::Registry& r, const std::string& path, const std::string& name = "") {
    platform::Registry::Key key = 0;
    if (r.openKey(HKLM, automation::utf8ToAnsi(path), reg::KEY_READ, key) != reg::ERROR_SUCCESS) return std::nullopt;
    std::uint32_t type = 0, size = 0;
    std::optional<std::string> out;
    if (r.queryValue(key, name, &type, nullptr, &size) == reg::ERROR_SUCCESS && type == reg::REG_SZ) {
        std::vector<std::uint8_t> data(size);
        r.queryValue(key, name, &type, data.data(), &size);
        out = automation::ansiToUtf8(std::string(data.begin(), data.end()).c_str());
    }
    r.closeKey(key);
    return out;
}

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { registry.loadText(HKLM, kOthers); }
    platform::fake::MemoryRegistry registry;
};

TEST_F(RegistrationTest, WritesTheRecordsHostsLookUp) {
    ASSERT_EQ(registerServer(registry, kPath), QOR_S_OK);
    const std::string mainKey = "Software\\Classes\\CLSID\\{4403B1D5-2E69-4E8A-9002-DC1B2A30B472}";
    const std::string clockKey = "Software\\Classes\\CLSID\\{DB4C59F0-0B2F-4BD7-AD84-EF6A90FB26A2}";
    const std::string dbKey = "Software\\Classes\\CLSID\\{C8158FEB-C2DF-461A-8AFA-3BC9B4CCCF4F}";
    const std::string typeLib = "Software\\Classes\\TypeLib\\{C6D33E67-A3F2-431F-9E52-6AEA0A61A935}\\7.0";
    const struct {
        std::string path, name, value;
    } expected[] = {
        {mainKey, "", "main"},
        {mainKey + "\\InprocServer32", "", kPath},
        {mainKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {mainKey + "\\TypeLib", "", "{C6D33E67-A3F2-431F-9E52-6AEA0A61A935}"},
        {mainKey + "\\Version", "", "7.0"},
        {mainKey + "\\ProgID", "", "QORCommonFixtures.main"},
        {mainKey + "\\Control", "", ""},
        {mainKey + "\\MiscStatus\\1", "", "132497"},
        {mainKey + "\\ToolboxBitmap32", "", std::string(kPath) + ", 30001"},
        {clockKey + "\\MiscStatus\\1", "", "131473"},
        {clockKey + "\\ToolboxBitmap32", "", std::string(kPath) + ", 30000"},
        {"Software\\Classes\\CLSID\\{33E1B666-798D-4084-BFDA-F3372CBC8734}\\ToolboxBitmap32", "",
         std::string(kPath) + ", 30002"},
        {dbKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {dbKey + "\\ProgID", "", "QORCommonFixtures.QORDatabase"},
        {"Software\\Classes\\QORCommonFixtures.clock\\CLSID", "", "{DB4C59F0-0B2F-4BD7-AD84-EF6A90FB26A2}"},
        {typeLib, "", "QORCommonFixtures"},
        {typeLib + "\\409\\win32", "", kPath},  // filed under its locale, 1033
    };
    for (const auto& e : expected) {
        EXPECT_EQ(read(registry, e.path, e.name), e.value) << e.path << " " << e.name;
    }
    // QORDatabase is an object, not a control.
    EXPECT_EQ(read(registry, dbKey + "\\Control"), std::nullopt);
    EXPECT_EQ(read(registry, dbKey + "\\MiscStatus\\1"), std::nullopt);
    // Not filed as language-neutral.
    EXPECT_EQ(read(registry, typeLib + "\\0\\win32"), std::nullopt);
}

TEST_F(RegistrationTest, UnregisteringLeavesExactlyWhatWasThere) {
    const std::string before = registry.text(HKLM);
    ASSERT_EQ(registerServer(registry, kPath), QOR_S_OK);
    ASSERT_EQ(registerServer(registry, kPath), QOR_S_OK);  // a second run changes nothing more
    ASSERT_NE(registry.text(HKLM), before);
    ASSERT_EQ(unregisterServer(registry), QOR_S_OK);
    EXPECT_EQ(registry.text(HKLM), before);
    // Unregistering what is not registered is no failure.
    EXPECT_EQ(unregisterServer(registry), QOR_S_OK);
    EXPECT_EQ(registry.text(HKLM), before);
}

TEST_F(RegistrationTest, AFailedWriteTakesOutWhatWasWritten) {
    const std::string before = registry.text(HKLM);
    // Classes can be written, the type library cannot.
    registry.setReadOnly(HKLM, "Software\\Classes\\TypeLib");
    EXPECT_EQ(registerServer(registry, kPath), QOR_SELFREG_E_TYPELIB);
    EXPECT_EQ(registry.text(HKLM), before);

    registry.setReadOnly(HKLM, "Software\\Classes\\TypeLib", false);
    registry.setReadOnly(HKLM, "Software\\Classes\\CLSID");
    EXPECT_EQ(registerServer(registry, kPath), QOR_SELFREG_E_CLASS);
    EXPECT_EQ(registry.text(HKLM), before);
}

TEST_F(RegistrationTest, AccentedLettersInThePathRoundTrip) {
    // A folder name with a letter of the code page survives the round trip.
    const std::string path = "/opt/Sélection/libQORCommonFixtures.so.1";
    ASSERT_EQ(registerServer(registry, path), QOR_S_OK);
    EXPECT_EQ(read(registry, "Software\\Classes\\TypeLib\\{C6D33E67-A3F2-431F-9E52-6AEA0A61A935}\\7.0\\409\\win32"), path);
}

TEST_F(RegistrationTest, APathTheCodePageCannotHoldIsRefusedUnwritten) {
    // Once written as "/opt/????/..." it would name a file that does not exist.
    const std::string before = registry.text(HKLM);
    EXPECT_EQ(registerServer(registry, "/opt/\xD0\x9C\xD0\xB0\xD1\x82\xD1\x87/libQORCommonFixtures.so.1"),
              QOR_SELFREG_E_CLASS);
    EXPECT_EQ(registerServer(registry, ""), QOR_SELFREG_E_CLASS);
    EXPECT_EQ(registry.text(HKLM), before);
}

// Registered on a machine where nothing of the library was, unregistering
// leaves nothing behind, the type library's own key included.
TEST(RegistrationOnAFreshMachine, UnregisteringLeavesNoKeyBehind) {
    platform::fake::MemoryRegistry registry;
    // The class store's own keys, which every machine has.
    registry.loadText(HKLM, "Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID]\n\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Classes\\TypeLib]\n");
    const std::string empty = registry.text(HKLM);
    ASSERT_EQ(registerServer(registry, kPath), QOR_S_OK);
    ASSERT_NE(registry.text(HKLM), empty);
    ASSERT_EQ(unregisterServer(registry), QOR_S_OK);
    EXPECT_EQ(registry.text(HKLM), empty);
}

// A build that serves only some classes (the Windows one serves QORDatabase)
// registers those and the type library, and unregistering takes out exactly that.
TEST_F(RegistrationTest, ABuildRegistersOnlyTheClassesItServes) {
    const std::string before = registry.text(HKLM);
    const ServedClasses onlyCreatable = [](const ClassInfo& c) { return c.kind == ClassKind::Creatable; };
    const std::string windowsPath = "/opt/qor/windows/QORCommonFixtures.dll";
    ASSERT_EQ(registerServer(registry, windowsPath, onlyCreatable), QOR_S_OK);
    const std::string typeLib = "Software\\Classes\\TypeLib\\{C6D33E67-A3F2-431F-9E52-6AEA0A61A935}\\7.0";
    EXPECT_EQ(read(registry, "Software\\Classes\\QORCommonFixtures.QORDatabase\\CLSID"),
              "{C8158FEB-C2DF-461A-8AFA-3BC9B4CCCF4F}");
    EXPECT_EQ(read(registry, "Software\\Classes\\CLSID\\{C8158FEB-C2DF-461A-8AFA-3BC9B4CCCF4F}\\InprocServer32"),
              windowsPath);
    EXPECT_EQ(read(registry, typeLib + "\\HELPDIR"), "/opt/qor/windows/");
    EXPECT_EQ(read(registry, typeLib + "\\409\\win32"), windowsPath);
    for (const char* control : {"main", "clock", "selector"}) {
        EXPECT_EQ(read(registry, std::string("Software\\Classes\\QORCommonFixtures.") + control), std::nullopt) << control;
    }
    EXPECT_EQ(registrationRecords(windowsPath, onlyCreatable).size() + 3 * 12, registrationRecords(windowsPath).size());
    ASSERT_EQ(unregisterServer(registry, onlyCreatable), QOR_S_OK);
    EXPECT_EQ(registry.text(HKLM), before);
}

}  // namespace
}  // namespace qor::typelib
