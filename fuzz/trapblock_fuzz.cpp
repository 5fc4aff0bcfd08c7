// The message trap's block reader: the input is what a sender writes to a trap
// window's socket, any number of blocks (12-byte header, cbData bytes) and a
// last one perhaps cut short. The texts the window receives must be exactly
// those of the whole blocks, each taken as the trap takes it: the first 255
// bytes at most, up to the first zero byte, from the ANSI code page; an empty
// one raises nothing. The reader itself is reached through its public header,
// over a real socket, so the target follows it as it changes.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "automation/CodePage.h"
#include "windows/trap/TextBox.h"
#include "windows/trap/TrapListener.h"
#include "windows/trap/TrapSocket.h"
#include "windows/trap/TrapWindow.h"
#include "windows/windowsmessages.h"

namespace {

namespace trap = qor::windows::trap;
namespace wm = qor::windows::windowsmessages;

constexpr const char* kCaption = "QORMessageTrap";

struct World {
    QTemporaryDir runtime;
    trap::HWND window = 0;
    std::shared_ptr<trap::TextBox> box = std::make_shared<trap::TextBox>();
    std::unique_ptr<trap::TrapListener> listener;
    std::vector<std::string> received;
};

World* world = nullptr;

std::uint32_t get32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// What the window must receive for this stream.
std::vector<std::string> expected(std::string_view stream) {
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (stream.size() - at >= trap::kHeaderSize) {
        const std::uint64_t cb = get32(stream, at + 4);
        if (stream.size() - at - trap::kHeaderSize < cb) break;
        std::string_view body = stream.substr(at + trap::kHeaderSize, std::min<std::uint64_t>(cb, wm::kBufferSize));
        body = body.substr(0, body.find('\0'));
        if (!body.empty()) texts.push_back(qor::automation::ansiToUtf8(body));
        at += trap::kHeaderSize + cb;
    }
    return texts;
}

int connectToTrap() {
    const std::string path = trap::socketPath(kCaption);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    QOR_FUZZ_CHECK(fd >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    QOR_FUZZ_CHECK(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    world = new World;
    QOR_FUZZ_CHECK(world->runtime.isValid());
    ::setenv("QOR_RUNTIME_DIR", world->runtime.path().toLocal8Bit().constData(), 1);
    world->window = trap::createWindow();
    wm::hookWindow(world->window, world->box);
    world->box->setOnChange([] {
        if (world->box->text().empty()) return;
        world->received.push_back(world->box->text());
        world->box->setText(std::string());
    });
    world->listener = std::make_unique<trap::TrapListener>(world->window);
    const std::string problem = world->listener->listen(kCaption);
    if (!problem.empty()) {
        std::fprintf(stderr, "trapblock: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    world->received.clear();
    const int fd = connectToTrap();
    std::size_t sent = 0;
    bool closed = false;
    // Writes, reads the answers and lets the trap's thread run, until the trap
    // has closed its end (it does so once it sees the end of the stream).
    for (long turn = 0; !closed; ++turn) {
        QOR_FUZZ_CHECK(turn < 1000000);  // a reader that never finishes is a finding
        if (sent < stream.size()) {
            const ssize_t n = ::send(fd, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<std::size_t>(n);
            if (sent == stream.size()) ::shutdown(fd, SHUT_WR);
        } else if (sent == 0) {
            ::shutdown(fd, SHUT_WR);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        char answers[256];
        const ssize_t got = ::recv(fd, answers, sizeof answers, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
    }
    ::close(fd);
    QOR_FUZZ_CHECK(world->received == expected(stream));
    return 0;
}
