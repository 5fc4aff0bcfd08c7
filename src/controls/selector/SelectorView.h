#pragma once
// The selector as a widget: a real scroll list that always fills it, driven by
// the control's logic (selector.h).
#include <memory>

#include <QWidget>

#include "companion/Scrollbox.h"
#include "controls/selector/SelectorControl.h"

namespace qor::controls {

class SelectorView : public QWidget {
    Q_OBJECT
public:
    explicit SelectorView(QWidget* parent = nullptr);
    ~SelectorView() override;

    SelectorControl& control() { return *control_; }
    // The list the control drives (from companion::createScrollbox()).
    companion::Scrollbox& list() { return *list_; }

    // The control's design size, 4800 x 3600 twips.
    QSize sizeHint() const override { return {320, 240}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class GuardedList;
    // Declared in this order so that the control lets go of the list before
    // the list goes.
    std::unique_ptr<companion::Scrollbox> list_;
    std::unique_ptr<GuardedList> guarded_;
    std::unique_ptr<SelectorControl> control_;
};

}  // namespace qor::controls
