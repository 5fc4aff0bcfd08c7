#include "windows/MessageTrap.h"

#include "windows/frmMessageTrap.h"

namespace qor::windows {
namespace {

MessageTrapFactory& factory() {
    static MessageTrapFactory f = nullptr;
    return f;
}

}  // namespace

std::unique_ptr<MessageTrap> createMessageTrap() {
    if (MessageTrapFactory f = factory()) return f();
    return std::make_unique<frmMessageTrap>();
}

void setMessageTrapFactory(MessageTrapFactory f) { factory() = f; }

}  // namespace qor::windows
