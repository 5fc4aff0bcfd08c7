#include "windows/trap/TrapListener.h"

#include <poll.h>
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
#include <vector>

#include "windows/trap/TrapFolder.h"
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
    const std::string folder = captionFolderPath(caption);
    // Where a caption's folder now is, a trap of an earlier layout kept its one
    // socket; one left behind by a trap that died is in the way of nothing.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && probe(folder) == Probe::Stale)
        ::unlink(folder.c_str());
    if (std::string problem = preparePrivateFolder(folder); !problem.empty()) return problem;

    // Under the lock no other trap takes a number and no one removes a socket
    // that has been bound but is not listening yet.
    const FolderLock lock(folder, 5000);
    if (!lock.held()) return "cannot lock the folder " + folder + ": another program holds it";
    removeStaleLocked(folder);
    const std::vector<Receiver> others = listReceivers(folder);
    std::uint64_t order = others.empty() ? 1 : others.front().order + 1;

    for (int tries = 0; tries < 8; ++tries, ++order) {
        const std::string path = folder + "/" + std::to_string(order);
        sockaddr_un addr{};
        if (path.size() >= sizeof addr.sun_path) return "the runtime folder's path is too long for a socket: " + path;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return std::string("cannot create a socket: ") + std::strerror(errno);
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EADDRINUSE) continue;  // something of that name that is not a trap's
            return "cannot listen at " + path + ": " + std::strerror(error);
        }
        if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0 || ::stat(path.c_str(), &st) != 0) {
            const std::string why = std::strerror(errno);
            ::unlink(path.c_str());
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
    return "cannot listen in " + folder + ": every name tried is taken";
}

void TrapListener::close() {
    while (!connections_.empty()) closeConnection(connections_.begin()->first);
    if (fd_ < 0) return;
    release(notifier_);
    notifier_ = nullptr;
    // The name goes before the socket closes: while it listens no one else can
    // have removed it or bound the name anew, so the file is surely ours.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_ && st.st_dev == device_) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

void TrapListener::acceptPending() {
    while (fd_ >= 0) {
        if (connections_.size() >= kMaxConnections && !closeFinished()) {
            // Every place taken by a sender that still waits: the next ones wait
            // in the backlog until a connection ends (closeConnection resumes).
            notifier_->setEnabled(false);
            return;
        }
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN: nothing more waiting; anything else: try again on the next wake-up
        }
        if (!peerIsUser(fd, ::geteuid())) {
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

bool TrapListener::closeFinished() {
    // A sender that has gone may not have been noticed yet: its hang-up waits
    // in the loop behind this accept. Only senders still there count.
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    for (const auto& [id, c] : connections_) {
        fds.push_back(pollfd{c->fd, POLLIN, 0});
        ids.push_back(id);
    }
    if (::poll(fds.data(), fds.size(), 0) <= 0) return false;
    bool closed = false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLHUP | POLLERR)) == 0) continue;
        closeConnection(ids[i]);
        closed = true;
    }
    return closed;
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
        // A sender that timed out first checks whether the trap has read its
        // whole block, then hangs up and reports whether the notice arrived. The
        // read that may take a block's last byte comes only after checking that
        // its sender is still there, so the two never disagree on a loss. (A
        // block without a body raises nothing: it needs no check.)
        if (c.inBody && want == c.remaining && !senderStillThere(c.fd)) {
            closeConnection(id);
            return;
        }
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
        if (c.inBody && c.remaining == 0 && !deliverBlock(id)) return;
    }
}

bool TrapListener::senderStillThere(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) >= 0 && (p.revents & (POLLHUP | POLLERR)) == 0;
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
    // A place is free again for a sender waiting in the backlog.
    if (fd_ >= 0 && notifier_ && !notifier_->isEnabled()) notifier_->setEnabled(true);
}

}  // namespace qor::windows::trap
