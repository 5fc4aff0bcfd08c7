// The demo host wired to the sample folder: the selector's choice reaches the
// fixture list, the page is drawn, and the buttons move it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "DemoWindow.h"
#include "Sample.h"
#include "system/qorRegistry.h"
#include "support/TempDir.h"
#include "support/World.h"

namespace qor::test {
namespace {

using automation::Date;

class DemoWindowTest : public ::testing::Test {
protected:
    // testing: the user's "Testing" switch, which decides whether the list has a trap.
    explicit DemoWindowTest(bool testing = true, std::vector<platform::RegistryValue> registry = {})
        : world_({.zone = "Europe/London",
                  .locale = "en_GB",
                  .registry = std::move(registry),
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

// The status line says what became of the page: a shell that could not start
// anything is no page asked for.
TEST_F(DemoWindowTest, TheStatusLineTellsWhetherTheUpdatePageCouldBeOpened) {
    const struct {
        std::int32_t shellResult;
        std::string status;
    } cases[] = {
        {42, "Web update: http://www.example.com/qorfixtures/update.htm was handed to the system's web browser"},
        {31, "Web update: http://www.example.com/qorfixtures/update.htm could not be opened (shell error 31: nothing "
             "here opens web pages; scripts/install-deps installs xdg-utils)"},
        {2, "Web update: http://www.example.com/qorfixtures/update.htm could not be opened (shell error 2)"},
    };
    for (const auto& c : cases) {
        world_.shell.setResult(c.shellResult);
        click("Web update");
        EXPECT_EQ(window_.statusText().toStdString(), c.status);
    }
    // The library reports each failure in its own box, as it always does.
    EXPECT_EQ(world_.boxes.requests().size(), 2u);
    EXPECT_TRUE(errors_.empty());
}

double luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// How far apart text and background are, 1 (the same) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The window's dark style is its own: a box it parents keeps the platform's
// colours, so that an error the library reports stays readable.
TEST_F(DemoWindowTest, BoxesOverTheWindowKeepReadableText) {
    const auto box = window_.errorBox("Fixture list", "Could not find file '/nowhere/data.qor'.");
    box->ensurePolished();
    auto* text = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(text, nullptr);
    text->ensurePolished();
    const QColor ink = text->palette().color(text->foregroundRole());
    const QColor paper = box->palette().color(box->backgroundRole());
    EXPECT_GE(contrast(ink, paper), 4.5) << ink.name().toStdString() << " on " << paper.name().toStdString();

    // The window's own labels still wear its style: light text on its dark panels.
    for (auto* label : window_.findChildren<QLabel*>("team")) {
        label->ensurePolished();
        EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor("#ffffff"));
    }
}

// An installation naming another team: the window shows that team, its venues and its highlights.
class DemoWindowNamedTeamTest : public DemoWindowTest {
protected:
    // The built-in season numbers its clubs by name after the user's team: Liverpool FC is 12.
    DemoWindowNamedTeamTest()
        : DemoWindowTest(true, {{platform::reg::HKEY_LOCAL_MACHINE, sampleKey(), "RealTeamName", "Liverpool FC"},
                                {platform::reg::HKEY_LOCAL_MACHINE, sampleKey(), "RealTeamID", "12"}}) {}
    static std::string sampleKey() { return std::string(system::qorRegistry::kProductKey) + "\\QORFixtures Sample"; }
};

TEST_F(DemoWindowNamedTeamTest, VenuesAndHighlightsFollowTheNamedTeam) {
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_TRUE(showsLabel("Liverpool FC"));
    EXPECT_TRUE(showsLabel("Kick-off 20/12/2026 at 15:15 (away)"));
    pick("Liverpool FC: all fixtures");
    int fixtures = 0;
    for (int r = 0; r < window_.table().rowCount(); ++r) {
        if (cell(r, 0).empty()) continue;
        ++fixtures;
        const bool home = cell(r, 2) == "Liverpool FC";
        EXPECT_TRUE(home || cell(r, 3) == "Liverpool FC") << "row " << r;
        EXPECT_EQ(cell(r, 4), home ? "H" : "A") << "row " << r;
        for (int column : {2, 3}) {
            const auto* item = window_.table().item(r, column);
            EXPECT_EQ(item->font().bold(), item->text() == "Liverpool FC") << "row " << r << ": " << cell(r, column);
        }
    }
    EXPECT_EQ(fixtures, 8);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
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
