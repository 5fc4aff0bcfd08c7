/*
 * Turns bytes from a file descriptor into lines and hands them to a callback, one per turn of the
 * Qt event loop. Each readiness notice leads to one read, which the splitter cuts into a queue.
 * Once lines are queued the notifier stays off until the queue has run empty. End of input, or a
 * callback that returns false, leads to the closing callback, which runs once.
 */
#include "LineReader.h"

#include <QTimer>
#include <cerrno>
#include <unistd.h>

namespace qor::host {

void LineSplitter::feed(std::string_view bytes, std::deque<Line>& out) {
    // Each byte is looked at once: the search for a line's end starts where the
    // bytes fed now begin, never again at the start of a long line.
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, nl);
        if (!dropping_) {
            // Checked before appending, so partial_ never outgrows max_: with a limit of 10 and 8
            // bytes held, a piece of 2 is kept and a piece of 3 drops the line.
            if (partial_.size() + piece.size() > max_) {
                dropping_ = true;
                partial_.clear();
                partial_.shrink_to_fit();
            } else {
                partial_.append(piece);
            }
        }
        if (nl == std::string_view::npos) return;
        if (dropping_) {
            out.push_back(Line{{}, true});
        } else {
            out.push_back(Line{std::move(partial_), false});
        }
        // A moved-from string has an unspecified value, so it is emptied before the next line
        // gathers in it.
        partial_.clear();
        dropping_ = false;
        bytes.remove_prefix(nl + 1);
    }
}

void LineSplitter::finish(std::deque<Line>& out) {
    if (dropping_) {
        out.push_back(Line{{}, true});
    } else if (!partial_.empty()) {
        out.push_back(Line{std::move(partial_), false});
    }
    partial_.clear();
    dropping_ = false;
}

LineReader::LineReader(int fd, std::function<bool(const std::string&)> run, std::function<void()> overlong,
                       std::function<void()> finished, QObject* parent)
    : QObject(parent),
      fd_(fd),
      notifier_(fd, QSocketNotifier::Read),
      run_(std::move(run)),
      overlong_(std::move(overlong)),
      finished_(std::move(finished)) {
    connect(&notifier_, &QSocketNotifier::activated, this, &LineReader::readAvailable);
}

void LineReader::readAvailable() {
    char buf[65536];
    ssize_t n;
    do {
        n = ::read(fd_, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    // A read error other than EINTR ends the input just as a return of 0 does.
    if (n <= 0) {
        endOfInput_ = true;
        splitter_.finish(lines_);
    } else {
        splitter_.feed(std::string_view(buf, static_cast<std::size_t>(n)), lines_);
    }
    if (!lines_.empty() || endOfInput_) {
        notifier_.setEnabled(false);
        QTimer::singleShot(0, this, &LineReader::runNext);
    }
}

void LineReader::runNext() {
    if (done_) return;
    if (!lines_.empty()) {
        const LineSplitter::Line line = std::move(lines_.front());
        lines_.pop_front();
        if (line.overlong) {
            overlong_();
        } else if (!run_(line.text)) {
            // Lines still queued behind this one are not run.
            finish();
            return;
        }
    }
    if (!lines_.empty()) {
        QTimer::singleShot(0, this, &LineReader::runNext);
    } else if (endOfInput_) {
        finish();
    } else {
        notifier_.setEnabled(true);
    }
}

void LineReader::finish() {
    if (done_) return;
    done_ = true;
    notifier_.setEnabled(false);
    finished_();
}

}  // namespace qor::host
