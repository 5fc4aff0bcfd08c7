#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace qor::companion {

// The companion sound player, `sound`. A missing file or a machine without
// audio is silent and never fails the caller.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void playSound(const std::string& appPath, std::int32_t number, const std::string& name) = 0;
    virtual void playSound(const std::string& appPath, std::int32_t number, const std::string& name, bool flag1,
                           bool flag2, bool flag3) = 0;
};

// Creates the sound player a control or window places on its surface; the real
// one unless a factory is set (tests, the scriptable host).
std::unique_ptr<Sound> createSound();
using SoundFactory = std::unique_ptr<Sound> (*)();
void setSoundFactory(SoundFactory factory);  // nullptr: the real player

}  // namespace qor::companion
