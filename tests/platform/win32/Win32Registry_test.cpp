// The registry backend over the real Windows registry, read through the
// library's registry helpers with their value rules. The library's headers
// come before <windows.h>, which makes the registry's names macros.
#include "platform/win32/Win32Registry.h"
#include "system/qorRegistry.h"
#include "platform/Services.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace qor::test {
namespace {

using platform::win32::Win32Registry;

// A key of its own under the user's hive for each run, removed afterwards.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs at the same time out of each other's keys.
        path_ = "Software\\QORCommonFixtures tests\\" + std::to_string(::GetCurrentProcessId());
        services_ = std::make_unique<platform::ScopedServices>(platform::Services{.registry = &registry_});
    }
    // 0x80000001 is HKEY_CURRENT_USER. Only this hive is cleared here, so a test that writes to
    // another must delete its own key.
    void TearDown() override { registry_.deleteKey(0x80000001u, path_); }

    void set(const std::string& name, std::uint32_t type, std::vector<std::uint8_t> data) {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(registry_.setValue(0x80000001u, path_, name, type, data), 0) << name;
    }
    std::string read(const std::string& name) { return system::qorRegistry::getHKCUValue(name, path_); }

    Win32Registry registry_;
    std::string path_;
    // Declared last so that it is destroyed first, while the registry it points to still exists.
    std::unique_ptr<platform::ScopedServices> services_;
};

// One byte per character, with the closing zero that registry strings normally carry.
std::vector<std::uint8_t> text(const std::string& ansi, bool terminated = true) {
    std::vector<std::uint8_t> out(ansi.begin(), ansi.end());
    if (terminated) out.push_back(0);
    return out;
}

TEST_F(RegistryFixture, ValuesReadAsTextByTheirType) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        const char* expected;
    };
    // Binary {1, 2} is 1 + 2 * 256 = 513, and a dword of all ones is read as signed, hence -1. In
    // code page 1252 EB is an e with diaeresis and 80 the euro sign; they come back as the UTF-8
    // bytes C3 AB and E2 82 AC.
    const Case cases[] = {
        {"sz", 1, text("Yes"), "Yes"},
        {"empty sz", 1, {}, ""},
        {"expand sz stays unexpanded", 2, text("%PATH%\\x"), "%PATH%\\x"},
        {"dword", 4, {5, 0, 0, 0}, "5"},
        {"dword all ones", 4, {0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
        {"binary, least significant byte first", 3, {1, 2}, "513"},
        {"multi sz is not read", 7, {'a', 0, 'b', 0, 0}, ""},
        {"code page 1252", 1, text("Zo\xEB \x80"), "Zo\xC3\xAB \xE2\x82\xAC"},
    };
    for (const auto& c : cases) set(c.name, c.type, c.data);
    for (const auto& c : cases) EXPECT_EQ(read(c.name), c.expected) << c.name;
    // A missing value and a missing key both read as empty text, just like a value that is empty.
    EXPECT_EQ(read("no such value"), "");
    EXPECT_EQ(system::qorRegistry::getHKCUValue("sz", path_ + "\\no such key"), "");
}

TEST_F(RegistryFixture, MachineValuesReadWithReadRightsOnly) {
    // The installation's team override lives in the machine's hive.
    const std::string key = "Software\\QORCommonFixtures tests\\" + std::to_string(::GetCurrentProcessId());
    // 0x80000002 is HKEY_LOCAL_MACHINE; writing there takes more rights than reading, so the run
    // needs an account that has them.
    ASSERT_EQ(registry_.setValue(0x80000002u, key, "RealTeamName", 1, text("Zo\xEB")), 0);
    EXPECT_EQ(system::qorRegistry::getHKLMValue("RealTeamName", key), "Zo\xC3\xAB");
    EXPECT_EQ(registry_.deleteKey(0x80000002u, key), 0);
    EXPECT_EQ(system::qorRegistry::getHKLMValue("RealTeamName", key), "");
}

TEST_F(RegistryFixture, DeletingAKeyTakesItsSubkeysAndValues) {
    set("a", 1, text("1"));
    // Neither sub nor deeper exists yet, so setValue has to create the whole path.
    ASSERT_EQ(registry_.setValue(0x80000001u, path_ + "\\sub\\deeper", "b", 1, text("2")), 0);
    EXPECT_EQ(registry_.deleteKey(0x80000001u, path_), 0);
    platform::Registry::Key k = 0;
    EXPECT_EQ(registry_.openKey(0x80000001u, path_, KEY_READ, k), 2);  // ERROR_FILE_NOT_FOUND
    // Deleting a key that is already gone reports not found instead of success.
    EXPECT_EQ(registry_.deleteKey(0x80000001u, path_), 2);
    EXPECT_NE(registry_.deleteKey(0x80000001u, ""), 0) << "an empty path must never empty the whole hive";
    // Not the handle of any hive or open key, so opening below it must fail.
    EXPECT_NE(registry_.openKey(0x12345678u, "Software", KEY_READ, k), 0);
}

}  // namespace
}  // namespace qor::test
