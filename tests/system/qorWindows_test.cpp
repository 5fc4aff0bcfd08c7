/*
 * Checks the shape that setRoundRegion gives a window and the scale factor taken from the screen.
 * The shape is read back as the widget's mask, by testing single points and the bounding
 * rectangle; the factor comes from a fake screen installed through ScopedServices.
 */
#include "system/qorWindows.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "platform/Services.h"
#include "platform/fake/FakeScreen.h"

namespace qorWindows = qor::system::qorWindows;

TEST(qorWindows, TheMaskIsARoundedRectangleToTheWindowsFullSize) {
    QWidget window;
    window.resize(200, 100);
    qorWindows::setRoundRegion(window, 30, 0, 0);
    const QRegion mask = window.mask();
    // In a window of 200 by 100 the last pixels are 199 and 99. They belong to the mask in the
    // middle of an edge but not in a corner, and 200 or 100 is already outside.
    struct Case {
        QPoint p;
        bool inside;
    } cases[] = {
        {{100, 50}, true}, {{100, 0}, true},  {{0, 50}, true},   {{199, 50}, true}, {{100, 99}, true},
        {{15, 15}, true},  {{0, 0}, false},   {{2, 2}, false},   {{199, 0}, false}, {{0, 99}, false},
        {{197, 97}, false}, {{200, 50}, false}, {{100, 100}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(mask.contains(c.p), c.inside) << c.p.x() << "," << c.p.y();
}

TEST(qorWindows, LeftAndTopMoveOnlyTheNearEdges) {
    QWidget window;
    window.resize(200, 100);
    qorWindows::setRoundRegion(window, 0, 10, 5);
    // The right and bottom edges stay at 200 and 100, so the size shrinks to 200 - 10 = 190 by 100
    // - 5 = 95.
    EXPECT_EQ(window.mask().boundingRect(), QRect(10, 5, 190, 95));
    EXPECT_EQ(window.mask().rectCount(), 1) << "corner size 0 is a plain rectangle";

    // A later resize keeps the old shape until it is set again.
    window.resize(400, 300);
    EXPECT_EQ(window.mask().boundingRect(), QRect(10, 5, 190, 95));
    // Corners larger than the window round it into an ellipse, as the system does.
    qorWindows::setRoundRegion(window, 1000, 0, 0);
    EXPECT_TRUE(QRect(0, 0, 400, 300).contains(window.mask().boundingRect()));
    EXPECT_TRUE(window.mask().contains(QPoint(5, 150)));
    EXPECT_TRUE(window.mask().contains(QPoint(394, 150)));
    // Within the rectangle but outside the ellipse: from the centre (200, 150) it is 170 / 200 and
    // 120 / 150 away, and the squares 0.7225 + 0.64 add up to more than 1.
    EXPECT_FALSE(window.mask().contains(QPoint(30, 30)));
    EXPECT_TRUE(window.mask().contains(QPoint(200, 150)));
}

TEST(qorWindows, ScaleFactorIs96OverTheResolution) {
    struct Case {
        double dpi;
        float factor;
    } cases[] = {{96, 1.0f}, {120, 0.8f}, {144, static_cast<float>(96.0 / 144)}, {192, 0.5f}};
    // The comparison is exact, so the division has to be done in double and narrowed once, as the
    // 144 case writes it: 96 / 120 gives 0.8f.
    for (const auto& c : cases) {
        qor::platform::fake::FakeScreen screen(c.dpi);
        qor::platform::Services s;
        s.screen = &screen;
        qor::platform::ScopedServices scope(s);
        EXPECT_EQ(qorWindows::dpiScaleFactor(), c.factor) << c.dpi;
    }
}
