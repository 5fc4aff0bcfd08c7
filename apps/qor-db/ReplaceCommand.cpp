// qor-db replace FILE.qor NEW.qor: the contents of a data file built elsewhere
// put in place of FILE.qor in one step. The new contents are copied beside the
// old file, checked to open with the library's password, and renamed over it,
// so that a reader (or the next open, whenever the tool is stopped) finds the
// old file whole or the new one whole, never a mix. Running fixture lists
// follow the file at their path and show the new rows at their next refresh.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "CommandOptions.h"
#include "Notify.h"
#include "automation/Error.h"
#include "database/QORDatabase.h"
#include "database/engine/Engine.h"

namespace qor::dbtool {
namespace {

namespace engine = database::engine;

std::runtime_error systemError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " '" + path + "': " + std::strerror(errno));
}

// A file descriptor closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failing close (a full disk's last write) is seen.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Opens a file of ours and reads its list of tables: it is whole (its schema
// reads), it opens with the library's password, and a journal that a writer
// killed half-way left beside it has been rolled back.
void checkOpens(const std::string& path) {
    auto db = engine::openDatabase(path, engine::OpenOptions{false, false, database::connectString()});
    db->tableNames();
    db->close();
}

// Copies from into a new file at to (which must not exist) and makes the copy
// durable before it is renamed anywhere; mode is the new file's permissions.
void copyDurably(const std::string& from, const std::string& to, mode_t mode) {
    Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw systemError("Cannot read", from);
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) throw systemError("Cannot create", to);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemError("Cannot read", from);
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) throw systemError("Cannot write", to);
            done += w;
        }
    }
    if (::fchmod(out.get(), mode) != 0) throw systemError("Cannot set the permissions of", to);
    if (::fsync(out.get()) != 0 || !out.close()) throw systemError("Cannot write", to);
}

// The rename itself must survive a crash of the machine too.
void syncFolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// The copy's name beside the target: hidden, and the process's own, so that two
// updaters never write the same one.
std::string besidePath(const std::string& target) {
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + ".new-" + std::to_string(::getpid());
}

// Copies that earlier runs left beside the target when they were stopped
// half-way: those whose process has ended.
void removeStaleCopies(const std::string& target) {
    const std::string prefix = besidePath(target).substr(0, besidePath(target).rfind('-') + 1);
    const auto slash = prefix.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash);
    const std::string namePrefix = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= namePrefix.size() || name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
        const std::string digits = name.substr(namePrefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) std::filesystem::remove(entry.path(), ec);
    }
}

// Puts source's contents in place of target's; see the file's comment.
void replaceContents(const std::string& target, const std::string& source) {
    struct stat sourceInfo {};
    if (::stat(source.c_str(), &sourceInfo) != 0) throw systemError("Cannot read", source);
    struct stat targetInfo {};
    const bool targetExists = ::stat(target.c_str(), &targetInfo) == 0;
    if (targetExists && targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino)
        throw UsageError("FILE.qor and NEW.qor are the same file");
    // Refused before anything is written: the old file stays in use.
    checkOpens(source);

    removeStaleCopies(target);
    const std::string copy = besidePath(target);
    ::unlink(copy.c_str());  // a copy left by an earlier run of this process id, stopped half-way
    struct RemoveUnlessPlaced {
        const std::string& path;
        bool placed = false;
        ~RemoveUnlessPlaced() {
            if (!placed) ::unlink(path.c_str());
        }
    } cleanup{copy};
    copyDurably(source, copy, targetExists ? targetInfo.st_mode & 07777 : sourceInfo.st_mode & 07777);
    checkOpens(copy);

    // The old file's write lock is held across the rename: a writer's commit on
    // it ends first, and a journal that a killed writer left beside it is rolled
    // back into the old file (where it belongs) instead of being found beside
    // the new one by its next reader. An old file that does not open as ours is
    // replaced all the same: that is what an updater is for.
    std::shared_ptr<engine::Database> old;
    if (targetExists) {
        try {
            old = engine::openDatabase(target, engine::OpenOptions{false, false, database::connectString()});
            old->execute("BEGIN EXCLUSIVE");
        } catch (const automation::Error& e) {
            if (e.number() == engine::err::Locked) throw;
            old.reset();
        }
    }
    if (::rename(copy.c_str(), target.c_str()) != 0) throw systemError("Cannot put the new contents in place of", target);
    cleanup.placed = true;
    syncFolderOf(target);
    if (old) {
        try {
            old->execute("COMMIT");
            old->close();
        } catch (const automation::Error&) {
            // The lock's file is no longer at the path; nothing of it is needed.
        }
    }
}

void replaceCommand(const CommandArgs& args, std::ostream& out) {
    replaceContents(args.positional[0], args.positional[1]);
    out << "replaced the contents of " << args.positional[0] << " with those of " << args.positional[1] << '\n';
    if (args.flag("notify")) notifyUpdated(out);
}

const bool registered = registerCommand(
    {"replace", "FILE.qor NEW.qor [--notify]", "Puts a new file's contents in place of a data file's, in one step.",
     "Puts the contents of NEW.qor (a data file built elsewhere, with the library's password) in place of FILE.qor "
     "in one step: a program that opens FILE.qor meanwhile, or after the tool was stopped at any point, finds the "
     "old contents or the new, never a mix. NEW.qor itself is left as it is.",
     {{"notify", "", "Tell the running fixture lists (\"UPDATED\") once the new contents are in place."}}, 2, 2,
     replaceCommand});

}  // namespace
}  // namespace qor::dbtool
