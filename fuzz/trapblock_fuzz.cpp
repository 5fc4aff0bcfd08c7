// The message trap's block reader: the input is what a sender writes to a trap
// window's socket, any number of blocks (12-byte header, cbData bytes) and a
// last one perhaps cut short. The texts the window receives must be exactly
// those of the whole blocks, each taken as the trap takes it: the first 255
// bytes at most, up to the first zero byte, from the ANSI code page; an empty
// one raises nothing. A sender is meant to wait for each block's answer; one
// that pours out blocks without reading the answers may be cut off once they
// pile up, so the blocks answered (and at most the one whose answer could not
// be sent) are the ones that count. The reader itself is reached through its
// public header, over a real socket, so the target follows it as it changes.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// The text of each whole block of the stream as the window takes it ("" raises nothing).
std::vector<std::string> blockTexts(std::string_view stream) {
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (stream.size() - at >= trap::kHeaderSize) {
        const std::uint64_t cb = get32(stream, at + 4);
        if (stream.size() - at - trap::kHeaderSize < cb) break;
        std::string_view body = stream.substr(at + trap::kHeaderSize, std::min<std::uint64_t>(cb, wm::kBufferSize));
        body = body.substr(0, body.find('\0'));
        texts.push_back(qor::automation::ansiToUtf8(body));
        at += trap::kHeaderSize + cb;
    }
    return texts;
}

// What the window receives from the first count blocks.
std::vector<std::string> received(const std::vector<std::string>& blocks, std::size_t count) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count && i < blocks.size(); ++i)
        if (!blocks[i].empty()) texts.push_back(blocks[i]);
    return texts;
}

int connectToTrap() {
    const std::string& path = world->listener->path();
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
    std::string answers;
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
        char buf[4096];
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got > 0) answers.append(buf, static_cast<std::size_t>(got));
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
    }
    ::close(fd);
    // Every answer is the previous window procedure's result, 0 here.
    QOR_FUZZ_CHECK(answers.size() % trap::kResultSize == 0);
    QOR_FUZZ_CHECK(answers.find_first_not_of('\0') == std::string::npos);
    const std::vector<std::string> blocks = blockTexts(stream);
    const std::size_t answered = answers.size() / trap::kResultSize;
    QOR_FUZZ_CHECK(answered <= blocks.size());
    const bool allDelivered = sent == stream.size() && answered == blocks.size();
    const bool asAnswered = world->received == received(blocks, answered);
    const bool oneMore = !allDelivered && world->received == received(blocks, answered + 1);
    const std::vector<std::string> want = received(blocks, blocks.size());
    if (!(asAnswered || oneMore)) {
        std::fprintf(stderr, "trapblock: %zu blocks, %zu answered; received %zu texts, expected %zu\n", blocks.size(),
                     answered, world->received.size(), want.size());
        for (std::size_t i = 0; i < std::max(want.size(), world->received.size()); ++i) {
            std::fprintf(stderr, "  %zu: received %zd bytes, expected %zd\n", i,
                         i < world->received.size() ? static_cast<ssize_t>(world->received[i].size()) : -1,
                         i < want.size() ? static_cast<ssize_t>(want[i].size()) : -1);
        }
    }
    QOR_FUZZ_CHECK(asAnswered || oneMore);
    // A sender that waits for its answers loses nothing; cut off, it has had fewer answers than blocks.
    if (answered < blocks.size()) QOR_FUZZ_CHECK(blocks.size() > 1);
    return 0;
}
