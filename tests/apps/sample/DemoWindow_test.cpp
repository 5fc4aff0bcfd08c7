// The demo host wired to the sample folder: the selector's choice reaches the
// fixture list, the page is drawn, and the buttons move it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "DemoWindow.h"
#include "Sample.h"
#include "companion/fake/RecordingSound.h"
#include "platform/RealBackends.h"
#include "platform/Services.h"
#include "platform/fake/Fakes.h"
#include "support/TempDir.h"

namespace qor::test {
namespace {

using automation::Date;

class DemoWindowTest : public ::testing::Test {
protected:
    DemoWindowTest() {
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

    platform::fake::FakeClock clock_{Date::fromParts(2026, 12, 20, 12, 0, 0)};
    platform::fake::QtTimeZone zone_{"Europe/London"};
    platform::fake::QtLocale locale_{"en_GB"};
    platform::fake::MemoryRegistry registry_;
    platform::fake::RecordingMessageBoxes boxes_;
    platform::fake::RecordingShell shell_;
    std::unique_ptr<platform::Pictures> pictures_ = platform::makeQtPictures();
    platform::ScopedServices scope_{{&clock_, &zone_, &locale_, &registry_, &boxes_, &shell_, nullptr, pictures_.get()}};
    companion::fake::ScopedRecordingSounds sounds_;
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

}  // namespace
}  // namespace qor::test
