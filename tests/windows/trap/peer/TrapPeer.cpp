// A program with one trap window, for tests that need traps in processes of
// their own: trap-peer CAPTION
//
// Prints "listening" once the window listens ("deaf <why>" when it cannot),
// "report <title>: <text>" for every unexpected-error report, and
// "received <text>" for every text, each before the sender gets its answer.
// Unloads the window and ends when its standard input ends.
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <string>

#include "platform/MessageBoxes.h"
#include "platform/Services.h"
#include "windows/frmMessageTrap.h"

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class PrintedBoxes : public qor::platform::MessageBoxes {
public:
    qor::platform::MessageBoxAnswer show(const qor::platform::MessageBoxRequest& request) override {
        say("report " + request.title.value_or("") + ": " + request.text);
        return qor::platform::MessageBoxAnswer::Ok;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: trap-peer CAPTION\n", stderr);
        return 2;
    }
    PrintedBoxes boxes;
    qor::platform::set({.messageBoxes = &boxes});

    qor::windows::frmMessageTrap trap;
    trap.messageReceived.connect([](std::string& text) { say("received " + text); });
    trap.setCaption(argv[1]);
    say(trap.listenError().empty() ? "listening" : "deaf " + trap.listenError());

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) QCoreApplication::quit();
    });
    const int status = QCoreApplication::exec();
    trap.unload();
    return status;
}
