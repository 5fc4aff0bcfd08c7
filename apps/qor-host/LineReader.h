#pragma once
// Standard input read from the Qt event loop, so that the host goes on
// dispatching events (a notice sent to the trap by another program) while it
// waits for the next command. One line is run per turn of the loop, and the
// reader is paused while a line runs, so commands never nest.
#include <QObject>
#include <QSocketNotifier>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace qor::host {

// The longest command line the host reads, its end not counted.
inline constexpr std::size_t kMaxLineBytes = 1024 * 1024;

// Cuts a stream of bytes into lines, in time linear in the bytes fed, keeping
// at most one line's worth of them. A line longer than the limit is dropped as
// it comes (never held whole) and stands in the output as one overlong line.
class LineSplitter {
public:
    struct Line {
        std::string text;      // without its end; empty when overlong
        bool overlong = false;
    };

    explicit LineSplitter(std::size_t maxBytes = kMaxLineBytes) : max_(maxBytes) {}
    void feed(std::string_view bytes, std::deque<Line>& out);
    // End of input: a last line without its newline is still a line.
    void finish(std::deque<Line>& out);

private:
    std::size_t max_;
    std::string partial_;
    bool dropping_ = false;  // inside an overlong line, until its end
};

class LineReader : public QObject {
    Q_OBJECT
public:
    // run gets each line without its end; it returns false to stop reading.
    // overlong is told of each line longer than kMaxLineBytes, in its place
    // among the others. finished is called once, at end of input or after run
    // returned false.
    LineReader(int fd, std::function<bool(const std::string&)> run, std::function<void()> overlong,
               std::function<void()> finished, QObject* parent = nullptr);

private:
    void readAvailable();
    void runNext();
    void finish();

    int fd_;
    QSocketNotifier notifier_;
    std::function<bool(const std::string&)> run_;
    std::function<void()> overlong_;
    std::function<void()> finished_;
    LineSplitter splitter_;
    std::deque<LineSplitter::Line> lines_;
    bool endOfInput_ = false;
    bool done_ = false;
};

}  // namespace qor::host
