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

// Makes the sound players that controls and windows place on their surfaces.
class SoundFactory {
public:
    virtual ~SoundFactory() = default;
    virtual std::unique_ptr<Sound> create() = 0;
};

// A new player from the factory in force (companion/Services.h): the real one
// unless a test or a host has put its own in place.
std::unique_ptr<Sound> createSound();

}  // namespace qor::companion
