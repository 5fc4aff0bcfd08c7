#pragma once
// The windows layer's replaceable parts: the library's own windows as the
// controls open them, and the maker of message-trap windows. Replaced as the
// platform's are (platform/Services.h): for a scope with ScopedServices, for
// the process with set().
#include "platform/Seams.h"

namespace qor::windows {

class Dialogs;
class MessageTrapFactory;

struct Services {
    Dialogs* dialogs = nullptr;
    MessageTrapFactory* messageTraps = nullptr;

    static constexpr auto members = std::tuple{&Services::dialogs, &Services::messageTraps};
};

using ScopedServices = platform::ScopedOverrides<Services>;
inline void set(const Services& s) { platform::setOverrides(s); }

}  // namespace qor::windows
