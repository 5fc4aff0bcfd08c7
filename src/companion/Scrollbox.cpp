#include "companion/Scrollbox.h"

#include "companion/qt/QorScrollbox.h"

namespace qor::companion {
namespace {
ScrollboxFactory scrollboxFactory = nullptr;
}

std::unique_ptr<Scrollbox> createScrollbox() {
    if (scrollboxFactory) return scrollboxFactory();
    return std::make_unique<QorScrollbox>();
}

void setScrollboxFactory(ScrollboxFactory factory) { scrollboxFactory = factory; }

}  // namespace qor::companion
