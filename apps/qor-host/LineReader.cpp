#include "LineReader.h"

#include <QTimer>
#include <cerrno>
#include <unistd.h>

namespace qor::host {

LineReader::LineReader(int fd, std::function<bool(const std::string&)> run, std::function<void()> finished,
                       QObject* parent)
    : QObject(parent),
      fd_(fd),
      notifier_(fd, QSocketNotifier::Read),
      run_(std::move(run)),
      finished_(std::move(finished)) {
    connect(&notifier_, &QSocketNotifier::activated, this, &LineReader::readAvailable);
}

void LineReader::readAvailable() {
    char buf[65536];
    ssize_t n;
    do {
        n = ::read(fd_, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        endOfInput_ = true;
        // A last line without its newline is still a command.
        if (!partial_.empty()) lines_.push_back(std::move(partial_));
        partial_.clear();
    } else {
        partial_.append(buf, static_cast<std::size_t>(n));
        std::size_t start = 0, nl;
        while ((nl = partial_.find('\n', start)) != std::string::npos) {
            lines_.push_back(partial_.substr(start, nl - start));
            start = nl + 1;
        }
        partial_.erase(0, start);
    }
    if (!lines_.empty() || endOfInput_) {
        notifier_.setEnabled(false);
        QTimer::singleShot(0, this, &LineReader::runNext);
    }
}

void LineReader::runNext() {
    if (done_) return;
    if (!lines_.empty()) {
        const std::string line = std::move(lines_.front());
        lines_.pop_front();
        if (!run_(line)) {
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
