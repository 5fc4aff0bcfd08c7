#pragma once
#include <memory>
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
    // Selects the item whose key equals key's text (Long 7 matches "7"). A true
    // flag also chooses it: itemChosen is raised as if the user had picked it,
    // so a host learns the default at start without extra calls. A key without
    // an item leaves nothing selected and raises nothing.
    virtual void selectItem(const automation::Variant& key, bool flag) = 0;
    // Nothing selected and no current item; the list scrolls to its top.
    virtual void noDefaultSelection() = 0;
    virtual void place(int left, int top, int width, int height) = 0;

    // The chosen item's key, exactly as given to addItem.
    automation::Event<std::string> itemChosen;
};

// Makes the scroll lists that controls place on their surfaces.
class ScrollboxFactory {
public:
    virtual ~ScrollboxFactory() = default;
    virtual std::unique_ptr<Scrollbox> create() = 0;
};

// A new list from the factory in force (companion/Services.h): the real one
// unless a test or a host has put its own in place. The real one's widget is
// reached through companion/qt/QorScrollbox.h.
std::unique_ptr<Scrollbox> createScrollbox();

}  // namespace qor::companion
