#include "windows/trap/TrapSender.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "automation/CodePage.h"
#include "windows/trap/TrapFolder.h"

namespace qor::windows::trap {
namespace {

using SteadyClock = std::chrono::steady_clock;

class Deadline {
public:
    explicit Deadline(int timeoutMs) : timeoutMs_(timeoutMs), start_(SteadyClock::now()) {}
    bool unlimited() const { return timeoutMs_ < 0; }
    // Milliseconds left for poll(): -1 without a limit, 0 once the time is up.
    int remainingMs() const {
        if (timeoutMs_ < 0) return -1;
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start_).count();
        return spent >= timeoutMs_ ? 0 : static_cast<int>(timeoutMs_ - spent);
    }
    // "30 seconds", "0.3 seconds", "1 second", whatever the locale's decimal separator.
    std::string text() const {
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, timeoutMs_ / 1000.0);
        const std::string number(buffer, r.ptr);
        return number + (number == "1" ? " second" : " seconds");
    }

private:
    int timeoutMs_;
    SteadyClock::time_point start_;
};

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

enum class Wait { Ready, TimedOut, Failed };

Wait waitFor(int fd, short events, const Deadline& deadline) {
    while (true) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, deadline.remainingMs());
        if (rc > 0) return Wait::Ready;
        if (rc == 0) return Wait::TimedOut;
        if (errno != EINTR) return Wait::Failed;
    }
}

// How one try at one trap's socket ended.
enum class Outcome {
    Answered,
    TakenUnanswered,  // the trap read the whole block and is still busy with it
    TakenThenEnded,   // the trap read the whole block and hung up without answering
    NotTaken,         // the time ran out before the trap read the whole block
    Refused,          // nobody listens there: a trap that died
    Missing,          // the socket went away
    Junk,             // not a socket: nothing a trap put there
    Dropped,          // the trap hung up before reading the whole block
    Foreign,          // the peer is another user's
    Failed,           // this end could not go on
};

struct Attempt {
    Outcome outcome = Outcome::Failed;
    std::int32_t result = 0;
    std::string why;  // for Failed
};

void setBlocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// Connects the non-blocking socket; when the trap's backlog is full, waits for
// room, at most until the deadline (a blocking connect bounded by SO_SNDTIMEO:
// a Unix-domain socket has no connect that completes later). 0 or an errno.
int connectWaiting(int fd, const sockaddr_un& addr, const Deadline& deadline) {
    const auto* address = reinterpret_cast<const sockaddr*>(&addr);
    if (::connect(fd, address, sizeof addr) == 0) return 0;
    if (errno != EAGAIN && errno != EINTR) return errno;
    setBlocking(fd, true);
    int error = EAGAIN;
    while (deadline.remainingMs() != 0) {
        timeval tv{};
        if (!deadline.unlimited()) {
            const int ms = deadline.remainingMs();
            tv.tv_sec = ms / 1000;
            tv.tv_usec = (ms % 1000) * 1000;
        }
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (::connect(fd, address, sizeof addr) == 0) {
            error = 0;
            break;
        }
        error = errno;
        if (error != EINTR && error != EAGAIN) break;
        error = EAGAIN;
    }
    setBlocking(fd, false);
    return error;
}

Attempt tryReceiver(const std::string& path, const std::string& block, const Deadline& deadline) {
    Attempt a;
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) {
        a.why = "the runtime folder's path is too long for a socket: " + path;
        return a;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        a.outcome = Outcome::Missing;
        return a;
    }
    if (!S_ISSOCK(st.st_mode)) {
        a.outcome = Outcome::Junk;
        return a;
    }
    if (st.st_uid != ::geteuid()) {
        a.outcome = Outcome::Foreign;
        return a;
    }

    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        a.why = std::string("cannot create a socket: ") + std::strerror(errno);
        return a;
    }
    switch (const int error = connectWaiting(fd.get(), addr, deadline)) {
    case 0: break;
    case EAGAIN: a.outcome = Outcome::NotTaken; return a;
    case ECONNREFUSED: a.outcome = Outcome::Refused; return a;
    case ENOENT:
    case ENOTDIR: a.outcome = Outcome::Missing; return a;
    default: a.why = std::string("cannot connect: ") + std::strerror(error); return a;
    }
    // The text is for a trap of this user only, even in a folder set by the environment.
    if (!peerIsUser(fd.get(), ::geteuid())) {
        a.outcome = Outcome::Foreign;
        return a;
    }

    std::size_t sent = 0;
    while (sent < block.size()) {
        const ssize_t n = ::send(fd.get(), block.data() + sent, block.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Wait w = waitFor(fd.get(), POLLOUT, deadline);
            if (w == Wait::Ready) continue;
            // Hanging up before the block is whole leaves the trap nothing to raise.
            a.outcome = w == Wait::TimedOut ? Outcome::NotTaken : Outcome::Dropped;
            return a;
        }
        a.outcome = Outcome::Dropped;  // EPIPE, ECONNRESET: the trap went before it read the block
        return a;
    }

    std::uint8_t answer[kResultSize];
    std::size_t got = 0;
    while (got < kResultSize) {
        const ssize_t n = ::recv(fd.get(), answer + got, kResultSize - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            // A trap that hangs up with part of the block unread leaves an error
            // (ECONNRESET) here instead; a clean end means it had read all of it.
            a.outcome = Outcome::TakenThenEnded;
            return a;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const Wait w = waitFor(fd.get(), POLLIN, deadline);
            if (w == Wait::Ready) continue;
            if (w == Wait::TimedOut) {
                // Bytes still queued for the trap: it has not read the whole block.
                // The trap makes the read that ends a block only after checking
                // that its sender is still there, so hanging up now, after
                // looking, means it never raises it.
                int unread = 0;
                const bool known = ::ioctl(fd.get(), TIOCOUTQ, &unread) == 0;
                a.outcome = known && unread == 0 ? Outcome::TakenUnanswered : Outcome::NotTaken;
                return a;
            }
        }
        a.outcome = errno == ECONNRESET ? Outcome::Dropped : Outcome::Failed;
        if (a.outcome == Outcome::Failed) a.why = std::string("the connection failed: ") + std::strerror(errno);
        return a;
    }
    a.outcome = Outcome::Answered;
    a.result = decodeResult(answer);
    return a;
}

SendResult result(SendStatus status, std::string message, std::int32_t value = 0) {
    SendResult r;
    r.status = status;
    r.result = value;
    r.message = std::move(message);
    return r;
}

}  // namespace

SendResult sendBlock(const std::string& caption, std::uint32_t dwData, const std::string& bytes, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    const std::string quoted = "\"" + caption + "\"";
    const std::string noWindow = "no window with the caption " + quoted;
    if (bytes.size() > 0xFFFFFFFFu) return result(SendStatus::NoReceiver, "the text is too long");

    // Both folders must be this user's own before anything is sent into them.
    const std::string runtime = runtimeDirectory();
    const std::string folder = captionFolderPath(caption);
    for (const std::string* dir : {&runtime, &folder}) {
        bool missing = false;
        if (std::string problem = checkPrivateFolder(*dir, &missing); !problem.empty()) {
            // No folder yet: no trap has ever listened there.
            if (missing) return result(SendStatus::NoReceiver, noWindow);
            return result(SendStatus::NoReceiver, noWindow + " can be reached: " + problem);
        }
    }

    BlockHeader header;
    header.dwData = dwData;
    header.cbData = static_cast<std::uint32_t>(bytes.size());
    std::uint8_t head[kHeaderSize];
    encodeHeader(header, head);
    std::string block(reinterpret_cast<const char*>(head), kHeaderSize);
    block += bytes;

    std::string problem = noWindow;
    // A trap that hangs up before it read the block has ended, or dropped this
    // sender; either way the newest live trap is looked for again, a few times.
    for (int round = 0; round < 3; ++round) {
        bool again = false;
        for (const Receiver& r : listReceivers(folder)) {
            const Attempt a = tryReceiver(r.path, block, deadline);
            switch (a.outcome) {
            case Outcome::Answered: return result(SendStatus::Answered, {}, a.result);
            case Outcome::TakenUnanswered:
                return result(SendStatus::NotAnswered, quoted + " got the notice but has not answered within " +
                                                           deadline.text() +
                                                           ": it is still busy with it (a box waiting for OK, for "
                                                           "example)");
            case Outcome::TakenThenEnded:
                return result(SendStatus::NotAnswered, quoted + " got the notice but ended without answering");
            case Outcome::NotTaken:
                return result(SendStatus::NoReceiver, quoted + " did not take the notice within " + deadline.text() +
                                                          "; nothing was delivered");
            case Outcome::Refused: removeIfStale(folder, r.path); continue;
            case Outcome::Missing:
            case Outcome::Junk: continue;
            case Outcome::Foreign: problem = "the window " + quoted + " belongs to another user"; continue;
            case Outcome::Dropped:
                problem = "the window " + quoted + " closed the connection before taking the notice";
                again = true;
                break;
            case Outcome::Failed: return result(SendStatus::NoReceiver, "cannot reach " + quoted + ": " + a.why);
            }
            if (again) break;
        }
        if (!again) break;
    }
    return result(SendStatus::NoReceiver, problem);
}

std::string noticeBytes(const std::string& text) { return automation::utf8ToAnsi(text) + '\0'; }

SendResult sendNotice(const std::string& text, int timeoutMs, const std::string& caption) {
    return sendBlock(caption, 0, noticeBytes(text), timeoutMs);
}

}  // namespace qor::windows::trap
