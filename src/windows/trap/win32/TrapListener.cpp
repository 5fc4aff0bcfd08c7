// On Windows other programs reach the trap window itself: listening as a
// caption is giving the window that caption, and the system delivers each
// WM_COPYDATA to its procedure on the thread that owns it, also inside modal
// loops. The system keeps senders of another desktop or session away, and a
// block is copied by the system, so there is nothing to read or time out here.
#include "windows/trap/TrapListener.h"

#include "automation/CodePage.h"

namespace qor::windows::trap {

bool setCaption(HWND hWnd, const char* ansiCaption);

namespace {
int blockLimitMs = 0;
}

struct TrapListener::Connection {};

TrapListener::TrapListener(HWND target) : target_(target), alive_(std::make_shared<bool>(true)) {}

TrapListener::~TrapListener() { close(); }

std::string TrapListener::listen(const std::string& caption) {
    if (!setCaption(target_, automation::utf8ToAnsi(caption).c_str())) {
        fd_ = -1;
        return "The trap window could not be given its caption.";
    }
    fd_ = 0;
    path_ = caption;
    return {};
}

void TrapListener::close() {
    if (fd_ >= 0) setCaption(target_, "");
    fd_ = -1;
    path_.clear();
}

void TrapListener::setBlockTimeLimit(int ms) { blockLimitMs = ms; }
int TrapListener::blockTimeLimit() { return blockLimitMs; }

void TrapListener::acceptPending() {}
void TrapListener::readFrom(std::uint64_t) {}
bool TrapListener::deliverBlock(std::uint64_t) { return false; }
void TrapListener::closeConnection(std::uint64_t) {}

}  // namespace qor::windows::trap
