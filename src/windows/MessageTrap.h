#pragma once
// The hidden window that turns a text sent by another program into the event
// messageReceived. Setting the caption creates the window and starts listening.
#include <cstdint>
#include <memory>
#include <string>

#include "automation/Event.h"

namespace qor::windows {

class MessageTrap {
public:
    virtual ~MessageTrap() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual std::string caption() const = 0;
    // Destroys the window; the trap receives nothing afterwards.
    virtual void unload() = 0;
    // Hands the trap a block as if it had arrived from a sender (dwData, the bytes).
    virtual void deliver(std::uint32_t dwData, const std::string& bytes) = 0;

    automation::Event<std::string> messageReceived;
};

// Makes the trap windows of the fixture list.
class MessageTrapFactory {
public:
    virtual ~MessageTrapFactory() = default;
    virtual std::unique_ptr<MessageTrap> create() = 0;
};

// A trap window object (not yet loaded) from the factory in force
// (windows/Services.h): the real one unless replaced.
std::unique_ptr<MessageTrap> createMessageTrap();

}  // namespace qor::windows
