/*
 * Creates message traps through the factory in force, which is the one registered in Services or
 * else RealTraps, whose traps are frmMessageTrap objects. The caller owns the returned trap.
 */
#include "windows/MessageTrap.h"

#include "windows/Services.h"
#include "windows/frmMessageTrap.h"

namespace qor::windows {
namespace {

class RealTraps : public MessageTrapFactory {
public:
    std::unique_ptr<MessageTrap> create() override { return std::make_unique<frmMessageTrap>(); }
};

std::unique_ptr<MessageTrapFactory> makeRealTraps() { return std::make_unique<RealTraps>(); }

}  // namespace

std::unique_ptr<MessageTrap> createMessageTrap() {
    return platform::replacementOrReal(platform::overrides<Services>().messageTraps, &makeRealTraps).create();
}

}  // namespace qor::windows
