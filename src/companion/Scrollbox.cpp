/*
 * Makes scroll lists through the factory set in Services, or through QorScrollboxes where none is
 * set. The caller owns the list it gets, and createScrollbox() looks the override up anew on each
 * call.
 */
#include "companion/Scrollbox.h"

#include "companion/Services.h"
#include "companion/qt/QorScrollbox.h"

namespace qor::companion {
namespace {

class QorScrollboxes : public ScrollboxFactory {
public:
    std::unique_ptr<Scrollbox> create() override { return std::make_unique<QorScrollbox>(); }
};

std::unique_ptr<ScrollboxFactory> makeQorScrollboxes() { return std::make_unique<QorScrollboxes>(); }

}  // namespace

std::unique_ptr<Scrollbox> createScrollbox() {
    return platform::replacementOrReal(platform::overrides<Services>().scrollboxes, &makeQorScrollboxes).create();
}

}  // namespace qor::companion
