/*
 * Checks a registry kept in text files, one per hive, together with its in-memory counterpart.
 * Calls take a root or an open key plus a path, and answer with Windows-style status codes. Paths
 * come from environment variables, which the tests point into a temporary folder before using the
 * store. Values cross the interface as ANSI bytes with a closing zero but stand in the file as
 * UTF-8. Beyond plain reading and writing, the tests cover when a file is read again, when a write
 * is refused, and that a refused write leaves the old content intact.
 */
#include "platform/registry/FileRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "support/TempDir.h"
#include "platform/fake/MemoryRegistry.h"

namespace reg = qor::platform::reg;
using qor::platform::Registry;
using qor::platform::fake::MemoryRegistry;
using qor::platform::regstore::FileRegistry;
using qor::test::ScopedEnv;
using qor::test::TempDir;

namespace {

// Reads in binary mode, so comparisons with the text written before hold byte for byte. A file
// that cannot be opened reads as empty.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& text) {
    // The hive files lie in subfolders that do not exist in a fresh temporary folder, and an
    // ofstream would not create them.
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    std::ofstream(path, std::ios::binary) << text;
}

// The text of a value through the two-call protocol, or the failing status.
std::string readString(Registry& r, std::uint32_t root, const std::string& path, const std::string& name,
                       std::int32_t* status = nullptr) {
    Registry::Key key = 0;
    std::int32_t rc = r.openKey(root, path, reg::KEY_READ, key);
    std::string out;
    if (rc == reg::ERROR_SUCCESS) {
        std::uint32_t type = 0, size = 0;
        // The first call passes no buffer and merely asks for the size, including the closing
        // zero. The second one fills a buffer of that size.
        rc = r.queryValue(key, name, &type, nullptr, &size);
        if (rc == reg::ERROR_SUCCESS) {
            std::vector<std::uint8_t> buf(size);
            rc = r.queryValue(key, name, &type, buf.data(), &size);
            out.assign(buf.begin(), buf.end());
            // Drops one closing zero, so that "Yes", stored as four bytes, compares equal to the
            // three-letter text.
            if (!out.empty() && out.back() == '\0') out.pop_back();
        }
        // Closed even when the query failed, since the key was opened by then.
        r.closeKey(key);
    }
    if (status) *status = rc;
    return out;
}

// The reverse of readString: text as it has to be passed to setValue, with the closing zero
// counted as data.
std::vector<std::uint8_t> ansiz(const std::string& s) {
    std::vector<std::uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Members are set up in the order they are declared, and that order matters. The folder comes
// first because the paths are made from it, then the variables that hold the paths, and the
// registry last. Teardown runs the other way, so the registry is gone before its folder.
class FileRegistryTest : public ::testing::Test {
protected:
    TempDir dir;
    // The two hives get separate folders, so the permissions of one can be changed without
    // touching the other.
    std::string hkcu = dir.file("user/HKEY_CURRENT_USER.reg");
    std::string hklm = dir.file("machine/HKEY_LOCAL_MACHINE.reg");
    ScopedEnv envUser{"QOR_REGISTRY_HKCU", hkcu};
    ScopedEnv envMachine{"QOR_REGISTRY_HKLM", hklm};
    FileRegistry registry;
};

}  // namespace

TEST(FileRegistryPaths, DefaultsFollowTheConfigurationFolder) {
    ScopedEnv noUser("QOR_REGISTRY_HKCU", "");
    ScopedEnv noMachine("QOR_REGISTRY_HKLM", "");
    {
        // The configuration folder applies to the user hive. The block ends its setting before the
        // next one tries the fallback to HOME.
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(FileRegistry::hiveFile(reg::HKEY_CURRENT_USER), "/cfg/qor/registry/HKEY_CURRENT_USER.reg");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", "");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(FileRegistry::hiveFile(reg::HKEY_CURRENT_USER), "/home/someone/.config/qor/registry/HKEY_CURRENT_USER.reg");
    }
    // The machine hive has a fixed place and follows neither of the two variables tried above.
    EXPECT_EQ(FileRegistry::hiveFile(reg::HKEY_LOCAL_MACHINE), "/etc/qor/registry/HKEY_LOCAL_MACHINE.reg");
    // hiveFile is static and looks at the environment on the call, so the new value counts at
    // once.
    ScopedEnv machine("QOR_REGISTRY_HKLM", "/opt/x.reg");
    EXPECT_EQ(FileRegistry::hiveFile(reg::HKEY_LOCAL_MACHINE), "/opt/x.reg");
}

// Walks through the order a caller follows: open, ask for the size, read, close. The wrong turns
// at each step are tried as well, and at the end the files must be exactly as they were.
TEST_F(FileRegistryTest, ReadsByTheSizeProtocolAndNeverWrites) {
    const std::string text =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Velmora Rovezu]\n\"Testing\"=\"Yes\"\n";
    writeAll(hkcu, text);
    Registry::Key key = 0;
    // Key and value names are matched without regard to case, though the file keeps its own
    // spelling.
    ASSERT_EQ(registry.openKey(reg::HKEY_CURRENT_USER, "software\\VELMORA ROVEZU", reg::KEY_READ, key), reg::ERROR_SUCCESS);
    std::uint32_t type = 0, size = 0;
    ASSERT_EQ(registry.queryValue(key, "testing", &type, nullptr, &size), reg::ERROR_SUCCESS);
    EXPECT_EQ(type, reg::REG_SZ);
    // Three letters and the closing zero.
    EXPECT_EQ(size, 4u);
    // Filled with a marker, so that even a partial write into it would show.
    std::uint8_t small[2] = {0xAA, 0xAA};
    std::uint32_t smallSize = sizeof small;
    EXPECT_EQ(registry.queryValue(key, "Testing", &type, small, &smallSize), reg::ERROR_MORE_DATA);
    // The size variable is overwritten with the number of bytes needed, so a caller can make the
    // buffer larger and try again.
    EXPECT_EQ(smallSize, 4u);
    EXPECT_EQ(small[0], 0xAA) << "nothing written into a buffer that is too small";
    // A buffer without a size says nothing about its length, so the call is refused before
    // anything is copied.
    EXPECT_EQ(registry.queryValue(key, "Testing", &type, small, nullptr), reg::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(registry.queryValue(key, "Missing", &type, nullptr, &size), reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.closeKey(key), reg::ERROR_SUCCESS);
    // A closed handle is dead for good: closing it again and querying through it both answer that
    // the handle is invalid.
    EXPECT_EQ(registry.closeKey(key), reg::ERROR_INVALID_HANDLE);
    EXPECT_EQ(registry.queryValue(key, "Testing", &type, nullptr, &size), reg::ERROR_INVALID_HANDLE);

    EXPECT_EQ(registry.openKey(reg::HKEY_CURRENT_USER, "Software\\Nothing", reg::KEY_READ, key), reg::ERROR_FILE_NOT_FOUND);
    // The machine hive has no file at this point. That looks the same to the caller as a hive
    // without the key.
    EXPECT_EQ(registry.openKey(reg::HKEY_LOCAL_MACHINE, "Software", reg::KEY_READ, key), reg::ERROR_FILE_NOT_FOUND);
    // A root the store does not serve is a bad handle, not a key that was not found.
    EXPECT_EQ(registry.openKey(0x80000005, "", reg::KEY_READ, key), reg::ERROR_INVALID_HANDLE);
    EXPECT_EQ(readAll(hkcu), text);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(hklm))) << "reading a missing hive creates nothing";
}

TEST_F(FileRegistryTest, WritesCreateTheFileAndReplaceItWhole) {
    // One call creates the missing keys of the path along with the value; there is no separate
    // step for creating a key.
    ASSERT_EQ(registry.setValue(reg::HKEY_CURRENT_USER, "Software\\A\\B", "name", reg::REG_SZ, ansiz("caf\xe9")),
              reg::ERROR_SUCCESS);
    // The different spelling leads to the same key, and the name as first written stays in the
    // file. The four bytes are little-endian, so 1, 0, 0, 0 is written as 00000001.
    ASSERT_EQ(registry.setValue(reg::HKEY_CURRENT_USER, "SOFTWARE\\a\\b", "Other", reg::REG_DWORD, {1, 0, 0, 0}),
              reg::ERROR_SUCCESS);
    const std::string text = readAll(hkcu);
    // The é is one byte in the call and two in the file. readString further down gets the one byte
    // back, so the conversion works both ways.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\A\\B]\n\"name\"=\"caf\xc3\xa9\"\n\"Other\"=dword:00000001"),
              std::string::npos)
        << text;
    EXPECT_EQ(readString(registry, reg::HKEY_CURRENT_USER, "software\\a\\b", "NAME"), "caf\xe9");

    // No temporary file is left beside the hive.
    EXPECT_EQ(QDir(QString::fromStdString(dir.file("user"))).entryList(QDir::Files).size(), 1);

    // Deleting a value twice tells the second caller that it was not there.
    EXPECT_EQ(registry.deleteValue(reg::HKEY_CURRENT_USER, "Software\\A\\B", "name"), reg::ERROR_SUCCESS);
    EXPECT_EQ(registry.deleteValue(reg::HKEY_CURRENT_USER, "Software\\A\\B", "name"), reg::ERROR_FILE_NOT_FOUND);
    // Deleting a key takes its subkeys with it: B is gone afterwards as well, while the parent
    // Software can still be opened.
    EXPECT_EQ(registry.deleteKey(reg::HKEY_CURRENT_USER, "software\\a"), reg::ERROR_SUCCESS);
    EXPECT_EQ(registry.deleteKey(reg::HKEY_CURRENT_USER, "Software\\A"), reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.deleteKey(reg::HKEY_CURRENT_USER, ""), reg::ERROR_ACCESS_DENIED) << "a hive's root stays";
    Registry::Key key = 0;
    EXPECT_EQ(registry.openKey(reg::HKEY_CURRENT_USER, "Software\\A\\B", reg::KEY_READ, key), reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.openKey(reg::HKEY_CURRENT_USER, "Software", reg::KEY_READ, key), reg::ERROR_SUCCESS);
    registry.closeKey(key);
    // The text form holds one value per line, so a name with a line break would damage the file
    // when it is read again.
    EXPECT_EQ(registry.setValue(reg::HKEY_CURRENT_USER, "Software\\A", "two\nlines", reg::REG_SZ, ansiz("x")),
              reg::ERROR_INVALID_PARAMETER)
        << "a name the text form cannot hold";
}

// A fresh machine has none of the folders of the machine hive (/etc/qor/registry/).
TEST(FileRegistryFolders, TheFirstWriteCreatesEveryMissingFolder) {
    // From no missing folder to three nested ones.
    for (const char* relative : {"HKLM.reg", "one/HKLM.reg", "one/two/three/HKLM.reg"}) {
        TempDir dir;
        const std::string hive = dir.file(relative);
        ScopedEnv machine("QOR_REGISTRY_HKLM", hive);
        FileRegistry registry;
        Registry::Key key = 0;
        // A failed open must not create the hive, even when the rights asked for include writing.
        EXPECT_EQ(registry.openKey(reg::HKEY_LOCAL_MACHINE, "Software", 0x3F, key), reg::ERROR_FILE_NOT_FOUND)
            << relative << ": nothing to open yet";
        ASSERT_EQ(registry.setValue(reg::HKEY_LOCAL_MACHINE, "Software\\Team", "Name", reg::REG_SZ, ansiz("Rovers")),
                  reg::ERROR_SUCCESS)
            << relative;
        EXPECT_EQ(readString(registry, reg::HKEY_LOCAL_MACHINE, "Software\\Team", "Name"), "Rovers") << relative;
        // A write that succeeded leaves no failure behind to be picked up later.
        EXPECT_TRUE(qor::platform::regstore::takeWriteFailure().file.empty()) << relative;
    }
}

// Refused writes say which file and why, once; nothing is left half made.
TEST(FileRegistryFolders, ARefusedWriteNamesTheFileAndTheReason) {
    TempDir dir;
    // A plain file stands where the first hive path needs a folder, and in the second case a
    // folder stands where the hive file itself should be.
    writeAll(dir.file("plain"), "not a folder");
    QDir().mkpath(QString::fromStdString(dir.file("folder")));
    struct Case {
        const char* name;
        std::string hive;
        std::string reason;  // a part of it
    } cases[] = {
        {"under a file", dir.file("plain/registry/HKLM.reg"), dir.file("plain") + " is not a folder"},
        {"a folder in the file's place", dir.file("folder"), "directory"},
    };
    for (const Case& c : cases) {
        ScopedEnv machine("QOR_REGISTRY_HKLM", c.hive);
        FileRegistry registry;
        // The last failure is kept outside the registry object, so one left over from an earlier
        // test has to be cleared first.
        qor::platform::regstore::takeWriteFailure();
        EXPECT_EQ(registry.setValue(reg::HKEY_LOCAL_MACHINE, "Software", "x", reg::REG_SZ, ansiz("y")),
                  reg::ERROR_ACCESS_DENIED)
            << c.name;
        const auto failure = qor::platform::regstore::takeWriteFailure();
        EXPECT_EQ(failure.file, c.hive) << c.name;
        // The reason is searched for the expected part, since the store may put more words around
        // it.
        EXPECT_NE(failure.reason.find(c.reason), std::string::npos) << c.name << ": " << failure.reason;
        // Taking the failure also clears it, so the same refusal is not reported to a user twice.
        EXPECT_TRUE(qor::platform::regstore::takeWriteFailure().file.empty()) << c.name << ": told once";
    }
    // The file in the way must not be replaced by a folder to make room for the hive.
    EXPECT_EQ(readAll(dir.file("plain")), "not a folder");
}

// What a user who may read but not write the machine hive gets; the number of
// checks that failed, each told on stderr.
int readOnlyHiveFailures(Registry& registry) {
    // The checks run in a child process, where a failed gtest expectation would not reach the
    // parent. They are counted here instead, and the count becomes the child's exit code.
    int failures = 0;
    // Carries on after a failure, so one run shows everything that is wrong.
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    Registry::Key key = 0;
    check(registry.openKey(reg::HKEY_LOCAL_MACHINE, "Software\\Team", reg::KEY_READ, key) == reg::ERROR_SUCCESS,
          "open for reading");
    registry.closeKey(key);
    check(readString(registry, reg::HKEY_LOCAL_MACHINE, "Software\\Team", "Name") == "Rovers", "read the value");
    // Write rights are refused on opening and not merely on the first write, in whichever of these
    // combinations they are asked for.
    for (std::uint32_t rights : {0x3Fu, reg::KEY_SET_VALUE, reg::KEY_WRITE, reg::KEY_ALL_ACCESS}) {
        check(registry.openKey(reg::HKEY_LOCAL_MACHINE, "Software\\Team", rights, key) == reg::ERROR_ACCESS_DENIED,
              "write rights refused");
    }
    check(registry.setValue(reg::HKEY_LOCAL_MACHINE, "Software\\Team", "x", reg::REG_SZ, ansiz("y")) ==
              reg::ERROR_ACCESS_DENIED,
          "setValue refused");
    // Taken straight after the refused setValue, before deleteKey is refused for the same hive.
    const auto failure = qor::platform::regstore::takeWriteFailure();
    check(failure.file == qor::platform::regstore::FileRegistry::hiveFile(reg::HKEY_LOCAL_MACHINE) &&
              failure.reason == std::strerror(EACCES),
          "the refusal names the hive file and the reason");
    // Deleting changes the file too, so it needs the same permission as setting a value.
    check(registry.deleteKey(reg::HKEY_LOCAL_MACHINE, "Software\\Team") == reg::ERROR_ACCESS_DENIED, "deleteKey refused");
    // The user's own hive, writable but not readable: a change would wipe what it holds.
    check(registry.setValue(reg::HKEY_CURRENT_USER, "Software", "x", reg::REG_SZ, ansiz("y")) == reg::ERROR_ACCESS_DENIED,
          "an unreadable hive is not replaced");
    return failures;
}

// Sets up a machine hive that can be read but not written and a user hive that can be written but
// not read, then runs readOnlyHiveFailures in a child process. Exit code 0 means that no check
// failed, and 100 that the child could not give up its root rights.
TEST_F(FileRegistryTest, AReadOnlyMachineHiveIsReadableButRefusesWriteRights) {
    // In this style the child starts the test program afresh instead of carrying on from a fork,
    // so the setup below runs in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeAll(hklm, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Team]\n\"Name\"=\"Rovers\"\n");
    ASSERT_EQ(::chmod(hklm.c_str(), 0444), 0);
    // The folder has to be read-only too. In a writable folder a file can be replaced by renaming
    // another over it, whatever the permissions of the file itself.
    ASSERT_EQ(::chmod(dir.file("machine").c_str(), 0555), 0);
    // The account the child changes to must be able to pass through this folder to reach either
    // hive.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string userText = "[HKEY_CURRENT_USER\\Software]\n\"keep\"=\"me\"\n";
    writeAll(hkcu, userText);
    // Writing is allowed and reading is not. A store that took the unreadable file for an empty
    // one would write back just the new value and lose "keep".
    ASSERT_EQ(::chmod(hkcu.c_str(), 0200), 0);
    // Under root, the user hive and its folder are handed to the account the child will use, so
    // the owner's permissions are the ones that apply. The child changes its group before its
    // user, because it could no longer do so once it has stopped being root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(hkcu.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(dir.file("user").c_str(), 65534, 65534), 0);
    }
    // Permissions do not bind root, so under root the checks run as nobody, in a child process.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(100);
            std::_Exit(readOnlyHiveFailures(registry));
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod(dir.file("machine").c_str(), 0755);
    ::chmod(hkcu.c_str(), 0600);
    // Permissions were restored just before, so the parent can read the file. Its text must have
    // survived the refused write.
    EXPECT_EQ(readAll(hkcu), userText);
}

// This root has no file of its own. It is a view of Software\Classes in both hives, where the
// user's entry hides the machine's entry of the same name.
TEST_F(FileRegistryTest, ClassesRootMergesTheUserOverTheMachine) {
    writeAll(hklm,
             "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Machine.Only]\n@=\"machine\"\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Both]\n@=\"machine\"\n");
    writeAll(hkcu, "[HKEY_CURRENT_USER\\Software\\Classes\\Both]\n@=\"user\"\n");
    // Found in the machine hive because the user hive has no such class. The empty name asks for
    // the key's default value, written as @ in the file.
    EXPECT_EQ(readString(registry, reg::HKEY_CLASSES_ROOT, "machine.only", ""), "machine");
    EXPECT_EQ(readString(registry, reg::HKEY_CLASSES_ROOT, "Both", ""), "user");
    // A new class goes to the user hive, so it can be added without write access to the machine
    // hive. The two checks that follow look for it in the one and make sure it is absent from the
    // other.
    ASSERT_EQ(registry.setValue(reg::HKEY_CLASSES_ROOT, "New.Class", "", reg::REG_SZ, ansiz("n")), reg::ERROR_SUCCESS);
    EXPECT_EQ(readString(registry, reg::HKEY_CURRENT_USER, "Software\\Classes\\New.Class", ""), "n");
    EXPECT_EQ(readAll(hklm).find("New.Class"), std::string::npos);
}

// A handle from openKey can stand where a root is expected, and the path then starts below that
// key.
TEST_F(FileRegistryTest, OpenKeysServeAsRootsOfRelativePaths) {
    ASSERT_EQ(registry.setValue(reg::HKEY_CURRENT_USER, "Software\\A\\B", "v", reg::REG_SZ, ansiz("1")), reg::ERROR_SUCCESS);
    Registry::Key a = 0;
    ASSERT_EQ(registry.openKey(reg::HKEY_CURRENT_USER, "Software\\A", reg::KEY_READ, a), reg::ERROR_SUCCESS);
    // readString opens and closes a key of its own beneath this one, so the outer handle stays
    // open until it is closed below.
    EXPECT_EQ(readString(registry, a, "b", "V"), "1");
    registry.closeKey(a);
}

// The in-memory registry follows the same rules for case, rights and text as the file store, and
// adds ways to lock a key and to count writes.
TEST(MemoryRegistry, ReadOnlyKeysRefuseWritesBelowThemAndCountWrites) {
    MemoryRegistry r;
    // putString takes UTF-8, unlike setValue, which takes ANSI bytes. The é goes in as two bytes
    // here and is read back as one.
    r.putString(reg::HKEY_LOCAL_MACHINE, "Software\\Team", "RealTeamName", "Caf\xc3\xa9 FC");
    // The lock covers the key and everything below it, and its path is matched without regard to
    // case.
    r.setReadOnly(reg::HKEY_LOCAL_MACHINE, "SOFTWARE");
    EXPECT_EQ(readString(r, reg::HKEY_LOCAL_MACHINE, "software\\team", "realteamname"), "Caf\xe9 FC") << "ANSI at the interface";
    Registry::Key key = 0;
    EXPECT_EQ(r.openKey(reg::HKEY_LOCAL_MACHINE, "Software\\Team", 0x3F, key), reg::ERROR_ACCESS_DENIED);
    // The key does not exist yet, so creating one below a locked key is refused as well.
    EXPECT_EQ(r.setValue(reg::HKEY_LOCAL_MACHINE, "Software\\Team\\Deeper", "x", reg::REG_SZ, ansiz("y")),
              reg::ERROR_ACCESS_DENIED);
    EXPECT_EQ(r.setValue(reg::HKEY_LOCAL_MACHINE, "Elsewhere", "x", reg::REG_SZ, ansiz("y")), reg::ERROR_SUCCESS);
    // Just the write that succeeded counts. Neither the refused setValue nor the text placed with
    // putString is included.
    EXPECT_EQ(r.writes(), 1);
    // Lifting the lock lets the same open call succeed that was refused before.
    r.setReadOnly(reg::HKEY_LOCAL_MACHINE, "software", false);
    EXPECT_EQ(r.openKey(reg::HKEY_LOCAL_MACHINE, "Software\\Team", 0x3F, key), reg::ERROR_SUCCESS);
    r.closeKey(key);
    EXPECT_NE(r.text(reg::HKEY_LOCAL_MACHINE).find("[HKEY_LOCAL_MACHINE\\Software\\Team]\n\"RealTeamName\"=\"Caf\xc3\xa9 FC\""),
              std::string::npos);
}

namespace {

// Waits until the file's last change lies further back than the file system's
// clock step, so that the store may keep what it reads of it.
void waitUntilSettled(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The change time in nanoseconds. Unlike the modification time, a program cannot set it back
    // to a chosen value.
    const auto changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    while (true) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // The margin is 200 milliseconds, checked again every 20.
        if (static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec > changed + 200000000) return;
        ::usleep(20000);
    }
}

}  // namespace

// The hive was once read and parsed again on every lookup.
TEST_F(FileRegistryTest, AHiveIsReadAgainOnlyWhenItsFileChanged) {
    writeAll(hkcu, "[HKEY_CURRENT_USER\\Software\\V]\n\"Testing\"=\"Yes\"\n");
    // Without the wait the store might still distrust the fresh file and read it more than once,
    // and the count below would depend on timing.
    waitUntilSettled(hkcu);
    // Each round opens the key and queries it twice, so five rounds make fifteen lookups.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(readString(registry, reg::HKEY_CURRENT_USER, "Software\\V", "Testing"), "Yes");
    EXPECT_EQ(registry.fileReads(), 1);

    // Changed in place to a text of the same size, its modification time put back:
    // the change time still tells.
    struct stat before {};
    // Remembers the old times, which are put back after the edit.
    ASSERT_EQ(::stat(hkcu.c_str(), &before), 0);
    {
        std::fstream f(hkcu, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(readAll(hkcu).find("Yes")));
        // "Now" is as long as "Yes", so the size stays the same. The block closes the stream,
        // which writes the text out before the times are reset.
        f << "Now";
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Size, inode and modification time now match what the store saw before. Setting the times
    // itself moves the change time, so a store that compared just the first three would still
    // answer "Yes".
    ASSERT_EQ(::utimensat(AT_FDCWD, hkcu.c_str(), times, 0), 0);
    EXPECT_EQ(readString(registry, reg::HKEY_CURRENT_USER, "Software\\V", "Testing"), "Now");

    // Replaced by another program, as an editor saving under a new inode does.
    writeAll(hkcu + ".new", "[HKEY_CURRENT_USER\\Software\\V]\n\"Testing\"=\"No\"\n");
    // The rename puts a different file under the same path, so the store has to look at the path
    // again and not hold on to the file it once opened.
    ASSERT_EQ(::rename((hkcu + ".new").c_str(), hkcu.c_str()), 0);
    EXPECT_EQ(readString(registry, reg::HKEY_CURRENT_USER, "Software\\V", "Testing"), "No");

    // This store's own change is seen at once, and so is the file's removal.
    ASSERT_EQ(registry.setValue(reg::HKEY_CURRENT_USER, "Software\\V", "Testing", reg::REG_SZ, ansiz("Mine")),
              reg::ERROR_SUCCESS);
    // Counted after the write, because setValue may itself have had to read the file.
    const int readsBefore = registry.fileReads();
    EXPECT_EQ(readString(registry, reg::HKEY_CURRENT_USER, "Software\\V", "Testing"), "Mine");
    EXPECT_EQ(readString(registry, reg::HKEY_CURRENT_USER, "Software\\V", "Testing"), "Mine");
    EXPECT_EQ(registry.fileReads(), readsBefore) << "the text it wrote itself is not parsed again";
    // What the store remembers must not outlive its file: with the file gone, the key is gone too.
    ASSERT_EQ(::unlink(hkcu.c_str()), 0);
    std::int32_t status = 0;
    readString(registry, reg::HKEY_CURRENT_USER, "Software\\V", "Testing", &status);
    EXPECT_EQ(status, reg::ERROR_FILE_NOT_FOUND);
}

// Blanks, a tab or a carriage return at the ends of a key name belong to the name. Trimming them
// while parsing would turn the key into a different one at the next rewrite.
TEST_F(FileRegistryTest, KeyNamesWithBlanksAtTheEndsSurviveARewrite) {
    for (const std::string key : {"Software\\ lead", "Software\\trail ", "Software\\\ttab", "Software\\cr\r"}) {
        // The value repeats the key's own path, so a read that lands on the wrong key gives itself
        // away.
        ASSERT_EQ(registry.setValue(reg::HKEY_CURRENT_USER, key, "v", reg::REG_SZ, ansiz(key)), reg::ERROR_SUCCESS);
    }
    // Each write above rewrote the file with the keys before it; a fresh store reads it cold.
    FileRegistry fresh;
    // The first store could answer from what it holds in memory; this one has nothing but the
    // file.
    for (const std::string key : {"Software\\ lead", "Software\\trail ", "Software\\\ttab", "Software\\cr\r"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(readString(fresh, reg::HKEY_CURRENT_USER, key, "v"), key);
    }
    std::int32_t status = 0;
    // Asks for the name without its closing blank, which must not be matched loosely.
    readString(fresh, reg::HKEY_CURRENT_USER, "Software\\trail", "v", &status);
    EXPECT_EQ(status, reg::ERROR_FILE_NOT_FOUND) << "no key under the trimmed name";
}

// Beyond the limit the content is not read, so a write could not carry the old values over. The
// store therefore answers reads as if the hive were empty but refuses to write.
TEST_F(FileRegistryTest, AHiveFileOverTheLimitReadsAsEmptyAndIsNeverReplaced) {
    const std::string head = "[HKEY_CURRENT_USER\\Software]\n\"x\"=\"y\"\n";
    writeAll(hkcu, head);
    // Grows the file to one byte over the limit by adding zero bytes. The valid text at its start
    // is still there, so the failed lookup below is due to the size alone.
    ASSERT_EQ(::truncate(hkcu.c_str(), FileRegistry::kMaxFileSize + 1), 0);  // sparse: no disk is used
    std::int32_t status = 0;
    readString(registry, reg::HKEY_CURRENT_USER, "Software", "x", &status);
    EXPECT_EQ(status, reg::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry.setValue(reg::HKEY_CURRENT_USER, "Software", "z", reg::REG_SZ, ansiz("w")), reg::ERROR_ACCESS_DENIED);
    // The size is unchanged, so the refused write did not replace the file with a short one.
    EXPECT_EQ(QFileInfo(QString::fromStdString(hkcu)).size(), FileRegistry::kMaxFileSize + 1);

    // One byte less brings the file exactly to the limit, which still counts as allowed. The same
    // registry object must notice the new size, and the zero bytes after the text do not stop the
    // value from being found.
    ASSERT_EQ(::truncate(hkcu.c_str(), FileRegistry::kMaxFileSize), 0);
    EXPECT_EQ(readString(registry, reg::HKEY_CURRENT_USER, "Software", "x"), "y") << "a file at the limit is read";
}
