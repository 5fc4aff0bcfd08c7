#pragma once
// The countdown's face: a black strip of 168 x 19 pixels that shows the
// control's thirteen cells, and the one-second timer that drives its ticks.
#include <QTimer>
#include <QWidget>
#include <cstddef>

#include "controls/clock/Countdown.h"

namespace qor::controls {

// The control's timer as a QTimer on the user-interface thread. Kept apart from
// the widget so that enabling the timer never touches QWidget::setEnabled.
class QtTickTimer : public Timer {
public:
    explicit QtTickTimer(Countdown& logic);
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    const QTimer& qtimer() const { return timer_; }

private:
    QTimer timer_;
};

class CountdownView : public QWidget {
    Q_OBJECT
public:
    // Shows logic, which must outlive the view, and gives it its timer.
    explicit CountdownView(Countdown& logic, QWidget* parent = nullptr);
    ~CountdownView() override;

    const QtTickTimer& tickTimer() const { return timer_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where cell index stands, in the widget's pixels.
    static QPoint cellOrigin(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Countdown& logic_;
    QtTickTimer timer_;
    std::size_t sinkId_ = 0;
};

}  // namespace qor::controls
