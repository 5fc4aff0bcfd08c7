#pragma once
// A caption's folder: every live trap window of the caption listens on a socket
// of its own in it, named by a number that grows with each trap that starts, so
// the newest trap is the one with the highest number and, when it ends, the one
// before it is the newest again. A trap takes its number under the folder's
// lock; a socket whose process died stays behind until someone finds it
// refusing connections and removes it, also under the lock, so that no one
// removes a socket a trap has just bound.
//
// Only POSIX: qor-notify builds this file without the window layer.
#include <cstdint>
#include <string>
#include <vector>

namespace qor::windows::trap {

struct Receiver {
    std::uint64_t order = 0;
    std::string path;
};

// The sockets in the folder, newest first; names that are not a trap's are left out.
std::vector<Receiver> listReceivers(const std::string& folder);

enum class Probe {
    Live,     // a trap listens there (it may be busy)
    Stale,    // a socket of ours that refuses connections: its trap is gone
    Missing,  // nothing there any more
    Foreign,  // not a socket of this user: never touched
};
// Connects without waiting and hangs up at once.
Probe probe(const std::string& path);

// Holds the folder's lock (an exclusive flock on the folder itself) for its
// scope; it waits at most timeoutMs for a holder to let go.
class FolderLock {
public:
    FolderLock(const std::string& folder, int timeoutMs);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// Removes the socket when, checked again under the folder's lock, it is stale.
// True when it was removed.
bool removeIfStale(const std::string& folder, const std::string& path);
// The same for every socket in the folder; the caller holds the lock.
void removeStaleLocked(const std::string& folder);

}  // namespace qor::windows::trap
