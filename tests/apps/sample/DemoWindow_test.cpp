// The demo host wired to the sample folder: the selector's choice reaches the
// fixture list, the page is drawn, and the buttons move it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "DemoWindow.h"
#include "Sample.h"
#include "companion/fake/RecordingSound.h"
#include "platform/RealBackends.h"
#include "platform/Services.h"
#include "platform/fake/Fakes.h"
#include "support/TempDir.h"
#include "windows/Dialogs.h"
#include "windows/MessageTrap.h"

namespace qor::test {
namespace {

using automation::Date;

// The library's own windows, recorded instead of shown.
struct RecordingDialogs : windows::Dialogs {
    RecordingDialogs() { windows::setDialogs(this); }
    ~RecordingDialogs() override { windows::setDialogs(nullptr); }
    bool showMessageBox(const std::string&, const std::string& message, std::int16_t choice, const std::string&,
                        const std::string&) override {
        boxes.push_back(message + " / choice " + std::to_string(choice));
        return true;
    }
    void showDirections(database::QORDatabase& db, const std::string& appPath) override {
        directions.push_back(appPath + (db.getDB() && db.getDB()->isOpen() ? " (session open)" : " (no session)"));
    }
    std::vector<std::string> boxes, directions;
};

// A trap that listens nowhere; the test hands it what another program would send.
struct QuietTrap : windows::MessageTrap {
    void setCaption(const std::string& c) override { caption_ = c; }
    std::string caption() const override { return caption_; }
    void unload() override { unloaded_ = true; }
    void deliver(std::uint32_t, const std::string& bytes) override {
        std::string text = bytes.substr(0, bytes.find('\0'));
        if (!unloaded_) messageReceived.raise(text);
    }
    std::string caption_;
    bool unloaded_ = false;
};

struct QuietTraps {
    QuietTraps() {
        windows::setMessageTrapFactory([]() -> std::unique_ptr<windows::MessageTrap> {
            return std::make_unique<QuietTrap>();
        });
    }
    ~QuietTraps() { windows::setMessageTrapFactory(nullptr); }
};

class DemoWindowTest : public ::testing::Test {
protected:
    // testing: the user's "Testing" switch, which decides whether the list has a trap.
    explicit DemoWindowTest(bool testing = true) {
        if (testing)
            registry_.putString(platform::reg::HKEY_CURRENT_USER, "Software\\Velmora Rovezu", "Testing", "Yes");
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

    platform::SettableClock clock_{Date::fromParts(2026, 12, 20, 12, 0, 0)};
    platform::qt::NamedTimeZone zone_{"Europe/London"};
    platform::qt::NamedLocale locale_{"en_GB"};
    platform::fake::MemoryRegistry registry_;
    platform::fake::RecordingMessageBoxes boxes_;
    platform::fake::RecordingShell shell_;
    std::unique_ptr<platform::Pictures> pictures_ = platform::makeQtPictures();
    platform::ScopedServices scope_{{&clock_, &zone_, &locale_, &registry_, &boxes_, &shell_, nullptr, pictures_.get()}};
    companion::fake::ScopedRecordingSounds sounds_;
    RecordingDialogs dialogs_;
    QuietTraps traps_;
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
    ASSERT_EQ(shell_.requests().size(), 1u);
    EXPECT_EQ(shell_.requests()[0].file, "http://www.example.com/qorfixtures/update.htm");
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
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0],
              "The fixture list has been updated. The newest fixtures are shown now. / choice 0");
    EXPECT_EQ(cell(0, 0), "24/12/2026");

    click("Directions");
    EXPECT_EQ(dialogs_.directions, (std::vector<std::string>{dir_.path() + " (session open)"}));
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

}  // namespace
}  // namespace qor::test
