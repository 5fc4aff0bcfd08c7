// Every test binary runs inside a QApplication on the offscreen platform, in a
// fixed zone and locale, so widgets, pictures and timers work without a display
// and nothing depends on the machine's settings. Tests that need a zone or a
// locale name it through the service fakes.
#include <QApplication>
#include <QDir>
#include <QTemporaryFile>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/qt/QtMessages.h"

namespace {
constexpr const char* kAsanOptions = "detect_leaks=1:new_delete_type_mismatch=0";
constexpr const char* kLeakSuppressions = "leak:libfontconfig.so\nleak:libQt6WebEngineCore.so\n";

// The programs the tests start (the tools, the C host) are built with the
// sanitizers too but have no defaults of their own: they read a file.
void passLeakSuppressionsToChildren() {
    static QTemporaryFile file(QDir::tempPath() + "/qor-lsan-XXXXXX.supp");
    if (!file.open()) return;
    file.write(kLeakSuppressions);
    file.flush();
    // Without the list of suppressions used, which would stand on the standard
    // error of every child whose output a test reads; a leak is still reported.
    setenv("LSAN_OPTIONS", ("suppressions=" + file.fileName().toStdString() + ":print_suppressions=0").c_str(), 0);
    setenv("ASAN_OPTIONS", kAsanOptions, 0);
}
}  // namespace

// Read by the sanitizer runtimes at start-up, before main; unused in other builds.
extern "C" {
// The web engine frees some of its objects with a size other than the one it
// allocated them with; that is not ours to mend, and our own code is kept from
// it by -Wdelete-non-virtual-dtor.
const char* __asan_default_options() { return kAsanOptions; }
// System libraries that keep allocations for the life of the process.
const char* __lsan_default_suppressions() { return kLeakSuppressions; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

int main(int argc, char** argv) {
    // Children the tests start (the tools under test) inherit these too.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "UTC", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
    passLeakSuppressionsToChildren();
    qor::platform::qt::dropRuntimeFolderWarning();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
