#pragma once
// Moves a borderless window when the left mouse button is pressed on its own
// surface, where a point with no child control under it counts as surface.
// Other buttons do nothing. The platform's own move is asked for first, as a
// caption drag would be; where the platform offers none (offscreen, some
// compositors) the window follows the mouse until the button is released.
#include <QObject>
#include <QPoint>

class QWidget;

namespace qor::windows {

class WindowDrag : public QObject {
    Q_OBJECT
public:
    explicit WindowDrag(QWidget& window);

    // How many moves a left press has started, by either way.
    int movesStarted() const { return started_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    bool following_ = false;
    QPoint pressGlobal_;
    QPoint windowAtPress_;
    int started_ = 0;
};

}  // namespace qor::windows
