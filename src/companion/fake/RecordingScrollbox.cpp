/*
 * Plays the list for tests with plain containers: calls from the code under test append to the log
 * and update items or selection, while choose() acts as the user and leaves no log entry.
 */
#include "companion/fake/RecordingScrollbox.h"

#include <algorithm>

#include "companion/KeyText_p.h"

namespace qor::companion::fake {

void RecordingScrollbox::clearItems() {
    log_.push_back("clearItems");
    items_.clear();
    selected_.clear();
}

void RecordingScrollbox::addItem(const std::string& key, const std::string& text, const automation::Variant& level) {
    log_.push_back("addItem(" + key + ", " + text + ", " + level.describe() + ")");
    items_.push_back({key, text, level});
}

void RecordingScrollbox::selectItem(const automation::Variant& key, bool flag) {
    log_.push_back("selectItem(" + key.describe() + ", " + (flag ? "true" : "false") + ")");
    // Cleared before the lookup, so a Null or unknown key ends with nothing selected and no event.
    selected_.clear();
    const auto text = detail::keyText(key);
    if (!text) return;  // Null names no item
    // addItem accepts duplicate keys; the first one added wins here.
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.key == *text; });
    if (it == items_.end()) return;
    selected_ = it->key;
    if (flag) {
        // A copy, since a handler may call clearItems() and destroy the item.
        std::string chosen = it->key;
        itemChosen.raise(chosen);
    }
}

void RecordingScrollbox::noDefaultSelection() {
    log_.push_back("noDefaultSelection");
    selected_.clear();
}

void RecordingScrollbox::place(int left, int top, int width, int height) {
    log_.push_back("place(" + std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(width) + ", " +
                   std::to_string(height) + ")");
    placements_.push_back({left, top, width, height});
}

void RecordingScrollbox::choose(const std::string& key) {
    // Set before the event, so a handler reading selectedKey() sees the new choice.
    selected_ = key;
    std::string chosen = key;
    itemChosen.raise(chosen);
}

std::unique_ptr<Scrollbox> RecordingScrollboxes::create() {
    auto box = std::make_unique<RecordingScrollbox>();
    created_.push_back(box.get());
    return box;
}

}  // namespace qor::companion::fake
