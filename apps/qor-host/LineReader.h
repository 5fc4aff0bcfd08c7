#pragma once
// Standard input read from the Qt event loop, so that the host goes on
// dispatching events (a notice sent to the trap by another program) while it
// waits for the next command. One line is run per turn of the loop, and the
// reader is paused while a line runs, so commands never nest.
#include <QObject>
#include <QSocketNotifier>
#include <deque>
#include <functional>
#include <string>

namespace qor::host {

class LineReader : public QObject {
    Q_OBJECT
public:
    // run gets each line without its end; it returns false to stop reading.
    // finished is called once, at end of input or after run returned false.
    LineReader(int fd, std::function<bool(const std::string&)> run, std::function<void()> finished,
               QObject* parent = nullptr);

private:
    void readAvailable();
    void runNext();
    void finish();

    int fd_;
    QSocketNotifier notifier_;
    std::function<bool(const std::string&)> run_;
    std::function<void()> finished_;
    std::string partial_;
    std::deque<std::string> lines_;
    bool endOfInput_ = false;
    bool done_ = false;
};

}  // namespace qor::host
