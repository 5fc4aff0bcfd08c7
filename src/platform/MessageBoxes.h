#pragma once
#include <optional>
#include <string>

namespace qor::platform {

enum class MessageBoxButtons { Ok, OkCancel, YesNo };
enum class MessageBoxIcon { None, Critical, Question, Exclamation, Information };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string text;
    std::optional<std::string> title;  // none given: the system shows the application's name
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    MessageBoxIcon icon = MessageBoxIcon::None;
};

// The system's modal message box.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MessageBoxAnswer show(const MessageBoxRequest& request) = 0;
};

// The message boxes in force: a replacement put in place through platform/Services.h, else the real one.
MessageBoxes& messageBoxes();

}  // namespace qor::platform
