#pragma once
// The trap window's text box: a text with a change notification that, like a
// text box's, fires only when the text really changes.
#include <functional>
#include <string>
#include <utility>

namespace qor::windows::trap {

class TextBox {
public:
    const std::string& text() const { return text_; }
    void setText(const std::string& text) {
        if (text == text_) return;
        text_ = text;
        if (onChange_) {
            // A copy, so that the handler may replace or clear itself while it runs.
            auto handler = onChange_;
            handler();
        }
    }
    void setOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

private:
    std::string text_;
    std::function<void()> onChange_;
};

}  // namespace qor::windows::trap
