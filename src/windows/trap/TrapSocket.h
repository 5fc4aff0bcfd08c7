#pragma once
// The wire both ends of the message trap speak: a Unix-domain stream socket per
// trap window, in a per-user runtime folder, named after the window's caption.
// A sender writes the 12-byte block header (dwData, cbData, reserved; 32-bit
// little-endian each) and cbData bytes, then waits for the 4-byte little-endian
// result, which the trap writes only after its handlers have returned.
//
// Only Qt Core and POSIX: qor-notify builds this file without the window layer.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::windows::trap {

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kResultSize = 4;
inline constexpr const char* kDefaultCaption = "QORMessageTrap";

struct BlockHeader {
    std::uint32_t dwData = 0;
    std::uint32_t cbData = 0;
    std::uint32_t reserved = 0;
};

void encodeHeader(const BlockHeader& header, std::uint8_t (&out)[kHeaderSize]);
BlockHeader decodeHeader(const std::uint8_t (&in)[kHeaderSize]);
void encodeResult(std::int32_t result, std::uint8_t (&out)[kResultSize]);
std::int32_t decodeResult(const std::uint8_t (&in)[kResultSize]);

// $QOR_RUNTIME_DIR, else $XDG_RUNTIME_DIR/qor, else /tmp/qor-<uid>.
std::string runtimeDirectory();
// Creates the runtime folder with mode 0700, or checks that the existing one is a
// real folder of this user (tightening its mode when it is ours but open to
// others). Empty on success, else why it cannot be used.
std::string prepareRuntimeDirectory();

// The socket's file name for a caption: letters, digits, '-' and '_' stand for
// themselves and every other byte is %XX, so no caption can name a path outside
// the runtime folder; a caption too long for a socket address is named by its
// SHA-256 instead.
std::string socketName(const std::string& caption);
// runtimeDirectory() + '/' + socketName(caption).
std::string socketPath(const std::string& caption);

// True when the process at the other end of the connected socket fd runs as uid
// (its effective user at connect time, as the kernel recorded it).
bool peerIsUser(int fd, uid_t uid);

enum class SendStatus { Delivered, NoWindow, TimedOut, Failed };

struct SendResult {
    SendStatus status = SendStatus::Failed;
    std::int32_t result = 0;  // what the trap answered, when delivered
    std::string message;      // one line for the user, when not delivered
};

// Sends one block to the trap window with this caption and waits for its result.
// timeoutMs < 0 waits without limit, as a sender to a window does.
SendResult sendBlock(const std::string& caption, std::uint32_t dwData, const std::string& bytes, int timeoutMs);

}  // namespace qor::windows::trap
