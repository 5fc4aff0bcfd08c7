/*
 * Probes the file system and the window system and hands back lists, messages and results;
 * printing and exit codes are left to the caller. folderProblem words the list that
 * missingFromFolder returned and needs the same appPath string. checkDisplay reads the environment
 * and tries X through the functions passed in, but its Wayland probe connects to a real socket. No
 * state is kept between calls.
 */
#include "StartChecks.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFileInfo>
#include <QStringList>
#include <cstdlib>
#include <cstring>

#include "system/AppPaths.h"

namespace qor::demo {
namespace {

bool readableFile(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.isReadable();
}

bool folder(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isDir(); }

// Three items give "a, b and c", two give "a and b", and one stands alone.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// A Wayland compositor listens on a socket in the runtime folder.
bool waylandReachable(const std::string& display, const std::optional<std::string>& runtimeDir) {
    std::string path = display;
    // A display that starts with a slash is itself the socket path. Otherwise it is a name in the
    // runtime folder: "wayland-1" under /run/user/1000 gives /run/user/1000/wayland-1.
    if (path.empty() || path[0] != '/') {
        if (!runtimeDir || runtimeDir->empty()) return false;
        path = *runtimeDir + "/" + (display.empty() ? "wayland-0" : display);
    }
    sockaddr_un address{};
    // sun_path is a fixed array and the copy below includes the terminating null, so a path
    // exactly as long as the array is refused too.
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Only connecting proves that a compositor is listening; a socket file left behind by a dead
    // one refuses.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

std::vector<std::string> missingFromFolder(const std::string& appPath) {
    // The path as sole entry marks a folder that does not exist; folderProblem recognises it by
    // comparing with appPath.
    if (!folder(appPath)) return {appPath};
    std::vector<std::string> missing;
    // The library finds its files whatever their letter case.
    for (const char* file : {"fixtures.qor", "data.qor"}) {
        if (!readableFile(system::appFile(appPath, file))) missing.push_back(file);
    }
    if (!folder(system::appFile(appPath, "data3\\numbers"))) missing.push_back("data3/numbers/ (the countdown's digits)");
    return missing;
}

std::string folderProblem(const std::string& appPath, const std::vector<std::string>& missing) {
    if (missing.size() == 1 && missing[0] == appPath) {
        return "there is no folder " + appPath + "; `qor-db sample " + appPath +
               "` writes a sample application folder there";
    }
    // The sample writes over no database file: with one there, it goes elsewhere.
    const bool databases = readableFile(system::appFile(appPath, "fixtures.qor")) ||
                           readableFile(system::appFile(appPath, "data.qor"));
    // With fixtures.qor present and only data.qor lacking, this says "data.qor is missing" and
    // suggests NEWDIR, not appPath.
    return appPath + " is not an application folder: " + joined(missing) + (missing.size() == 1 ? " is" : " are") +
           " missing; `qor-db sample " + (databases ? std::string("NEWDIR") : appPath) +
           "` writes a sample application folder" + (databases ? " to try instead" : " there");
}

DisplayCheck checkDisplay(const Environment& env, const DisplayOpener& openX) {
    const auto x = [&]() -> DisplayCheck {
        const auto display = env("DISPLAY");
        if (!display || display->empty()) return {false, "xcb", "no display: DISPLAY is not set"};
        if (!openX(*display)) return {false, "xcb", "cannot open the display " + *display};
        return {true, "xcb", ""};
    };
    const auto wayland = [&]() -> DisplayCheck {
        const std::string display = env("WAYLAND_DISPLAY").value_or("");
        if (!waylandReachable(display, env("XDG_RUNTIME_DIR")))
            return {false, "wayland", "cannot reach the Wayland display " + (display.empty() ? "wayland-0" : display)};
        return {true, "wayland", ""};
    };

    // A platform the environment names is the one Qt starts on (the first of a
    // list that works); one that needs no window system is always usable.
    const std::string named = env("QT_QPA_PLATFORM").value_or("");
    // With no platform named, only X is tried, even if WAYLAND_DISPLAY is set.
    if (named.empty()) return x();
    DisplayCheck last;
    for (const QString& entry : QString::fromStdString(named).split(';', Qt::SkipEmptyParts)) {
        // Drops plugin arguments after a colon, which play no part in choosing the probe.
        const std::string name = entry.section(':', 0, 0).toStdString();
        if (name == "xcb") last = x();
        else if (name == "wayland" || name.rfind("wayland-", 0) == 0) last = wayland();
        else last = {true, named, ""};
        if (last.usable) {
            // The whole list goes back, arguments included: for "wayland;xcb" with only X
            // reachable, platform is still "wayland;xcb".
            last.platform = named;
            return last;
        }
    }
    // When every entry failed, the reason is that of the last one tried.
    return last;
}

std::optional<std::string> processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool canOpenXDisplay(const std::string& display) {
    // The X connection Qt's own platform would make, handshake and
    // authorisation included, closed again at once.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    // xcb_connect reports failure through the connection's error state, and even a failed
    // connection must be disconnected to free it.
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    return ok;
}

}  // namespace qor::demo
