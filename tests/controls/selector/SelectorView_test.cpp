// The selector's widget with the real scroll list, under the offscreen platform.
#include "controls/selector/SelectorView.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include "SelectorFiles.h"
#include "automation/Error.h"
#include "companion/qt/QorScrollbox.h"

namespace qor::controls {
namespace {

using test::Row;
using test::Selection;

class SelectorViewTest : public ::testing::Test, protected test::SelectorFiles {
protected:
    SelectorViewTest() {
        test::recordSelections(view_.control(), chosen_);
        view_.show();
    }

    QListWidget& listWidget() {
        auto* widget = qobject_cast<QListWidget*>(companion::scrollboxWidget(view_.list()));
        EXPECT_NE(widget, nullptr);
        return *widget;
    }

    void click(int row) {
        QListWidget& w = listWidget();
        QTest::mouseClick(w.viewport(), Qt::LeftButton, {}, w.visualItemRect(w.item(row)).center());
    }

    SelectorView view_;
    std::vector<Selection> chosen_;
};

TEST_F(SelectorViewTest, ListFillsTheViewAndAClickReportsTheRow) {
    writeFixtures({
        {.orderid = "1", .description1 = "'All of %t'", .passid = "10"},
        {.orderid = "2", .description1 = "'Home'", .selected = "-1", .passid = "20"},
        {.orderid = "3", .description1 = "'Away'", .passid = "30"},
    });
    view_.resize(300, 200);
    view_.control().start(appPath());

    QListWidget& w = listWidget();
    EXPECT_EQ(w.parentWidget(), &view_);
    EXPECT_EQ(w.geometry(), QRect(0, 0, 300, 200));
    ASSERT_EQ(w.count(), 3);
    EXPECT_EQ(w.item(0)->text().toStdString(), "All of Rovers");
    // The default was chosen during start.
    EXPECT_EQ(w.currentRow(), 1);
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0].id, 20);

    click(2);
    ASSERT_EQ(chosen_.size(), 2u);
    EXPECT_EQ(chosen_[1].id, 30);
    EXPECT_EQ(chosen_[1].description1, "Away");
    EXPECT_EQ(chosen_[1].orderid, 3);
    EXPECT_TRUE(boxes().requests().empty());
}

// A click comes from Qt's event loop, which no error may cross; the broken
// row is reported in the unexpected-error box instead.
TEST_F(SelectorViewTest, ErrorFromAClickIsReportedNotThrown) {
    writeFixtures({{.orderid = "1", .description1 = "'Broken'", .passid = "NULL"}});
    view_.control().start(appPath());

    click(0);
    EXPECT_TRUE(chosen_.empty());
    ASSERT_EQ(boxes().requests().size(), 1u);
    EXPECT_EQ(boxes().requests()[0].title.value_or(""), "Unexpected Error 94, itemChosen");
    EXPECT_NE(boxes().requests()[0].text.find("fixtureselector.passid"), std::string::npos);
}

// During start the same error is the host's: its start fails.
TEST_F(SelectorViewTest, ErrorFromTheDefaultFailsStart) {
    writeFixtures({{.orderid = "1", .description1 = "'Broken'", .selected = "-1", .option1 = "NULL"}});
    EXPECT_THROW(view_.control().start(appPath()), automation::Error);
    EXPECT_TRUE(boxes().requests().empty());
}

}  // namespace
}  // namespace qor::controls
