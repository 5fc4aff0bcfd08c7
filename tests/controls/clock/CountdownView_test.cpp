// The Qt face of the countdown: size, background, cell placement, the timer.
#include "controls/clock/CountdownView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QResizeEvent>
#include <memory>

#include "CountdownFixture.h"

namespace qor::test {
namespace {

using controls::Countdown;
using controls::CountdownView;

// Real picture files, each digit a colour of its own, so that a pixel tells
// which picture a cell shows.
class View : public CountdownFixture {
protected:
    View() : CountdownFixture(Pictures::Decoded) {}
    void SetUp() override {
        for (std::size_t i = 0; i < pictureNames().size(); ++i) {
            QImage image(14, 19, QImage::Format_RGB32);
            image.fill(colourOf(static_cast<int>(i) + 1));
            // The extension says nothing about the format: the loader reads the bytes.
            ASSERT_TRUE(image.save(QString::fromStdString(dir_.file("data3/numbers/d" + pictureNames()[i] + ".QOR")),
                                   "PNG"));
        }
    }
    static QColor colourOf(int position) { return QColor::fromRgb(10 * position, 255 - 10 * position, 100); }
};

TEST_F(View, KeepsItsSizeWhateverTheHostAsks) {
    Countdown c;
    CountdownView view(c);
    EXPECT_EQ(view.size(), QSize(168, 19));
    for (const QSize asked : {QSize(400, 50), QSize(10, 10), QSize(168, 100)}) {
        view.resize(asked);
        EXPECT_EQ(view.size(), QSize(168, 19));
        view.setGeometry(5, 5, asked.width(), asked.height());
        EXPECT_EQ(view.size(), QSize(168, 19));
    }
}

TEST_F(View, DrawsEachCellAtFourteenTimesItsIndexOnBlack) {
    writeFixtures({{.gmtdate = utcNow().addDays(12).addHours(3).addMinutes(4).addSeconds(5)}});
    Countdown c;
    CountdownView view(c);
    c.start(appPath());
    ASSERT_EQ(shown(c), "12__03:04:05 ");

    const QImage face = view.grab().toImage();
    ASSERT_EQ(face.size(), QSize(168, 19));
    for (int i = 0; i < 12; ++i) {
        const auto picture = c.cell(i);
        int position = 0;
        for (int p = 1; p <= 12; ++p)
            if (c.image(p) == picture) position = p;
        ASSERT_NE(position, 0) << "cell " << i;
        // Both edges of the cell, so that a shifted layout shows up.
        EXPECT_EQ(face.pixelColor(14 * i, 9), colourOf(position)) << "cell " << i;
        EXPECT_EQ(face.pixelColor(14 * i + 13, 18), colourOf(position)) << "cell " << i;
    }
    EXPECT_EQ(CountdownView::cellOrigin(12), QPoint(168, 0));
}

TEST_F(View, EmptyCellsShowTheBlackBackground) {
    Countdown c;
    CountdownView view(c);
    const QImage face = view.grab().toImage();
    EXPECT_EQ(face.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(face.pixelColor(167, 18), QColor(Qt::black));
}

TEST_F(View, RunsAOneSecondTimerFromStartAndStopsWhenTheControlDoes) {
    Countdown c;
    CountdownView view(c);
    EXPECT_FALSE(view.tickTimer().isEnabled());
    c.start(appPath());
    EXPECT_TRUE(view.tickTimer().isEnabled());
    EXPECT_EQ(view.tickTimer().qtimer().interval(), 1000);

    // A target three hours gone and nothing after it: the control stops its timer.
    c.setDtTarget(localNow().addHours(-3));
    c.tick();
    EXPECT_FALSE(c.timerEnabled());
    EXPECT_FALSE(view.tickTimer().isEnabled());
}

}  // namespace
}  // namespace qor::test
