#include "windows/frmMessageTrap.h"

#include <algorithm>

#include "automation/Error.h"
#include "system/ErrorReport.h"
#include "windows/trap/TrapListener.h"
#include "windows/windowsmessages.h"

namespace qor::windows {

frmMessageTrap::frmMessageTrap() : tbMessage(std::make_shared<trap::TextBox>()), alive_(std::make_shared<bool>(true)) {}

frmMessageTrap::~frmMessageTrap() {
    *alive_ = false;
    // The thread's hook may still point at this box; it must not call back here.
    tbMessage->setOnChange(nullptr);
    unload();
}

void frmMessageTrap::setCaption(const std::string& caption) {
    caption_ = caption;
    if (!loaded()) {
        // Also after an unload: a window loaded again raises its event again.
        tbMessage->setOnChange([this] { tbMessage_Change(); });
        hWnd_ = trap::createWindow();
        Form_Load();
    }
    if (!listener_) listener_ = std::make_unique<trap::TrapListener>(hWnd_);
    listenError_ = listener_->listen(caption_);
    // A window no other program can reach would let every notice fail
    // unseen: the user hears why, once for each time the window is loaded.
    if (!listenError_.empty() && !listenErrorReported_) {
        listenErrorReported_ = true;
        const automation::Error error(kListenErrorNumber, "Other programs cannot send notices to \"" + caption_ +
                                                              "\": " + listenError_ +
                                                              ". Set QOR_RUNTIME_DIR to a folder of your own.");
        try {
            system::reportUnexpectedError(error, "listen " + caption_);
        } catch (...) {
            // The report is all there is to do; the window still works inside the process.
        }
    }
}

void frmMessageTrap::Form_Load() { windowsmessages::hookWindow(hWnd_, tbMessage); }

void frmMessageTrap::unload() {
    listener_.reset();
    listenError_.clear();
    listenErrorReported_ = false;
    if (hWnd_ != 0) trap::destroyWindow(hWnd_);
    hWnd_ = 0;
    // Unloaded, the window object raises nothing more, even when the thread's hook
    // still leads another window's text to this box.
    tbMessage->setOnChange(nullptr);
}

void frmMessageTrap::deliver(std::uint32_t dwData, const std::string& bytes) {
    if (!loaded()) return;
    windowsmessages::COPYDATASTRUCT cds;
    cds.dwData = dwData;
    cds.cbData = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu));
    cds.lpData = bytes.data();
    trap::sendMessage(hWnd_, windowsmessages::WM_COPYDATA, 0, reinterpret_cast<trap::LPARAM>(&cds));
}

void frmMessageTrap::tbMessage_Change() {
    if (tbMessage->text().empty()) return;
    // The handlers get a copy: what they write into it is not read back.
    std::string text = tbMessage->text();
    const std::shared_ptr<bool> alive = alive_;
    messageReceived.raise(text);
    if (!*alive) return;
    tbMessage->setText(std::string());
}

}  // namespace qor::windows
