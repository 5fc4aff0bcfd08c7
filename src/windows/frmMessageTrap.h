#pragma once
// The hidden trap window: never shown, reachable by other programs through its
// caption, with the text box tbMessage whose change raises messageReceived.
#include <cstdint>
#include <memory>
#include <string>

#include "automation/ErrorTable.h"
#include "windows/MessageTrap.h"
#include "windows/trap/TextBox.h"
#include "windows/trap/TrapWindow.h"

namespace qor::windows {

namespace trap {
class TrapListener;
}

class frmMessageTrap final : public MessageTrap {
public:
    frmMessageTrap();
    ~frmMessageTrap() override;

    // The first caption creates the window, which hooks itself as it loads; a
    // later one renames it, so senders find it under the new caption.
    void setCaption(const std::string& caption) override;
    std::string caption() const override { return caption_; }
    void unload() override;
    void deliver(std::uint32_t dwData, const std::string& bytes) override;

    bool loaded() const { return hWnd_ != 0; }
    trap::HWND hWnd() const { return hWnd_; }
    // Why other programs cannot reach the window (the runtime folder is not
    // usable, ...); empty while it listens or before it is loaded. It is also
    // reported through the unexpected-error report, once per load, under the
    // context "listen " and the caption.
    const std::string& listenError() const { return listenError_; }
    static constexpr std::int32_t kListenErrorNumber = automation::errc::PathFileAccessError;
    // The window's listener, while loaded (for tests).
    const trap::TrapListener* listener() const { return listener_.get(); }

    const std::shared_ptr<trap::TextBox> tbMessage;

private:
    void Form_Load();
    void tbMessage_Change();

    std::string caption_;
    trap::HWND hWnd_ = 0;
    std::unique_ptr<trap::TrapListener> listener_;
    std::string listenError_;
    bool listenErrorReported_ = false;
    std::shared_ptr<bool> alive_;
};

}  // namespace qor::windows
