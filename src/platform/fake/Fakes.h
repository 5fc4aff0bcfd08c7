#pragma once
// The test doubles of the platform services, with the settable clock and the
// real zone and locale by name that tests pair them with.
#include "platform/SettableClock.h"
#include "platform/fake/FakePictures.h"
#include "platform/fake/FakeScreen.h"
#include "platform/fake/FixedTimeZone.h"
#include "platform/fake/MemoryRegistry.h"
#include "platform/fake/RecordingMessageBoxes.h"
#include "platform/fake/RecordingShell.h"
#include "platform/qt/NamedLocale.h"
#include "platform/qt/NamedTimeZone.h"
