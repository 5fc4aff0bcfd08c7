#pragma once
#include <string>

#include "automation/Event.h"
#include "automation/Variant.h"

namespace qor::companion {

// The companion scroll list, `qorScrollbox`.
class Scrollbox {
public:
    virtual ~Scrollbox() = default;
    virtual void clearItems() = 0;
    // Items show in the order added; level is shown as indentation.
    virtual void addItem(const std::string& key, const std::string& text, const automation::Variant& level) = 0;
    virtual void selectItem(const automation::Variant& key, bool flag) = 0;
    virtual void noDefaultSelection() = 0;
    virtual void place(int left, int top, int width, int height) = 0;

    // The chosen item's key, exactly as given to addItem.
    automation::Event<std::string> itemChosen;
};

}  // namespace qor::companion
