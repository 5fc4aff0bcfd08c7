#include "controls/selector/SelectorView.h"

#include <QResizeEvent>

#include "companion/qt/QorScrollbox.h"
#include "system/ErrorReport.h"

namespace qor::controls {

// Stands between the control and the real list. A choice the user makes with
// the mouse or keyboard reaches the control from Qt's event loop, where no host
// call is waiting for an error and an exception must not escape: such an error
// is shown with the unexpected-error report instead. A choice made inside one
// of the control's own calls (selectItem during start) is passed on as it is,
// so that the host's start fails as it should.
class SelectorView::GuardedList : public companion::Scrollbox {
public:
    explicit GuardedList(companion::Scrollbox& inner) : inner_(inner) {
        sink_ = inner_.itemChosen.connect([this](std::string& key) { forward(key); });
    }
    ~GuardedList() override { inner_.itemChosen.disconnect(sink_); }

    void clearItems() override {
        Call c(depth_);
        inner_.clearItems();
    }
    void addItem(const std::string& key, const std::string& text, const automation::Variant& level) override {
        Call c(depth_);
        inner_.addItem(key, text, level);
    }
    void selectItem(const automation::Variant& key, bool flag) override {
        Call c(depth_);
        inner_.selectItem(key, flag);
    }
    void noDefaultSelection() override {
        Call c(depth_);
        inner_.noDefaultSelection();
    }
    void place(int left, int top, int width, int height) override {
        Call c(depth_);
        inner_.place(left, top, width, height);
    }

private:
    struct Call {
        explicit Call(int& depth) : depth_(depth) { ++depth_; }
        ~Call() { --depth_; }
        int& depth_;
    };

    void forward(std::string& key) {
        if (depth_ > 0) {
            itemChosen.raise(key);
            return;
        }
        system::reportingErrors("itemChosen", [&] { itemChosen.raise(key); });
    }

    companion::Scrollbox& inner_;
    std::size_t sink_ = 0;
    int depth_ = 0;
};

SelectorView::SelectorView(QWidget* parent)
    : QWidget(parent),
      list_(companion::createScrollbox()),
      guarded_(std::make_unique<GuardedList>(*list_)),
      control_(std::make_unique<SelectorControl>(*guarded_)) {
    if (QWidget* widget = companion::scrollboxWidget(*list_)) {
        widget->setParent(this);
        widget->show();
    }
    resize(sizeHint());
}

SelectorView::~SelectorView() {
    control_.reset();
    guarded_.reset();
    list_.reset();
}

void SelectorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    control_->resize(event->size().width(), event->size().height());
}

}  // namespace qor::controls
