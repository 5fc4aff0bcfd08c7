#pragma once
// Message boxes that record what was asked and answer without showing anything:
// the queued answers first, then the default.
#include <deque>
#include <vector>

#include "platform/MessageBoxes.h"

namespace qor::platform::fake {

class RecordingMessageBoxes : public MessageBoxes {
public:
    MessageBoxAnswer show(const MessageBoxRequest& request) override {
        requests_.push_back(request);
        if (!queue_.empty()) {
            const MessageBoxAnswer a = queue_.front();
            queue_.pop_front();
            return a;
        }
        return defaultAnswer_;
    }
    const std::vector<MessageBoxRequest>& requests() const { return requests_; }
    void clear() { requests_.clear(); }
    void setDefaultAnswer(MessageBoxAnswer a) { defaultAnswer_ = a; }
    void queueAnswer(MessageBoxAnswer a) { queue_.push_back(a); }

private:
    std::vector<MessageBoxRequest> requests_;
    std::deque<MessageBoxAnswer> queue_;
    MessageBoxAnswer defaultAnswer_ = MessageBoxAnswer::Ok;
};

}  // namespace qor::platform::fake
