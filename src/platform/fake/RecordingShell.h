#pragma once
// A shell that records its requests and opens nothing.
#include <vector>

#include "platform/Shell.h"

namespace qor::platform::fake {

class RecordingShell : public Shell {
public:
    std::int32_t execute(const ShellRequest& request) override {
        requests_.push_back(request);
        return result_;
    }
    const std::vector<ShellRequest>& requests() const { return requests_; }
    void setResult(std::int32_t code) { result_ = code; }

private:
    std::vector<ShellRequest> requests_;
    std::int32_t result_ = 42;
};

}  // namespace qor::platform::fake
