#include "windows/PictureButton.h"

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <stdexcept>

#include "automation/Error.h"
#include "platform/Services.h"
#include "platform/fake/RecordingMessageBoxes.h"

namespace qor::windows {
namespace {

// A click comes from Qt's event loop, which no exception may cross: whatever a
// button's action throws is reported under the button's name, and the button
// keeps working.
TEST(PictureButton, ErrorOfTheActionIsReportedNotThrown) {
    platform::fake::RecordingMessageBoxes boxes;
    platform::ScopedServices services({.messageBoxes = &boxes});
    ImageList images;
    QWidget window;
    PictureButton button(images, "print", &window);
    button.resize(40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::function<void()> action;
    int clicks = 0;
    QObject::connect(&button, &PictureButton::clicked, [&] {
        ++clicks;
        action();
    });
    struct Case {
        const char* name;
        std::function<void()> action;
        std::string title, text;
    };
    const Case cases[] = {
        {"library error", [] { throw automation::Error(482, "Printer error"); }, "Unexpected Error 482, Image_print click",
         "Printer error"},
        {"standard exception", [] { throw std::runtime_error("broken"); }, "Unexpected Error 51, Image_print click",
         "broken"},
        // 51's text once came from the same lookup that got it wrong, so it is written out here.
        {"anything else", [] { throw 7; }, "Unexpected Error 51, Image_print click", "Internal error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        action = c.action;
        boxes.clear();
        clicks = 0;
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicks, 2);
        ASSERT_EQ(boxes.requests().size(), 2u);
        EXPECT_EQ(boxes.requests()[1].title.value_or(""), c.title);
        EXPECT_EQ(boxes.requests()[1].text, c.text);
        EXPECT_EQ(button.shownKey(), "print_up");
    }
}

}  // namespace
}  // namespace qor::windows
