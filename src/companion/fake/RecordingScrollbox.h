#pragma once
// A scroll list without a widget: it keeps the items and the selection and
// records every call, and lets a test play the user with choose().
#include <string>
#include <vector>

#include "companion/Scrollbox.h"

namespace qor::companion::fake {

class RecordingScrollbox : public Scrollbox {
public:
    struct Item {
        std::string key;
        std::string text;
        automation::Variant level;
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct Placement {
        int left = 0, top = 0, width = 0, height = 0;
        friend bool operator==(const Placement&, const Placement&) = default;
    };

    void clearItems() override;
    void addItem(const std::string& key, const std::string& text, const automation::Variant& level) override;
    // Same rule as the real list: a true flag raises itemChosen for a key that has an item.
    void selectItem(const automation::Variant& key, bool flag) override;
    void noDefaultSelection() override;
    void place(int left, int top, int width, int height) override;

    // The user picks the item with this key: raises itemChosen with it, whether or
    // not an item has it, so a test can also send a key the list never held.
    void choose(const std::string& key);

    const std::vector<Item>& items() const { return items_; }
    // The selected item's key; empty when nothing is selected.
    const std::string& selectedKey() const { return selected_; }
    // Every call in order, e.g. "clearItems", "addItem(3, Cup, Long(1))",
    // "selectItem(Long(3), true)", "noDefaultSelection", "place(0, 0, 200, 100)".
    const std::vector<std::string>& log() const { return log_; }
    const std::vector<Placement>& placements() const { return placements_; }

private:
    std::vector<Item> items_;
    std::string selected_;
    std::vector<std::string> log_;
    std::vector<Placement> placements_;
};

// Makes RecordingScrollboxes and remembers them. A test puts it in place with
// companion::ScopedServices scope{{.scrollboxes = &lists}}.
class RecordingScrollboxes : public ScrollboxFactory {
public:
    std::unique_ptr<Scrollbox> create() override;

    // The lists made, oldest first; owned by whoever called createScrollbox(),
    // so valid only while that owner keeps them.
    const std::vector<RecordingScrollbox*>& created() const { return created_; }
    RecordingScrollbox* last() const { return created_.empty() ? nullptr : created_.back(); }

private:
    std::vector<RecordingScrollbox*> created_;
};

}  // namespace qor::companion::fake
