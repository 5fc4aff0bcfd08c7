#pragma once
// The wire both ends of the message trap speak: Unix-domain stream sockets in a
// per-user runtime folder. Every caption has a folder of its own there, and each
// trap window of that caption listens on a socket of its own in it (see
// TrapFolder.h). A sender writes the 12-byte block header (dwData, cbData,
// reserved; 32-bit little-endian each) and cbData bytes, then waits for the
// 4-byte little-endian result, which the trap writes only after its handlers
// have returned.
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

// Why the folder may not hold a trap's sockets, empty when it may: it must be a
// real folder (not a symbolic link) of this user that no one else may enter.
// Both ends check it, so neither follows a folder another user has planted.
// *missing tells whether it failed only because the folder does not exist.
std::string checkPrivateFolder(const std::string& dir, bool* missing = nullptr);
// Creates the folder with mode 0700, or checks the existing one as above,
// tightening its mode when it is ours but open to others. Empty on success,
// else why it cannot be used.
std::string preparePrivateFolder(const std::string& dir);
// preparePrivateFolder(runtimeDirectory()).
std::string prepareRuntimeDirectory();

// The name of a caption's folder: letters, digits, '-' and '_' stand for
// themselves and every other byte is %XX, so no caption can name a path outside
// the runtime folder; a caption too long for a socket address is named by its
// SHA-256 instead.
std::string captionFolderName(const std::string& caption);
// runtimeDirectory() + '/' + captionFolderName(caption).
std::string captionFolderPath(const std::string& caption);

// True when the process at the other end of the connected socket fd runs as uid
// (its effective user at connect time, as the kernel recorded it).
bool peerIsUser(int fd, uid_t uid);

}  // namespace qor::windows::trap
