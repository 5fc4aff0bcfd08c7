/*
 * Makes sound players through the factory set in Services, or through QorSounds where none is set.
 * A replacement affects later createSound() calls; players already handed out belong to their
 * callers.
 */
#include "companion/Sound.h"

#include "companion/Services.h"
#include "companion/qt/QorSound.h"

namespace qor::companion {
namespace {

class QorSounds : public SoundFactory {
public:
    std::unique_ptr<Sound> create() override { return std::make_unique<QorSound>(); }
};

std::unique_ptr<SoundFactory> makeQorSounds() { return std::make_unique<QorSounds>(); }

}  // namespace

std::unique_ptr<Sound> createSound() {
    return platform::replacementOrReal(platform::overrides<Services>().sounds, &makeQorSounds).create();
}

}  // namespace qor::companion
