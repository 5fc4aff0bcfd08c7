#include "companion/Sound.h"

#include "companion/qt/QorSound.h"

namespace qor::companion {
namespace {
SoundFactory soundFactory = nullptr;
}

std::unique_ptr<Sound> createSound() {
    if (soundFactory) return soundFactory();
    return std::make_unique<QorSound>();
}

void setSoundFactory(SoundFactory factory) { soundFactory = factory; }

}  // namespace qor::companion
