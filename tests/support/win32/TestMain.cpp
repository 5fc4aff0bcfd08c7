// The Windows tests run under Wine without a display. The zone and the
// locale come from the TZ and LANG that Wine maps to Windows settings, which
// the harness and CTest pin for every run.
#include <windows.h>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // A failing test must not stop the run with a dialog nobody can close.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
