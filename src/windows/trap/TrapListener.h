#pragma once
// The receiving end of a trap window's socket, driven by the Qt event loop of
// the thread that created it, so every block reaches the window on that thread,
// also inside a modal loop that a handler opened (where it is handled nested).
//
// Each connection reads at most one block at a time into a fixed buffer: the
// first 255 bytes are kept, the rest is read and dropped, and a block that does
// not complete within the time limit closes its connection. A peer of another
// user is closed at once. So no sender can make the trap allocate without bound
// or stop the thread.
//
// The last bytes of a block are taken only after checking that its sender still
// waits: a sender that gave up has been told nothing arrived, so its block is
// dropped unraised. At most kMaxConnections senders are served at once; while
// that many are connected the trap leaves further senders waiting in the
// socket's backlog, where they wait until their own time limit.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "windows/trap/TrapWindow.h"

class QSocketNotifier;

namespace qor::windows::trap {

class TrapListener {
public:
    explicit TrapListener(HWND target);
    ~TrapListener();
    TrapListener(const TrapListener&) = delete;
    TrapListener& operator=(const TrapListener&) = delete;

    // Starts listening as the newest window with this caption: on a socket of
    // its own in the caption's folder, numbered after every other one there,
    // removing the sockets of traps that died on the way. Empty on success, else
    // why not.
    std::string listen(const std::string& caption);
    void close();
    bool listening() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // How long one block may take to arrive, from the connection or the previous
    // block on it (milliseconds, for the process).
    static void setBlockTimeLimit(int ms);
    static int blockTimeLimit();
    // Connections served at the same time; more wait until one has ended.
    static constexpr std::size_t kMaxConnections = 64;
    // Connections open now (for tests).
    std::size_t connectionCount() const { return connections_.size(); }

private:
    struct Connection;
    void acceptPending();
    bool closeFinished();
    void readFrom(std::uint64_t id);
    static bool senderStillThere(int fd);
    bool deliverBlock(std::uint64_t id);
    void closeConnection(std::uint64_t id);

    HWND target_;
    int fd_ = -1;
    std::string path_;
    unsigned long long inode_ = 0, device_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::uint64_t nextId_ = 0;
    std::shared_ptr<bool> alive_;
};

}  // namespace qor::windows::trap
