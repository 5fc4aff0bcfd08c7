#include "windows/trap/TrapSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qor::windows::trap {
namespace {

void put32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t get32(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un{}.sun_path) - 1;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left for poll(): -1 without a limit, 0 once the time is up.
int remainingMs(int timeoutMs, SteadyClock::time_point start) {
    if (timeoutMs < 0) return -1;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
    return spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
}

enum class Wait { Ready, TimedOut, Failed };

Wait waitFor(int fd, short events, int timeoutMs, SteadyClock::time_point start) {
    while (true) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, remainingMs(timeoutMs, start));
        if (rc > 0) return Wait::Ready;
        if (rc == 0) return Wait::TimedOut;
        if (errno != EINTR) return Wait::Failed;
    }
}

SendResult failure(SendStatus status, std::string message) {
    SendResult r;
    r.status = status;
    r.message = std::move(message);
    return r;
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

std::string prepareRuntimeDirectory() {
    const std::string dir = runtimeDirectory();
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create the runtime folder " + dir + ": " + std::strerror(errno);
    // lstat, not stat: a symbolic link planted under the shared /tmp must not
    // lead the trap into a folder someone else controls.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return "cannot read the runtime folder " + dir + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "the runtime folder " + dir + " is not a folder";
    if (st.st_uid != ::geteuid()) return "the runtime folder " + dir + " belongs to another user";
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return "cannot restrict the runtime folder " + dir + ": " + std::strerror(errno);
    return {};
}

std::string socketName(const std::string& caption) {
    static const char* hex = "0123456789ABCDEF";
    std::string name = "trap-";
    for (unsigned char c : caption) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        if (plain) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 0xF];
        }
    }
    // Leaves room for the folder in the address: a long caption still gets a name.
    constexpr std::size_t kLongest = 64;
    if (name.size() > kLongest) {
        const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(caption), QCryptographicHash::Sha256);
        name = "trap-sha256-" + digest.toHex().toStdString();
    }
    return name;
}

std::string socketPath(const std::string& caption) { return runtimeDirectory() + "/" + socketName(caption); }

bool peerIsUser(int fd, uid_t uid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == uid;
}

SendResult sendBlock(const std::string& caption, std::uint32_t dwData, const std::string& bytes, int timeoutMs) {
    const auto start = SteadyClock::now();
    const std::string path = socketPath(caption);
    const std::string noWindow = "no window with the caption \"" + caption + "\"";
    if (path.size() > kMaxSocketPath) return failure(SendStatus::Failed, "the runtime folder's path is too long");
    if (bytes.size() > 0xFFFFFFFFu) return failure(SendStatus::Failed, "the text is too long");

    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return failure(SendStatus::Failed, std::string("cannot create a socket: ") + std::strerror(errno));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR) return failure(SendStatus::NoWindow, noWindow);
        if (errno != EAGAIN && errno != EINPROGRESS)
            return failure(SendStatus::Failed, "cannot reach \"" + caption + "\": " + std::strerror(errno));
        // A full backlog: the trap is busy, the connection completes when it accepts.
        const Wait w = waitFor(fd.get(), POLLOUT, timeoutMs, start);
        if (w == Wait::TimedOut) return failure(SendStatus::TimedOut, "timed out waiting for \"" + caption + "\"");
        int soError = 0;
        socklen_t len = sizeof soError;
        if (w == Wait::Failed || ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0)
            return failure(SendStatus::NoWindow, noWindow);
    }
    // The text is for a trap of this user only, even in a folder set by the environment.
    if (!peerIsUser(fd.get(), ::geteuid()))
        return failure(SendStatus::Failed, "the window \"" + caption + "\" belongs to another user");

    BlockHeader header;
    header.dwData = dwData;
    header.cbData = static_cast<std::uint32_t>(bytes.size());
    std::uint8_t head[kHeaderSize];
    encodeHeader(header, head);
    std::string block(reinterpret_cast<const char*>(head), kHeaderSize);
    block += bytes;

    std::size_t sent = 0;
    while (sent < block.size()) {
        const ssize_t n = ::send(fd.get(), block.data() + sent, block.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Wait w = waitFor(fd.get(), POLLOUT, timeoutMs, start);
            if (w == Wait::TimedOut) return failure(SendStatus::TimedOut, "timed out sending to \"" + caption + "\"");
            if (w == Wait::Ready) continue;
        }
        return failure(SendStatus::Failed, "the window \"" + caption + "\" closed the connection");
    }

    std::uint8_t answer[kResultSize];
    std::size_t got = 0;
    while (got < kResultSize) {
        const ssize_t n = ::recv(fd.get(), answer + got, kResultSize - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Wait w = waitFor(fd.get(), POLLIN, timeoutMs, start);
            if (w == Wait::TimedOut)
                return failure(SendStatus::TimedOut, "timed out waiting for the answer of \"" + caption + "\"");
            if (w == Wait::Ready) continue;
        }
        return failure(SendStatus::Failed, "the window \"" + caption + "\" closed the connection without an answer");
    }
    SendResult r;
    r.status = SendStatus::Delivered;
    r.result = decodeResult(answer);
    return r;
}

}  // namespace qor::windows::trap
