#pragma once
// The companion controls' replaceable parts: the makers of the sound players
// and scroll lists that controls and windows place on their surfaces. Replaced
// as the platform's are (platform/Services.h): for a scope with ScopedServices,
// for the process with set().
#include "platform/Seams.h"

namespace qor::companion {

class SoundFactory;
class ScrollboxFactory;

struct Services {
    SoundFactory* sounds = nullptr;
    ScrollboxFactory* scrollboxes = nullptr;

    static constexpr auto members = std::tuple{&Services::sounds, &Services::scrollboxes};
};

using ScopedServices = platform::ScopedOverrides<Services>;
inline void set(const Services& s) { platform::setOverrides(s); }

}  // namespace qor::companion
