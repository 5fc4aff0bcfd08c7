#include "windows/trap/TrapListener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "windows/trap/TrapSocket.h"
#include "windows/windowsmessages.h"

namespace qor::windows::trap {
namespace {

std::atomic<int> gBlockTimeLimitMs{5000};

constexpr std::size_t kKept = windowsmessages::kBufferSize;

// Qt objects whose signal may be running when they go: deleted by the loop.
void release(QObject* object) {
    if (!object) return;
    object->disconnect();
    object->deleteLater();
}

}  // namespace

struct TrapListener::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* timer = nullptr;
    std::uint8_t header[kHeaderSize] = {};
    std::size_t headerGot = 0;
    bool inBody = false;
    BlockHeader block;
    std::uint32_t remaining = 0;
    std::uint8_t kept[kKept] = {};
    std::size_t keptLength = 0;

    void reset() {
        headerGot = 0;
        inBody = false;
        remaining = 0;
        keptLength = 0;
    }
};

void TrapListener::setBlockTimeLimit(int ms) { gBlockTimeLimitMs = std::max(1, ms); }
int TrapListener::blockTimeLimit() { return gBlockTimeLimitMs; }

TrapListener::TrapListener(HWND target) : target_(target), alive_(std::make_shared<bool>(true)) {}

TrapListener::~TrapListener() {
    *alive_ = false;
    close();
}

std::string TrapListener::listen(const std::string& caption) {
    close();
    if (std::string problem = prepareRuntimeDirectory(); !problem.empty()) return problem;
    const std::string path = socketPath(caption);
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return "the runtime folder's path is too long for a socket: " + path;

    // A socket of the same name is an earlier window with this caption: the new
    // window takes the name over, as the newest window is the one a sender
    // finds. Anything else there was not put there by a trap and is left alone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return "something other than a trap's socket is in the way: " + path;
        ::unlink(path.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::string("cannot create a socket: ") + std::strerror(errno);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 || ::stat(path.c_str(), &st) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        return "cannot listen at " + path + ": " + why;
    }
    fd_ = fd;
    path_ = path;
    inode_ = st.st_ino;
    device_ = st.st_dev;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] { acceptPending(); });
    return {};
}

void TrapListener::close() {
    while (!connections_.empty()) closeConnection(connections_.begin()->first);
    if (fd_ < 0) return;
    release(notifier_);
    notifier_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    // Only our own name: a later window of the same caption may have taken it over.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_ && st.st_dev == device_) ::unlink(path_.c_str());
    path_.clear();
}

void TrapListener::acceptPending() {
    while (fd_ >= 0) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN: nothing more waiting; anything else: try again on the next wake-up
        }
        if (!peerIsUser(fd, ::geteuid()) || connections_.size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        const std::uint64_t id = ++nextId_;
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        c->timer = new QTimer();
        c->timer->setSingleShot(true);
        QObject::connect(c->notifier, &QSocketNotifier::activated, [this, id] { readFrom(id); });
        QObject::connect(c->timer, &QTimer::timeout, [this, id] { closeConnection(id); });
        c->timer->start(blockTimeLimit());
        connections_.emplace(id, std::move(c));
    }
}

void TrapListener::readFrom(std::uint64_t id) {
    std::uint8_t scratch[4096];
    // A sender pouring out a huge block gets its turn in slices, so the thread
    // keeps serving its other events (and the block's time limit) meanwhile.
    std::size_t budget = 64 * 1024;
    while (budget > 0) {
        auto it = connections_.find(id);
        if (it == connections_.end()) return;
        Connection& c = *it->second;

        std::uint8_t* into;
        std::size_t want;
        if (!c.inBody) {
            into = c.header + c.headerGot;
            want = kHeaderSize - c.headerGot;
        } else if (c.keptLength < kKept) {
            into = c.kept + c.keptLength;
            want = std::min<std::size_t>(c.remaining, kKept - c.keptLength);
        } else {
            // Beyond the buffer: read and dropped, in pieces of a fixed size.
            into = scratch;
            want = std::min<std::size_t>(c.remaining, sizeof scratch);
        }

        if (want > 0) {
            const ssize_t n = ::recv(c.fd, into, want, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                // The peer left, or failed; a block it did not finish is no message.
                closeConnection(id);
                return;
            }
            const auto got = static_cast<std::size_t>(n);
            budget -= std::min(budget, got);
            if (!c.inBody) {
                c.headerGot += got;
                if (c.headerGot < kHeaderSize) continue;
                c.block = decodeHeader(c.header);
                c.inBody = true;
                c.remaining = c.block.cbData;
                c.keptLength = 0;
            } else {
                if (into != scratch) c.keptLength += got;
                c.remaining -= static_cast<std::uint32_t>(got);
            }
        }
        if (c.inBody && c.remaining == 0 && !deliverBlock(id)) return;
    }
}

bool TrapListener::deliverBlock(std::uint64_t id) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return false;
    Connection& c = *it->second;
    // This connection waits for its answer; others may still be served, nested
    // inside the handlers, as a window's messages are inside a modal loop.
    c.notifier->setEnabled(false);
    c.timer->stop();

    std::uint8_t bytes[kKept];
    std::memcpy(bytes, c.kept, c.keptLength);
    windowsmessages::COPYDATASTRUCT cds;
    cds.dwData = c.block.dwData;
    cds.cbData = static_cast<std::uint32_t>(c.keptLength);
    cds.lpData = bytes;

    const std::shared_ptr<bool> alive = alive_;
    LRESULT result = 0;
    try {
        result = sendMessage(target_, windowsmessages::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    } catch (...) {
        // An error of a handler cannot travel through the event loop; the sender
        // still gets its answer and the trap keeps listening.
    }
    // A handler may have unloaded the trap, or closed this connection.
    if (!*alive) return false;
    it = connections_.find(id);
    if (it == connections_.end()) return false;
    Connection& after = *it->second;

    std::uint8_t answer[kResultSize];
    encodeResult(static_cast<std::int32_t>(result), answer);
    if (::send(after.fd, answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(sizeof answer)) {
        closeConnection(id);
        return false;
    }
    after.reset();
    after.notifier->setEnabled(true);
    after.timer->start(blockTimeLimit());
    return true;
}

void TrapListener::closeConnection(std::uint64_t id) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return;
    std::unique_ptr<Connection> c = std::move(it->second);
    connections_.erase(it);
    c->notifier->setEnabled(false);
    release(c->notifier);
    c->timer->stop();
    release(c->timer);
    ::close(c->fd);
}

}  // namespace qor::windows::trap
