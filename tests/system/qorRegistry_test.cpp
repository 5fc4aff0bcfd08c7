/*
 * Checks how registry values are read and turned into text, and what a caller's variable holds
 * after a read that fails. Most tests install an in-memory registry through ScopedServices, fill
 * it directly and read it back through the helpers; one reads a hive file from disk instead. The
 * getHKCUValue and getHKLMValue calls answer with a text in any case, while queryRegValue works on
 * an open key and returns the status code.
 */
#include "system/qorRegistry.h"

#include <QDir>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/Services.h"
#include "platform/fake/MemoryRegistry.h"
#include "platform/registry/FileRegistry.h"
#include "support/TempDir.h"

namespace reg = qor::platform::reg;
namespace qorRegistry = qor::system::qorRegistry;
using qor::platform::ScopedServices;
using qor::platform::Services;
using qor::platform::fake::MemoryRegistry;

namespace {

const std::string kKey = "Software\\Velmora Rovezu";

class qorRegistryTest : public ::testing::Test {
protected:
    qorRegistryTest() {
        Services s;
        // The services keep a pointer to the fixture's registry, so a test may go on filling it
        // after this.
        s.registry = &registry;
        scope = std::make_unique<ScopedServices>(s);
    }
    // Declared before scope on purpose: members are destroyed in reverse order, so the services
    // are taken down while the registry they point to still exists.
    MemoryRegistry registry;
    std::unique_ptr<ScopedServices> scope;
};

// Fails every read that carries a buffer, after answering the size query.
class FailingReads : public MemoryRegistry {
public:
    std::int32_t queryValue(Key key, const std::string& name, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* size) override {
        // A size query passes no buffer and falls through to the real answer, so the reader gets
        // as far as its second call before it fails.
        if (data) return 1359;  // ERROR_INTERNAL_ERROR
        return MemoryRegistry::queryValue(key, name, type, data, size);
    }
};

}  // namespace

TEST_F(qorRegistryTest, ValuesReadAsTextByType) {
    // Integers are read from the first four bytes, lowest byte first, with a sign: {1, 2} is 1 + 2
    // * 256 = 513, and four bytes 0xff are -1. Texts end at the first zero byte or at the end of
    // the data, and the single byte 0xe9 comes out as the two UTF-8 bytes of the same letter.
    // Types with no text form give an empty text.
    struct Case {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        const char* text;
    } cases[] = {
        {"Dword", reg::REG_DWORD, {5, 0, 0, 0}, "5"},
        {"AllOnes", reg::REG_DWORD, {0xff, 0xff, 0xff, 0xff}, "-1"},
        {"Binary", reg::REG_BINARY, {1, 2}, "513"},
        {"NoBytes", reg::REG_BINARY, {}, "0"},
        // Longer than the integer: its first four bytes.
        {"LongBinary", reg::REG_BINARY, {1, 0, 0, 0, 9, 9, 9, 9}, "1"},
        {"LongDword", reg::REG_DWORD, {0xfe, 0xff, 0xff, 0xff, 1}, "-2"},
        {"Testing", reg::REG_SZ, {'Y', 'e', 's', 0}, "Yes"},
        {"ZeroBytes", reg::REG_SZ, {}, ""},
        {"JustTheZero", reg::REG_SZ, {0}, ""},
        {"Unterminated", reg::REG_SZ, {'a', 'b', 'c'}, "abc"},
        {"EmbeddedZero", reg::REG_SZ, {'a', 0, 'b', 0}, "a"},
        {"Ansi", reg::REG_SZ, {'C', 'a', 'f', 0xe9, 0}, "Caf\xc3\xa9"},
        {"Expand", reg::REG_EXPAND_SZ, {'%', 'A', 'P', 'P', 'D', 'A', 'T', 'A', '%', '\\', 'x', 0}, "%APPDATA%\\x"},
        {"Multi", reg::REG_MULTI_SZ, {'a', 0, 'b', 0, 0}, ""},
        {"Qword", 11, {1, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const auto& c : cases) registry.putBytes(reg::HKEY_CURRENT_USER, kKey, c.name, c.type, c.data);
    for (const auto& c : cases) EXPECT_EQ(qorRegistry::getHKCUValue(c.name, kKey), c.text) << c.name;
    // Neither the key path nor the value name depends on case.
    EXPECT_EQ(qorRegistry::getHKCUValue("testing", "SOFTWARE\\VELMORA ROVEZU"), "Yes");
    EXPECT_EQ(qorRegistry::getHKCUValue("Missing", kKey), "");
    EXPECT_EQ(qorRegistry::getHKCUValue("Testing", "Software\\Nobody"), "");
    EXPECT_EQ(qorRegistry::getHKLMValue("Testing", kKey), "") << "the other hive";
    // The typed read keeps the integer as such; only the calls above turn it into text.
    EXPECT_EQ(qorRegistry::getRegValue(reg::HKEY_CURRENT_USER, kKey, "AllOnes"), qorRegistry::RegValue(std::int32_t{-1}));
    EXPECT_EQ(registry.writes(), 0) << "reading never writes";
}

// Once went wrong: the key was opened with write rights, so a machine value a
// user may only read came back empty.
TEST_F(qorRegistryTest, AMachineValueTheUserMayOnlyReadIsRead) {
    registry.putString(reg::HKEY_LOCAL_MACHINE, "Software\\Team", "RealTeamName", "Rovers");
    registry.putDword(reg::HKEY_LOCAL_MACHINE, "Software\\Team", "RealTeamID", 7);
    // Set after the values are stored, so that only the reads below meet the restriction.
    registry.setReadOnly(reg::HKEY_LOCAL_MACHINE, "");
    EXPECT_EQ(qorRegistry::getHKLMValue("RealTeamName", "Software\\Team"), "Rovers");
    EXPECT_EQ(qorRegistry::getHKLMValue("RealTeamID", "Software\\Team"), "7");
}

TEST_F(qorRegistryTest, AFailedQueryKeepsWhatTheValueHeld) {
    registry.putBytes(reg::HKEY_CURRENT_USER, kKey, "Multi", reg::REG_MULTI_SZ, {'a', 0, 0});
    registry.putBytes(reg::HKEY_CURRENT_USER, kKey, "Empty", reg::REG_SZ, {});
    qor::platform::Registry::Key key = 0;
    ASSERT_EQ(registry.openKey(reg::HKEY_CURRENT_USER, kKey, reg::KEY_READ, key), reg::ERROR_SUCCESS);
    // One variable goes through the three queries below without being reset, so the check at the
    // end covers all of them.
    qorRegistry::RegValue value = std::string("kept");
    EXPECT_EQ(qorRegistry::queryRegValue(key, "Missing", value), reg::ERROR_FILE_NOT_FOUND);
    // Success does not mean that the value was assigned: an unsupported type and a text of no
    // bytes both report success and leave the variable alone.
    EXPECT_EQ(qorRegistry::queryRegValue(key, "Multi", value), reg::ERROR_SUCCESS);
    EXPECT_EQ(qorRegistry::queryRegValue(key, "Empty", value), reg::ERROR_SUCCESS);
    EXPECT_EQ(qorRegistry::toText(value), "kept");
    // No key was opened under this number, so the handle is refused before the value name matters.
    EXPECT_EQ(qorRegistry::queryRegValue(0xdead, "Multi", value), reg::ERROR_INVALID_HANDLE);
    registry.closeKey(key);
}

TEST(qorRegistry, AFailedReadGivesEmptyForTextsAndKeepsIntegers) {
    FailingReads failing;
    failing.putString(reg::HKEY_CURRENT_USER, kKey, "Text", "abc");
    failing.putDword(reg::HKEY_CURRENT_USER, kKey, "Number", 3);
    Services s;
    s.registry = &failing;
    ScopedServices scope(s);
    qor::platform::Registry::Key key = 0;
    ASSERT_EQ(failing.openKey(reg::HKEY_CURRENT_USER, kKey, reg::KEY_READ, key), reg::ERROR_SUCCESS);
    qorRegistry::RegValue value = std::string("before");
    EXPECT_EQ(qorRegistry::queryRegValue(key, "Text", value), 1359);
    // For a text the old content is already gone when the second read fails, so the caller finds
    // the default value and not "before".
    EXPECT_EQ(value, qorRegistry::RegValue{});
    value = std::int32_t{9};
    EXPECT_EQ(qorRegistry::queryRegValue(key, "Number", value), 1359);
    // For an integer the variable is written only after a good read, so the 9 survives.
    EXPECT_EQ(value, qorRegistry::RegValue(std::int32_t{9}));
    failing.closeKey(key);
}

TEST(qorRegistry, ReadsTheUsersHiveFileInUtf8) {
    qor::test::TempDir dir;
    // Set before the FileRegistry below is created, so that the registry finds this file and not
    // the user's own.
    qor::test::ScopedEnv user("QOR_REGISTRY_HKCU", dir.file("HKEY_CURRENT_USER.reg"));
    // The stream is a temporary: it is closed at the end of this statement, so the whole text is
    // on disk before anything reads it.
    std::ofstream(dir.file("HKEY_CURRENT_USER.reg"))
        << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Velmora Rovezu]\n"
           "\"Testing\"=\"Yes\"\n\"Caf\xc3\xa9\"=\"cr\xc3\xa8me\"\n";
    qor::platform::regstore::FileRegistry files;
    Services s;
    s.registry = &files;
    ScopedServices scope(s);
    EXPECT_EQ(qorRegistry::getHKCUValue("Testing", kKey), "Yes");
    // The name is found with a small c although the file has a capital one, and the accented
    // letters pass unchanged in both name and value.
    EXPECT_EQ(qorRegistry::getHKCUValue("caf\xc3\xa9", kKey), "cr\xc3\xa8me");
}
