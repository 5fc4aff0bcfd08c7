/*
 * Drives the real Qt list with mouse clicks, key presses and the control's own calls, and checks
 * which keys come back through itemChosen. The fixture puts the list inside a visible host window,
 * fills it with three items and gathers the reported keys in chosen, which the tests compare with
 * what they did. Other tests look at drawing, at handlers that refill the list or throw, and at
 * what happens when the host deletes the widget. Choices made by the user and choices made through
 * selectItem share the same signal but differ in where a handler's error ends up.
 */
#include "companion/qt/QorScrollbox.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>

#include "automation/Error.h"
#include "platform/Services.h"
#include "platform/fake/RecordingMessageBoxes.h"

namespace qor::companion {
namespace {

// Rows 0, 1 and 2 carry the keys "007", "3" and "10" at levels 0, 2 and 1. Neither keys nor levels
// follow the row order, so a test that mixes up row, key and level fails.
class QorScrollboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.place(0, 0, 240, 160);
        // The list joins the host before the host is shown, since Qt hides a widget when its
        // parent changes and show() then brings the children up with the window.
        list().setParent(&host);
        host.resize(300, 200);
        box.itemChosen.connect([this](std::string& key) { chosen.push_back(key); });
        box.addItem("007", "League all", std::int32_t{0});
        box.addItem("3", "League cup", std::int32_t{2});
        box.addItem("10", "League two", std::int16_t{1});
        host.show();
        // Clicks and grabs need a window that is really on screen. A failed assertion here makes
        // gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    ScrollboxWidget& list() { return *box.widget(); }
    // visualItemRect answers in viewport coordinates, so clicks at this point must go to
    // list().viewport(), not to the list itself.
    QPoint centreOf(int row) { return list().visualItemRect(list().item(row)).center(); }

    // Declared before box, so it is destroyed after it: the control goes while its list's parent
    // still exists.
    QWidget host;  // as a control's surface holds the list
    QorScrollbox box;
    std::vector<std::string> chosen;
};

TEST_F(QorScrollboxTest, ItemsKeepTheOrderAddedAndTheirTexts) {
    ASSERT_EQ(list().count(), 3);
    EXPECT_EQ(list().item(0)->text(), "League all");
    EXPECT_EQ(list().item(1)->text(), "League cup");
    EXPECT_EQ(list().item(2)->text(), "League two");
    EXPECT_EQ(list().geometry(), QRect(0, 0, 240, 160));
    box.clearItems();
    EXPECT_EQ(list().count(), 0);
}

// The level must show: the text of a deeper item starts further right (the
// texts share their first letter so that only the indentation differs).
TEST_F(QorScrollboxTest, LevelShowsAsIndentation) {
    box.noDefaultSelection();  // no focus frame or highlight to mistake for text
    const QImage shot = list().viewport()->grab().toImage();
    // Returns the first column, from the left, holding a pixel unlike the background, or -1 for a
    // row without ink. The background is sampled near the right edge at mid-height, so the item
    // texts must stay short enough not to reach it.
    auto firstInk = [&](int row) {
        const QRect r = list().visualItemRect(list().item(row));
        const QRgb background = shot.pixel(r.right() - 1, r.center().y());
        for (int x = r.left(); x < r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (shot.pixel(x, y) != background) return x;
        return -1;
    };
    // Rows are asked for by level: row 2 has level 1 and row 1 has level 2.
    const int level0 = firstInk(0), level1 = firstInk(2), level2 = firstInk(1);
    ASSERT_GE(level0, 0);
    EXPECT_NEAR(level1 - level0, ScrollboxWidget::kIndentPerLevel, 2);
    EXPECT_NEAR(level2 - level0, 2 * ScrollboxWidget::kIndentPerLevel, 2);
}

TEST_F(QorScrollboxTest, ClickReportsExactlyTheKeyGiven) {
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, centreOf(0));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(chosen, (std::vector<std::string>{"007", "10"}));
}

TEST_F(QorScrollboxTest, KeyboardChoosesWithEnterOrSpaceOnly) {
    list().setFocus();
    // Starts on row 1 without reporting it. Down and Up then return there, so Return gives "3";
    // the next Down moves to row 2, where Space and the keypad's Enter give "10" twice.
    box.selectItem(std::int32_t{3}, false);
    QTest::keyClick(&list(), Qt::Key_Down);
    QTest::keyClick(&list(), Qt::Key_Up);
    EXPECT_TRUE(chosen.empty()) << "arrows only move the highlight";
    QTest::keyClick(&list(), Qt::Key_Return);
    QTest::keyClick(&list(), Qt::Key_Down);
    QTest::keyClick(&list(), Qt::Key_Space);
    QTest::keyClick(&list(), Qt::Key_Enter);
    EXPECT_EQ(chosen, (std::vector<std::string>{"3", "10", "10"}));
}

TEST_F(QorScrollboxTest, SelectItemMatchesTheKeyTextAndChoosesOnlyWithTheFlag) {
    struct Case {
        const char* name;
        automation::Variant key;
        bool flag;
        int selectedRow;  // -1: nothing selected
        std::vector<std::string> chosen;
    };
    // Keys are compared as text: 10.0 becomes "10" and finds row 2, while 7 becomes "7", which is
    // not "007", so nothing is selected and nothing reported even with the flag set.
    const Case cases[] = {
        {"long key, no flag", std::int32_t{10}, false, 2, {}},
        {"text key with flag", std::string("3"), true, 1, {"3"}},
        {"a whole double is its integer text", 10.0, true, 2, {"10"}},
        {"7 is not 007", std::int32_t{7}, true, -1, {}},
        {"null names no item", automation::Variant::null(), true, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With row 1 selected beforehand, a result of -1 proves that an unmatched key clears the
        // old selection instead of leaving it.
        box.selectItem(std::int32_t{3}, false);  // something selected before
        chosen.clear();
        box.selectItem(c.key, c.flag);
        EXPECT_EQ(chosen, c.chosen);
        const auto selected = list().selectedItems();
        EXPECT_EQ(selected.isEmpty() ? -1 : list().row(selected.front()), c.selectedRow);
        EXPECT_LE(selected.size(), 1);
    }
}

TEST_F(QorScrollboxTest, NoDefaultSelectionLeavesNothingSelectedOrCurrent) {
    box.selectItem(std::int32_t{10}, false);
    box.noDefaultSelection();
    EXPECT_TRUE(list().selectedItems().isEmpty());
    // Return acts on the current item, so clearing the highlight alone would not be enough: a
    // current item left behind could still be chosen.
    EXPECT_EQ(list().currentItem(), nullptr);
    QTest::keyClick(&list(), Qt::Key_Return);
    EXPECT_TRUE(chosen.empty());
}

// A host refilling the list from inside its handler deletes the clicked item.
TEST_F(QorScrollboxTest, HandlerMayClearTheListWhileBeingCalled) {
    box.itemChosen.connect([this](std::string&) {
        box.clearItems();
        box.addItem("1", "Fresh", std::int32_t{0});
    });
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(chosen, (std::vector<std::string>{"3"}));
    EXPECT_EQ(list().count(), 1);
}

// A click or key comes from Qt's event loop, which no exception may cross,
// whoever drives the list: a handler's error is reported where it stops. The
// same error raised through selectItem is its caller's.
TEST_F(QorScrollboxTest, HandlerErrorOnAUserChoiceIsReportedNotThrown) {
    platform::fake::RecordingMessageBoxes boxes;
    platform::ScopedServices services({.messageBoxes = &boxes});
    std::function<void()> fault;
    // The handler holds fault by reference, so one connection serves all the cases; connecting
    // inside the loop would pile up handlers.
    box.itemChosen.connect([&](std::string&) { fault(); });

    struct Case {
        const char* name;
        std::function<void()> fault;
        std::string title, text;
    };
    // The library's own error keeps its number and text, here 94. The other two are reported as
    // 51, a standard exception with its what() text and anything else with a fixed one.
    const Case cases[] = {
        {"library error", [] { throw automation::Error(94, "Invalid use of Null (fixtureselector.passid)"); },
         "Unexpected Error 94, itemChosen", "Invalid use of Null (fixtureselector.passid)"},
        {"standard exception", [] { throw std::runtime_error("broken"); }, "Unexpected Error 51, itemChosen",
         "broken"},
        // 51's text once came from the same lookup that got it wrong, so it is written out here.
        {"anything else", [] { throw 7; }, "Unexpected Error 51, itemChosen", "Internal error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fault = c.fault;
        boxes.clear();
        chosen.clear();
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, centreOf(2));
        // The click made row 2 current, so Return chooses it again. That gives two choices by two
        // routes, hence two keys and two message boxes.
        list().setFocus();
        QTest::keyClick(&list(), Qt::Key_Return);
        EXPECT_EQ(chosen, (std::vector<std::string>{"10", "10"}));
        ASSERT_EQ(boxes.requests().size(), 2u);
        for (const auto& request : boxes.requests()) {
            EXPECT_EQ(request.title.value_or(""), c.title);
            EXPECT_EQ(request.text, c.text);
            EXPECT_EQ(request.icon, platform::MessageBoxIcon::Critical);
        }
        boxes.clear();
        // The same handler throws here too, but the error must reach the caller and no box may
        // appear as well.
        EXPECT_ANY_THROW(box.selectItem(std::int32_t{3}, true)) << "selectItem's caller gets it";
        EXPECT_TRUE(boxes.requests().empty());
    }
}

TEST(QorScrollbox, WidgetDeletedByItsHostLeavesCallsHarmless) {
    auto host = std::make_unique<QWidget>();
    auto box = std::make_unique<QorScrollbox>();
    scrollboxWidget(*box)->setParent(host.get());
    // Qt deletes children with their parent, so the list is gone while the control lives on. The
    // control must notice this, answer null from widget() and let the later calls pass without
    // effect.
    host.reset();
    EXPECT_EQ(box->widget(), nullptr);
    box->addItem("1", "x", std::int32_t{0});
    box->selectItem(std::int32_t{1}, true);
    box->place(0, 0, 10, 10);
    box.reset();  // must not delete the widget a second time
}

TEST(QorScrollbox, FactoryMakesTheRealListAndFakesHaveNoWidget) {
    auto real = createScrollbox();
    EXPECT_NE(scrollboxWidget(*real), nullptr);
    // A Scrollbox of another kind, for which scrollboxWidget must answer null and not assume that
    // a Qt list lies behind the interface.
    struct Other : Scrollbox {
        void clearItems() override {}
        void addItem(const std::string&, const std::string&, const automation::Variant&) override {}
        void selectItem(const automation::Variant&, bool) override {}
        void noDefaultSelection() override {}
        void place(int, int, int, int) override {}
    } other;
    EXPECT_EQ(scrollboxWidget(other), nullptr);
}

}  // namespace
}  // namespace qor::companion
