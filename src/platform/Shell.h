#pragma once
#include <cstdint>
#include <string>

namespace qor::platform {

inline constexpr int kShowMaximized = 3;

struct ShellRequest {
    std::string operation;   // empty: the default action
    std::string file;        // a document, a local path or a web address
    std::string parameters;
    std::string directory;
    int showCommand = kShowMaximized;
};

// The system shell's open action.
class Shell {
public:
    virtual ~Shell() = default;
    // The shell's result code: greater than 32 on success.
    virtual std::int32_t execute(const ShellRequest& request) = 0;
};

// The shell in force: a replacement put in place through platform/Services.h, else the real one.
Shell& shell();

}  // namespace qor::platform
