#pragma once
// The real `sound`: a named sound is the WAV file
//     <application folder> sounds\<name>.wav
// (found through system::appFile, so letter case need not match), played with
// QSoundEffect. Mono or stereo PCM WAV files play; anything else is silent.
//
// playSound never blocks and never fails its caller: a missing file, an
// unreadable one, a machine without an audio device or a process without a
// Qt application all mean silence. The number is how many times the sound
// plays in a row (1 once; below 1 counts as 1, above 10 as 10). The flags of
// the long form are accepted for the callers' sake and change nothing: every
// sound plays asynchronously, overlapping any still playing, and keeps playing
// after the player that started it is gone (a box that plays its OK sound and
// closes at once still lets it be heard).
#include <cstdint>
#include <string>

#include "companion/Sound.h"

namespace qor::companion {

class QorSound : public Sound {
public:
    void playSound(const std::string& appPath, std::int32_t number, const std::string& name) override;
    void playSound(const std::string& appPath, std::int32_t number, const std::string& name, PlayFlags flags) override;

    // The file a named sound is read from.
    static std::string soundFile(const std::string& appPath, const std::string& name);
};

}  // namespace qor::companion
