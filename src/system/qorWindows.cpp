#include "system/qorWindows.h"

#include <QRegion>
#include <QWidget>
#include <algorithm>

#include "platform/Screen.h"

namespace qor::system::qorWindows {

void setRoundRegion(QWidget& window, int cornerSize, int left, int top) {
    // The region's right and bottom edges are the window's full size whatever
    // left and top are, as the system's rounded-rectangle region takes them.
    const int width = window.width() - left;
    const int height = window.height() - top;
    if (width <= 0 || height <= 0) {
        // Nothing of the window is left to show; Qt reads an empty mask as "no
        // mask", so keep one pixel out of sight instead.
        window.setMask(QRegion(-1, -1, 1, 1));
        return;
    }
    const int ex = std::clamp(cornerSize, 0, width);
    const int ey = std::clamp(cornerSize, 0, height);
    QRegion region;
    if (ex < 2 || ey < 2) {
        region = QRegion(left, top, width, height);
    } else {
        const int right = left + width;
        const int bottom = top + height;
        region = QRegion(left + ex / 2, top, width - 2 * (ex / 2), height)
                     .united(QRegion(left, top + ey / 2, width, height - 2 * (ey / 2)))
                     .united(QRegion(left, top, ex, ey, QRegion::Ellipse))
                     .united(QRegion(right - ex, top, ex, ey, QRegion::Ellipse))
                     .united(QRegion(left, bottom - ey, ex, ey, QRegion::Ellipse))
                     .united(QRegion(right - ex, bottom - ey, ex, ey, QRegion::Ellipse));
    }
    window.setMask(region);
}

float dpiScaleFactor() {
    const double dpi = platform::screen().logicalDpiX();
    if (!(dpi > 0)) return 1.0f;
    return static_cast<float>(96.0 / dpi);
}

}  // namespace qor::system::qorWindows
