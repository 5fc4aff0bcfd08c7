#pragma once
// Trap windows that listen nowhere and only record; a test hands one what
// another program would send with deliver(). A test puts the maker in place
// with windows::ScopedServices scope{{.messageTraps = &traps}}.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "windows/MessageTrap.h"

namespace qor::windows::fake {

// What became of one trap window, kept after the window itself is gone.
struct TrapState {
    std::string caption;
    bool unloaded = false;
};

class RecordingMessageTrap : public MessageTrap {
public:
    explicit RecordingMessageTrap(std::shared_ptr<TrapState> state) : state_(std::move(state)) {}
    void setCaption(const std::string& caption) override { state_->caption = caption; }
    std::string caption() const override { return state_->caption; }
    void unload() override { state_->unloaded = true; }
    // The text up to its first zero, as the real trap reads it; nothing once unloaded or for an empty text.
    void deliver(std::uint32_t, const std::string& bytes) override {
        if (state_->unloaded) return;
        std::string text = bytes.substr(0, bytes.find('\0'));
        if (!text.empty()) messageReceived.raise(text);
    }

private:
    std::shared_ptr<TrapState> state_;
};

class RecordingMessageTraps : public MessageTrapFactory {
public:
    std::unique_ptr<MessageTrap> create() override {
        created_.push_back(std::make_shared<TrapState>());
        return std::make_unique<RecordingMessageTrap>(created_.back());
    }
    // Every trap made, oldest first.
    const std::vector<std::shared_ptr<TrapState>>& created() const { return created_; }

private:
    std::vector<std::shared_ptr<TrapState>> created_;
};

}  // namespace qor::windows::fake
