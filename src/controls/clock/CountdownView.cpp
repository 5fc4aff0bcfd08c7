#include "controls/clock/CountdownView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include "platform/qt/QtPicture.h"

namespace qor::controls {

QtTickTimer::QtTickTimer(Countdown& logic) {
    timer_.setInterval(Countdown::kIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [&logic] { logic.tick(); });
}

void QtTickTimer::setEnabled(bool enabled) {
    if (enabled) {
        // Enabling a running timer leaves its phase alone, as a second start does.
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
}

bool QtTickTimer::isEnabled() const { return timer_.isActive(); }

CountdownView::CountdownView(Countdown& logic, QWidget* parent) : QWidget(parent), logic_(logic), timer_(logic) {
    // The strip keeps its size whatever the host lays out or asks for.
    setFixedSize(Countdown::kWidth, Countdown::kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    sinkId_ = logic_.cellsChanged.connect([this] { update(); });
    logic_.attachTimer(&timer_);
}

CountdownView::~CountdownView() {
    logic_.attachTimer(nullptr);
    logic_.cellsChanged.disconnect(sinkId_);
}

QSize CountdownView::sizeHint() const { return {Countdown::kWidth, Countdown::kHeight}; }
QSize CountdownView::minimumSizeHint() const { return sizeHint(); }

QPoint CountdownView::cellOrigin(int index) { return {Countdown::kCellPitch * index, 0}; }

void CountdownView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Cell 12 lies just past the right edge; it is drawn like the rest and clipped.
    for (int i = 0; i < Countdown::kCellCount; ++i) {
        const auto picture = logic_.cell(i);
        if (picture) painter.drawImage(cellOrigin(i), platform::imageOf(*picture));
    }
}

void CountdownView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size() != QSize(Countdown::kWidth, Countdown::kHeight)) resize(Countdown::kWidth, Countdown::kHeight);
}

}  // namespace qor::controls
