// The demo host wired to the sample folder: the selector's choice reaches the
// fixture list, the page is drawn, and the buttons move it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "DemoWindow.h"
#include "Sample.h"
#include "support/TempDir.h"
#include "support/World.h"

namespace qor::test {
namespace {

using automation::Date;

class DemoWindowTest : public ::testing::Test {
protected:
    // testing: the user's "Testing" switch, which decides whether the list has a trap.
    explicit DemoWindowTest(bool testing = true)
        : world_({.zone = "Europe/London",
                  .locale = "en_GB",
                  .trap = testing ? Trap::Off : Trap::Recording,
                  .pictures = Pictures::Decoded}) {
        dbtool::sample::writeSampleFolder(dir_.path(), QDate(2026, 12, 20));
        window_.reportError = [this](const std::string& what, const std::string& text) {
            errors_.push_back(what + ": " + text);
        };
        window_.startControls();
    }

    std::string cell(int row, int column) const {
        const auto* item = window_.table().item(row, column);
        return item ? item->text().toStdString() : std::string();
    }
    void click(const QString& text) {
        for (auto* b : window_.findChildren<QPushButton*>())
            if (b->text() == text) return b->click();
        FAIL() << "no button " << text.toStdString();
    }
    bool showsLabel(const std::string& text) const {
        for (const auto* l : window_.findChildren<QLabel*>())
            if (l->text().toStdString() == text) return true;
        return false;
    }
    // The user clicks the selector's item with this text.
    void pick(const std::string& text) {
        for (auto* list : window_.findChildren<QListWidget*>()) {
            const auto items = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
            if (!items.isEmpty()) {
                emit list->itemClicked(items.front());
                return;
            }
        }
        FAIL() << "no selector item " << text;
    }

    World world_;
    TempDir dir_;
    std::vector<std::string> errors_;
    demo::DemoWindow window_{dir_.path()};
};

TEST_F(DemoWindowTest, TheDefaultSelectionIsDrawnAndThePageButtonsMoveIt) {
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    ASSERT_EQ(window_.table().rowCount(), 8);
    EXPECT_EQ(cell(0, 0), "24/12/2026");
    EXPECT_EQ(cell(0, 2), "Arsenal FC");
    EXPECT_EQ(cell(0, 4), "H");
    const std::string lastOfPage = cell(7, 0);

    // Pages overlap by one row.
    click("Next page");
    EXPECT_EQ(cell(0, 0), lastOfPage);
    click("Previous line");
    EXPECT_EQ(cell(1, 0), lastOfPage);
    click("Next line");
    click("Previous page");
    EXPECT_EQ(cell(0, 0), "24/12/2026");
    EXPECT_TRUE(errors_.empty());
}

TEST_F(DemoWindowTest, TheWebUpdateAsksTheShellForTheConfiguredPage) {
    click("Web update");
    ASSERT_EQ(world_.shell.requests().size(), 1u);
    EXPECT_EQ(world_.shell.requests()[0].file, "http://www.example.com/qorfixtures/update.htm");
    EXPECT_TRUE(errors_.empty());
}

TEST_F(DemoWindowTest, TheClockTextsShowAndAPickedSelectionRedrawsTheRows) {
    EXPECT_TRUE(showsLabel("Arsenal FC v Liverpool FC"));
    EXPECT_TRUE(showsLabel("Kick-off 24/12/2026 at 20:00 (home)"));

    // The pick reaches the fixture list through the host: only away games remain.
    pick("Arsenal FC away");
    EXPECT_TRUE(showsLabel("Arsenal FC away"));
    int fixtures = 0;
    for (int r = 0; r < window_.table().rowCount(); ++r) {
        if (cell(r, 0).empty()) continue;
        ++fixtures;
        EXPECT_EQ(cell(r, 3), "Arsenal FC") << "row " << r;
        EXPECT_EQ(cell(r, 4), "A") << "row " << r;
    }
    EXPECT_GT(fixtures, 0);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// With the test switch off the fixture list listens for notices, as the demo
// does when it runs for real.
class DemoWindowListeningTest : public DemoWindowTest {
protected:
    DemoWindowListeningTest() : DemoWindowTest(false) {}
};

TEST_F(DemoWindowListeningTest, UpdatedShowsTheNoticeAndBringsTheListBackToToday) {
    ASSERT_NE(window_.fixtureList().messageTrap(), nullptr);
    EXPECT_EQ(window_.fixtureList().messageTrap()->caption(), "QORMessageTrap");
    click("Next page");
    ASSERT_NE(cell(0, 0), "24/12/2026");

    window_.fixtureList().messageTrap()->deliver(0, std::string("UPDATED", 8));
    ASSERT_EQ(world_.dialogs.boxes.size(), 1u);
    EXPECT_EQ(world_.dialogs.boxes[0].message,
              "The fixture list has been updated. The newest fixtures are shown now.");
    EXPECT_EQ(world_.dialogs.boxes[0].choice, 0);
    EXPECT_EQ(cell(0, 0), "24/12/2026");

    click("Directions");
    ASSERT_EQ(world_.dialogs.directions.size(), 1u);
    EXPECT_EQ(world_.dialogs.directions[0].appPath, dir_.path());
    EXPECT_TRUE(world_.dialogs.directions[0].sessionOpen);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

}  // namespace
}  // namespace qor::test
