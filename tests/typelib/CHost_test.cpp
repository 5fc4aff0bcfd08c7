// The shared library as a C host sees it: the host (host.c) loads it by path,
// in a process of its own without a display or a Qt application, and these
// tests give it an application folder and registry files and read the results.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "controls/fixturelist/FixtureListHarness.h"
#include "controls/selector/SelectorFiles.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestDatabases.h"
#include "typelib/Identifiers.h"

namespace qor::typelib {
namespace {

using Outcome = test::ChildOutcome;

// Gives a test its own folder and its own pair of hive files, so that registering the library
// never touches the machine's records. The programs run as child processes and learn of the files
// through their environment.
class CHostTest : public ::testing::Test {
protected:
    CHostTest() {
        hkcu = dir.file("HKEY_CURRENT_USER.reg");
        // Only the name is set; the file does not exist until a test or a program writes it. Tests
        // rely on that to see whether anything was written.
        hklm = dir.file("HKEY_LOCAL_MACHINE.reg");
        // The trap is not under test here; everything else runs for real.
        writeFile(hkcu,
                  "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Velmora Rovezu]\n"
                  "\"Testing\"=\"Yes\"\n");
    }

    // Replaces the whole content. A failed open is reported as a test failure but ends only this
    // function, so the calling test goes on.
    static void writeFile(const std::string& path, const std::string& text) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    // A file that cannot be opened reads as empty, so a search for something absent also succeeds
    // when the file is missing.
    static std::string readFile(const std::string& path) {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }

    // Starts from this process's environment and changes only the child's copy. The hive paths are
    // taken at the time of the call, so a test may point hklm elsewhere between two runs.
    Outcome run(const char* program, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_REGISTRY_HKCU", QString::fromStdString(hkcu));
        env.insert("QOR_REGISTRY_HKLM", QString::fromStdString(hklm));
        // No display and no platform chosen: the library must pick one that works.
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        return test::runChild(program, args, env);
    }
    Outcome host(const QStringList& args) { return run(QOR_C_HOST_PATH, args); }

    // Follows symbolic links to the file itself, because the path the library registers and the
    // version in its name belong to that file. If the path cannot be resolved, the configured one
    // is used.
    static std::string libraryRealPath() {
        char resolved[PATH_MAX];
        return realpath(QOR_LIBRARY_PATH, resolved) ? resolved : QOR_LIBRARY_PATH;
    }

    test::TempDir dir;
    std::string hkcu, hklm;
};

TEST_F(CHostTest, CreatesObjectsByClassIdentifierAndCallsThemByMemberId) {
    using namespace test::fixturelist;
    // The ids are inserted out of order, 8, 3, 5, so that a sorted result cannot come from the
    // insertion order.
    test::writeDatabase(dir.file("ids.qor"), {"CREATE TABLE t (id LONG)", "INSERT INTO t VALUES (8)",
                                              "INSERT INTO t VALUES (3)", "INSERT INTO t VALUES (5)"});
    writeData(dir.file("data.qor"), {{"registrypath", "Software\\Test Club"}, {"teamid", "7"}}, {});
    writeFixtures(dir.file("fixtures.qor"), daily(3, utc(2027, 1, 1)));

    // The selector's own folder; host.c knows the values of its one selection.
    QDir(QString::fromStdString(dir.path())).mkdir("selector");
    // The trailing slash is needed: file names are appended to this text directly.
    const std::string selectorDir = dir.file("selector/");
    test::writeDatabase(selectorDir + "data.qor",
                        {"CREATE TABLE data (id TEXT, field TEXT)",
                         "INSERT INTO data VALUES ('registrypath', 'Software\\Test Fixtures')",
                         "INSERT INTO data VALUES ('team_name', 'Rovers')", "CREATE TABLE strings (id TEXT, field TEXT)"});
    // The fields are pieces of SQL, which is why texts carry their own quotes and a missing date
    // is the word NULL. The start date is a day serial: 46235 is 1 August 2026.
    const controls::test::Row selection{.orderid = "4", .description1 = "'League'", .description2 = "'Second'",
                                        .selected = "-1", .startdate = "46235", .enddate = "NULL", .passid = "2",
                                        .option1 = "-1", .option2 = "0"};
    test::writeDatabase(selectorDir + "fixtures.qor",
                        {"CREATE TABLE fixtureselector (orderid LONG, description1 TEXT, description2 TEXT, indexlevel "
                         "LONG, selected BIT, startdate DATETIME, enddate DATETIME, passid SHORT, Option1 BIT, Option2 BIT)",
                         controls::test::insert(selection)});

    const Outcome r = host({"objects", QString::fromStdString(dir.path()), QString::fromStdString(selectorDir)});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The exit code alone is not enough: the host must also have reached the point where it prints
    // its confirmation.
    EXPECT_NE(r.output.find("ok"), std::string::npos) << r.output;
}

TEST_F(CHostTest, TheLibraryFileCarriesTheFileVersion) {
    // Hosts and installers read the version from the file that was loaded.
    const std::string path = libraryRealPath();
    const std::string suffix = ".so." + library().fileVersion;
    // Must hold before the next line: the difference of the two sizes is unsigned and would wrap
    // to a huge start position if the path were shorter.
    ASSERT_GE(path.size(), suffix.size());
    EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix) << path;
}

// Other software's records, which must come through a round trip untouched.
constexpr const char* kOthers =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32]\n"
    "@=\"/usr/lib/other.so\"\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\TypeLib\\{C6D33E67-A3F2-431F-9E52-6AEA0A61A935}\\6.0]\n"
    "@=\"QORCommonFixtures\"\n";

TEST_F(CHostTest, RegistrationRoundTripLeavesNothingBehind) {
    // The test starts from a file with a foreign class and a type library record under another
    // version, both in places where unregistering might delete too much.
    writeFile(hklm, kOthers);
    // The store rewrites the file in its own layout; compare against that layout.
    ASSERT_EQ(host({"register"}).exitCode, 0);
    ASSERT_EQ(host({"unregister"}).exitCode, 0);
    // The state after one full round trip is the baseline; the raw text in kOthers may differ from
    // it in layout alone.
    const std::string before = readFile(hklm);

    const Outcome reg = host({"register"});
    ASSERT_EQ(reg.exitCode, 0) << reg.output;
    const std::string registered = readFile(hklm);
    const std::string path = libraryRealPath();
    // Searched as one piece, so the path, the value name and the threading model have to stand
    // next to each other under this very class key.
    EXPECT_NE(registered.find("[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{4403B1D5-2E69-4E8A-9002-DC1B2A30B472}"
                              "\\InprocServer32]\n@=\"" + path + "\"\n\"ThreadingModel\"=\"Apartment\""),
              std::string::npos)
        << registered;
    EXPECT_NE(registered.find("\"" + path + ", 30000\""), std::string::npos) << registered;
    EXPECT_NE(registered.find("{11111111-2222-3333-4444-555555555555}"), std::string::npos);

    const Outcome unreg = host({"unregister"});
    ASSERT_EQ(unreg.exitCode, 0) << unreg.output;
    // Compares the whole file, so a leftover key or a lost foreign record shows up equally.
    EXPECT_EQ(readFile(hklm), before);
    // The baseline itself went through a round trip. Without these two checks, records lost in
    // that first pass would be missing on both sides and the comparison would still hold.
    EXPECT_NE(before.find("/usr/lib/other.so"), std::string::npos);
    EXPECT_NE(before.find("\\6.0]"), std::string::npos);
}

TEST_F(CHostTest, RegsvrRunsTheEntryPointsAndReportsFailure) {
    writeFile(hklm, kOthers);
    const Outcome reg = run(QOR_REGSVR_PATH, {QOR_LIBRARY_PATH});
    EXPECT_EQ(reg.exitCode, 0) << reg.output;
    // Success is reported in exactly one line.
    EXPECT_EQ(std::count(reg.output.begin(), reg.output.end(), '\n'), 1) << reg.output;
    EXPECT_NE(readFile(hklm).find("QORCommonFixtures.selector"), std::string::npos);

    const Outcome unreg = run(QOR_REGSVR_PATH, {"/u", QOR_LIBRARY_PATH});
    EXPECT_EQ(unreg.exitCode, 0) << unreg.output;
    // The same name was found after registering, so its absence here is the work of the /u call.
    EXPECT_EQ(readFile(hklm).find("QORCommonFixtures.selector"), std::string::npos);

    const Outcome missing = run(QOR_REGSVR_PATH, {QString::fromStdString(dir.file("none.so"))});
    // The exit codes tell two failures apart: 1 for a library that cannot be loaded or registered,
    // 2 for a wrong command line.
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_EQ(run(QOR_REGSVR_PATH, {}).exitCode, 2);
    // A library that loads but is not self-registering: the C library of this process.
    Dl_info libc{};
    // dladdr names the file that holds a given address, here that of fclose, so no path of the C
    // library has to be written down. It returns 0 when it finds nothing.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::fclose), &libc), 0);
    const Outcome foreign = run(QOR_REGSVR_PATH, {libc.dli_fname});
    EXPECT_EQ(foreign.exitCode, 1) << foreign.output;
    EXPECT_NE(foreign.output.find("no entry point DllRegisterServer"), std::string::npos) << foreign.output;
}

TEST_F(CHostTest, RegsvrAnswersHelpVersionAndWrongCommandLines) {
    const Outcome help = run(QOR_REGSVR_PATH, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(help.output.rfind("Usage: ", 0), 0u) << help.output;
    EXPECT_EQ(help.errors, "");
    const Outcome version = run(QOR_REGSVR_PATH, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "qor-regsvr " + library().fileVersion + "\n");

    // Each a one-line reason on standard error, and nothing loaded.
    const QStringList wrong[] = {{"--no-such-option"}, {"-x", QOR_LIBRARY_PATH}, {}, {"/u"}, {"a.so", "b.so"}};
    for (const QStringList& args : wrong) {
        const Outcome r = run(QOR_REGSVR_PATH, args);
        const std::string what = args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << what;
        // One newline together with the program's prefix below means that the reason fits on a
        // single line.
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << what << ": " << r.errors;
        EXPECT_EQ(r.errors.rfind("qor-regsvr: ", 0), 0u) << what << ": " << r.errors;
    }
    // The fixture never creates this file, so its absence shows that none of the calls above wrote
    // to the registry.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(hklm)));
}

// On a fresh machine none of the hive's folders exist yet.
TEST_F(CHostTest, RegsvrCreatesTheHiveFoldersOrSaysWhyItCannotWrite) {
    // Three folder levels that do not exist; run passes the new path on to the child.
    hklm = dir.file("etc/qor/registry/HKEY_LOCAL_MACHINE.reg");
    // Unregistering comes first on purpose: with nothing registered and no file present it still
    // has to succeed.
    const Outcome reg = run(QOR_REGSVR_PATH, {"/u", QOR_LIBRARY_PATH});
    EXPECT_EQ(reg.exitCode, 0) << reg.output;
    const Outcome again = run(QOR_REGSVR_PATH, {QOR_LIBRARY_PATH});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(readFile(hklm).find("QORCommonFixtures.clock"), std::string::npos);

    // A plain file stands where a folder is needed, which blocks the path for every user, whatever
    // rights the tests run with.
    writeFile(dir.file("etc-file"), "");
    hklm = dir.file("etc-file/qor/HKEY_LOCAL_MACHINE.reg");
    const Outcome refused = run(QOR_REGSVR_PATH, {QOR_LIBRARY_PATH});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    // The message names both the file that was to be written and the part of its path that stands
    // in the way.
    EXPECT_NE(refused.errors.find("0x80040201: Cannot write " + hklm + ": " + dir.file("etc-file") + " is not a folder"),
              std::string::npos)
        << refused.errors;
    EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
}

}  // namespace
}  // namespace qor::typelib
