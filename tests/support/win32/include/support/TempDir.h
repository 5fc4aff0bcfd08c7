#pragma once
// The Windows build's TempDir and ScopedEnv, for the tests the two builds share
// (the Linux one in tests/support/TempDir.h stands on Qt).
#include "support/win32/WinTestSupport.h"
