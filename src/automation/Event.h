#pragma once
// A multicast event: sinks are called synchronously, in the order connected,
// inside raise(). Arguments are passed by reference, as the published events
// pass them; what a sink writes into them is not read back.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace qor::automation {

template <typename... Args>
class Event {
public:
    using Sink = std::function<void(Args&...)>;

    std::size_t connect(Sink sink) {
        sinks_.push_back({++lastId_, std::move(sink)});
        return lastId_;
    }
    void disconnect(std::size_t id) {
        std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
    }
    bool connected() const { return !sinks_.empty(); }

    void raise(Args&... args) const {
        // A copy, so that a sink may connect or disconnect while being called.
        const auto sinks = sinks_;
        for (const auto& e : sinks) e.sink(args...);
    }

private:
    struct Entry {
        std::size_t id;
        Sink sink;
    };
    std::vector<Entry> sinks_;
    std::size_t lastId_ = 0;
};

}  // namespace qor::automation
