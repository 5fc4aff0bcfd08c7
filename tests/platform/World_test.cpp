// The seam idiom every layer uses, and the world a process builds on it.
#include "platform/World.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/Registry.h"
#include "platform/SettableClock.h"
#include "platform/TimeZone.h"
#include "platform/fake/MemoryRegistry.h"
#include "platform/fake/RecordingMessageBoxes.h"
#include "platform/fake/RecordingShell.h"

namespace qor::platform {
namespace {

using automation::Date;

TEST(Seams, ScopesReplaceOnlyWhatTheyNameAndRestoreInTurn) {
    // The scopes take pointers to these, so they are declared outside the blocks and outlive them.
    SettableClock first(Date::fromParts(2026, 1, 1)), second(Date::fromParts(2027, 1, 1));
    fake::RecordingShell shell;
    const Services before = current();
    {
        ScopedServices outer({.clock = &first, .shell = &shell});
        EXPECT_EQ(&clock(), &first);
        {
            ScopedServices inner({.clock = &second});
            EXPECT_EQ(&clock(), &second);
            // Qualified because the local variable shell hides the function of that name.
            EXPECT_EQ(&platform::shell(), &shell) << "a null member replaces nothing";
        }
        // The inner scope gives back the clock it found, which is the outer one's and not the one
        // from before both.
        EXPECT_EQ(&clock(), &first);
    }
    EXPECT_EQ(current().clock, before.clock);
    EXPECT_EQ(current().shell, before.shell);
}

TEST(PlatformWorld, BuildsEachPartFromItsOptionAndLeavesTheRestToTheMachine) {
    fake::RecordingMessageBoxes boxes;
    // Remembers the services in place, to check after the block that the world put them back.
    const Services before = current();
    {
        World world({.now = Date::fromParts(2026, 12, 20, 12, 0, 0),
                     .zone = "UTC-03:30",
                     .locale = "de_DE",
                     .registry = std::vector<RegistryValue>{{reg::HKEY_CURRENT_USER, "Software\\A", "v", "text"}},
                     .messageBoxes = &boxes});
        ASSERT_NE(world.clock(), nullptr);
        EXPECT_EQ(&clock(), world.clock());
        EXPECT_EQ(clock().utcNow(), Date::fromParts(2026, 12, 20, 12, 0, 0));
        // A fixed offset has no summer time, so July gives the plain 3 hours 30 minutes west:
        // -12600 seconds.
        EXPECT_EQ(timeZone().offsetAt(Date::fromParts(2026, 7, 1)).offsetSeconds, -(3 * 3600 + 1800));
        EXPECT_EQ(timeZone().id(), "UTC-03:30");
        EXPECT_EQ(locale().formatTime24(7, 5), "07:05");
        ASSERT_NE(world.registry(), nullptr);
        EXPECT_EQ(&registry(), world.registry());
        EXPECT_NE(world.registry()->text(reg::HKEY_CURRENT_USER).find("\"v\"=\"text\""), std::string::npos);
        EXPECT_EQ(&messageBoxes(), &boxes);
        EXPECT_EQ(current().shell, before.shell) << "no shell given: the machine's";
    }
    EXPECT_EQ(current().clock, before.clock);
    EXPECT_EQ(current().registry, before.registry);

    // Without options the world makes no parts of its own, its accessors give null, and the
    // current services stay as they were.
    World machine({});
    EXPECT_EQ(machine.clock(), nullptr);
    EXPECT_EQ(machine.registry(), nullptr);
    EXPECT_EQ(current().timeZone, before.timeZone);
}

TEST(PlatformWorld, NamesItsZonesAsTheZoneDatabaseOrAFixedOffset) {
    // London is an hour ahead in July through summer time. UTC+01:00 has the same offset that day,
    // and hasDaylightTime tells the two apart.
    EXPECT_EQ(makeTimeZone("Europe/London")->offsetAt(Date::fromParts(2026, 7, 1)).offsetSeconds, 3600);
    EXPECT_EQ(makeTimeZone("UTC+01:00")->offsetAt(Date::fromParts(2026, 7, 1)).offsetSeconds, 3600);
    EXPECT_FALSE(makeTimeZone("UTC+01:00")->hasDaylightTime());
    // An unknown zone name, an offset with one hour digit and 60 minutes, and a sign that is
    // neither plus nor minus.
    for (const char* bad : {"Nowhere/Atlantis", "UTC+1:60", "UTC*01:00"})
        EXPECT_THROW(makeTimeZone(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace qor::platform
