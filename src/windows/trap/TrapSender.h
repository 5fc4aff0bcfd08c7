#pragma once
// The sending end of the message trap: what qor-notify and every other program
// that tells a running list something calls. A notice goes to the newest live
// trap window of the caption; when that one has ended, to the one before it.
//
// Only Qt Core and POSIX: qor-notify builds this file without the window layer.
#include <cstdint>
#include <string>

#include "windows/trap/TrapSocket.h"

namespace qor::windows::trap {

// What became of a notice. Only Answered and NotAnswered mean that a trap took
// it; after NoReceiver nothing is raised anywhere, so sending again is safe.
enum class SendStatus {
    Answered,     // a trap took the block and its handlers returned; result is its answer
    NotAnswered,  // a trap took the block but gave no answer in time (its handlers are still
                  // running, a box waiting for OK, for example) or ended before it answered
    NoReceiver,   // no trap took the block: none listens, or none took it in time
};

struct SendResult {
    SendStatus status = SendStatus::NoReceiver;
    std::int32_t result = 0;  // what the trap answered, when Answered
    std::string message;      // one sentence for the user, unless Answered
};

inline constexpr int kDefaultSendTimeoutMs = 30000;

// Sends one block to the newest live trap window with this caption and waits
// for its answer, at most timeoutMs in all (connecting to a trap that serves as
// many senders as it takes at once included); timeoutMs < 0 waits without limit,
// as a sender to a window does. Sockets of traps that died are removed on the way.
SendResult sendBlock(const std::string& caption, std::uint32_t dwData, const std::string& bytes, int timeoutMs);

// A text (UTF-8) as a notice carries it: in the Windows-1252 code page with its zero byte.
std::string noticeBytes(const std::string& text);
// sendBlock(caption, 0, noticeBytes(text), timeoutMs).
SendResult sendNotice(const std::string& text, int timeoutMs = kDefaultSendTimeoutMs,
                      const std::string& caption = kDefaultCaption);

}  // namespace qor::windows::trap
