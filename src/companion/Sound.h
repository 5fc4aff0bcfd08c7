#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace qor::companion {

// The three Boolean flags of playSound's long form, as bits in the order the
// callers pass them. The library's own callers all pass false, false, true
// (Third). The players of this library play every sound asynchronously,
// overlapping any still playing, whatever the flags say: they are accepted for
// the callers' sake and change nothing (see companion/qt/QorSound.h).
enum class PlayFlags : std::uint8_t {
    None = 0,
    First = 1 << 0,
    Second = 1 << 1,
    Third = 1 << 2,
};

constexpr PlayFlags operator|(PlayFlags a, PlayFlags b) {
    return static_cast<PlayFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has(PlayFlags flags, PlayFlags flag) {
    return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(flag)) != 0;
}

// The companion sound player, `sound`. A missing file or a machine without
// audio is silent and never fails the caller.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void playSound(const std::string& appPath, std::int32_t number, const std::string& name) = 0;
    virtual void playSound(const std::string& appPath, std::int32_t number, const std::string& name,
                           PlayFlags flags) = 0;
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
