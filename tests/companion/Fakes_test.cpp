// The recording fakes stand in for the companion controls in other tests, so
// their bookkeeping must match the real controls' rules.
#include <gtest/gtest.h>

#include "companion/Services.h"
#include "companion/fake/RecordingScrollbox.h"
#include "companion/fake/RecordingSound.h"

namespace qor::companion::fake {
namespace {

// Both players, made by separate createSound calls, must write into the one list held by sounds,
// in call order. The first call leaves the flags out and must still be logged with
// PlayFlags::None.
TEST(RecordingSound, ScopedFactoryRecordsBothFormsAcrossPlayersAndRestores) {
    {
        RecordingSounds sounds;
        ScopedServices scope{{.sounds = &sounds}};
        auto a = createSound();
        auto b = createSound();
        a->playSound("/app/", 1, "g1_s02");
        b->playSound("/app/", 1, "g1_s11", PlayFlags::Third);
        EXPECT_EQ(sounds.created(), 2);
        ASSERT_EQ(sounds.calls().size(), 2u);
        EXPECT_EQ(sounds.calls()[0], (SoundCall{"/app/", 1, "g1_s02", 3, PlayFlags::None}));
        EXPECT_EQ(sounds.calls()[1], (SoundCall{"/app/", 1, "g1_s11", 6, PlayFlags::Third}));
    }
    // The block has ended, so the scoped replacement is gone and the factory must hand out
    // something other than a recording player. The temporary pointer lives to the end of the
    // statement, so the cast reads a live object.
    EXPECT_EQ(dynamic_cast<RecordingSound*>(createSound().get()), nullptr);
}

TEST(RecordingScrollbox, SelectWithFlagChoosesOnlyKnownKeys) {
    RecordingScrollboxes boxes;
    ScopedServices scope{{.scrollboxes = &boxes}};
    auto box = createScrollbox();
    // last() must be the very object the factory returned, because the test reaches the recording
    // members through it.
    ASSERT_EQ(boxes.last(), box.get());
    RecordingScrollbox& fake = *boxes.last();
    std::vector<std::string> chosen;
    fake.itemChosen.connect([&](std::string& key) { chosen.push_back(key); });

    fake.addItem("3", "Cup", std::int32_t{1});
    fake.addItem("10", "League", std::int16_t{0});
    fake.selectItem(std::int32_t{10}, false);
    EXPECT_EQ(fake.selectedKey(), "10");
    // Only key 3 is known, so it alone is reported. The unknown 99 and the null then drop the
    // selection, which is why selectedKey ends empty.
    fake.selectItem(std::int32_t{3}, true);
    fake.selectItem(std::int32_t{99}, true);
    fake.selectItem(automation::Variant::null(), true);
    EXPECT_EQ(chosen, (std::vector<std::string>{"3"}));
    EXPECT_EQ(fake.selectedKey(), "");

    fake.choose("42");  // a key the list never held still reaches the host
    fake.place(0, 0, 200, 100);
    fake.clearItems();
    EXPECT_EQ(chosen.back(), "42");
    EXPECT_TRUE(fake.items().empty());
    EXPECT_EQ(fake.log().front(), "addItem(3, Cup, Long(1))");
    EXPECT_EQ(fake.placements().back(), (RecordingScrollbox::Placement{0, 0, 200, 100}));
}

}  // namespace
}  // namespace qor::companion::fake
