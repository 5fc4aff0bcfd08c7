#pragma once
// Window shape and screen resolution for the library's borderless windows.
class QWidget;

namespace qor::system::qorWindows {

// Gives the window a rounded-rectangle mask from (left, top) to its full width
// and height, the corners rounded by an ellipse of cornerSize x cornerSize
// pixels. Only the size at the time of the call counts.
void setRoundRegion(QWidget& window, int cornerSize, int left, int top);
// 96 divided by the screen's logical horizontal dots per inch: 1 at 96, 0.8 at 120.
float dpiScaleFactor();

}  // namespace qor::system::qorWindows
