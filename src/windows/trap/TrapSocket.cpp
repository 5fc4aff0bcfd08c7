/*
 * Turns block headers and results into fixed-order bytes and back, and works out and vets the
 * folders that trap sockets live in. A folder's path starts at runtimeDirectory(), gets the
 * caption's encoded name appended, and is then checked or created. Nothing is cached, so the
 * environment is read again on each call. The folder checks answer with a sentence for the user,
 * or an empty string when all is well.
 */
#include "windows/trap/TrapSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qor::windows::trap {
namespace {

// Shifting makes the byte order independent of the host: 0x01020304 is stored as 04 03 02 01.
void put32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t get32(const std::uint8_t* in) {
    // Widened before the shift: a plain byte would promote to signed int, which 0x80 << 24
    // overflows.
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Unset and empty variables look alike here, so runtimeDirectory() passes over both.
std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

void encodeHeader(const BlockHeader& header, std::uint8_t (&out)[kHeaderSize]) {
    put32(out, header.dwData);
    put32(out + 4, header.cbData);
    put32(out + 8, header.reserved);
}

BlockHeader decodeHeader(const std::uint8_t (&in)[kHeaderSize]) {
    return BlockHeader{get32(in), get32(in + 4), get32(in + 8)};
}

void encodeResult(std::int32_t result, std::uint8_t (&out)[kResultSize]) {
    put32(out, static_cast<std::uint32_t>(result));
}

std::int32_t decodeResult(const std::uint8_t (&in)[kResultSize]) { return static_cast<std::int32_t>(get32(in)); }

std::string runtimeDirectory() {
    if (std::string dir = envOrEmpty("QOR_RUNTIME_DIR"); !dir.empty()) return dir;
    if (std::string xdg = envOrEmpty("XDG_RUNTIME_DIR"); !xdg.empty()) return xdg + "/qor";
    return "/tmp/qor-" + std::to_string(::geteuid());
}

std::string checkPrivateFolder(const std::string& dir, bool* missing) {
    // lstat, not stat: a symbolic link planted under the shared /tmp must not
    // lead either end into a folder someone else controls.
    struct stat st {};
    if (missing) *missing = false;
    if (::lstat(dir.c_str(), &st) != 0) {
        // Only ENOENT counts as missing; sendBlock() then reports that no window exists instead of
        // a folder problem.
        if (missing) *missing = errno == ENOENT;
        return "cannot read the folder " + dir + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "the folder " + dir + " is not a folder";
    if (st.st_uid != ::geteuid()) return "the folder " + dir + " belongs to another user";
    // 077 masks the group and other bits: 0700 passes, while 0750 leaves 050 and is refused.
    if ((st.st_mode & 077) != 0) return "the folder " + dir + " is open to other users";
    return {};
}

std::string preparePrivateFolder(const std::string& dir) {
    // Creates the last level only, so the runtime folder must exist before a caption's folder can.
    // EEXIST may also mean a file or a link, which the closing check rejects.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create the folder " + dir + ": " + std::strerror(errno);
    struct stat st {};
    // chmod follows symbolic links, hence the lstat conditions before it; whatever fails them is
    // left for checkPrivateFolder() to explain.
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 &&
        ::chmod(dir.c_str(), 0700) != 0)
        return "cannot restrict the folder " + dir + ": " + std::strerror(errno);
    return checkPrivateFolder(dir);
}

std::string prepareRuntimeDirectory() { return preparePrivateFolder(runtimeDirectory()); }

std::string captionFolderName(const std::string& caption) {
    static const char* hex = "0123456789ABCDEF";
    std::string name = "trap-";
    for (unsigned char c : caption) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        // '%' is itself escaped, so two captions can't share an escaped name: "a/b" gives
        // "trap-a%2Fb".
        if (plain) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 0xF];
        }
    }
    // Leaves room in the socket address for the runtime folder before it and a
    // trap's socket name after it, so a long caption still gets a name.
    constexpr std::size_t kLongest = 64;
    // The limit includes "trap-", leaving room for 59 plain bytes or 19 escaped ones (5 + 57 =
    // 62).
    if (name.size() > kLongest) {
        // Hashes the raw caption; 32 hex digits after the prefix always make 44 characters.
        const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(caption), QCryptographicHash::Sha256);
        name = "trap-sha256-" + digest.toHex().left(32).toStdString();
    }
    return name;
}

std::string captionFolderPath(const std::string& caption) { return runtimeDirectory() + "/" + captionFolderName(caption); }

bool peerIsUser(int fd, uid_t uid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // A peer whose credentials can't be read counts as someone else's.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == uid;
}

}  // namespace qor::windows::trap
