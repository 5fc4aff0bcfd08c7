#pragma once
// Every fake of the platform services, for tests.
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakePictures.h"
#include "platform/fake/FakeScreen.h"
#include "platform/fake/FixedTimeZone.h"
#include "platform/fake/MemoryRegistry.h"
#include "platform/fake/QtLocale.h"
#include "platform/fake/QtTimeZone.h"
#include "platform/fake/RecordingMessageBoxes.h"
#include "platform/fake/RecordingShell.h"
