/*
 * Filters the window's own events to let a left press on bare surface drag it, through the
 * platform's move or by following the mouse.
 */
#include "windows/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace qor::windows {

// The window is also the parent, so it deletes this filter.
WindowDrag::WindowDrag(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

bool WindowDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        if (window_.childAt(mouse->position().toPoint())) return false;
        ++started_;
        QWindow* handle = window_.windowHandle();
        // On success following_ stays false, so later moves and releases pass through untouched.
        if (handle && handle->startSystemMove()) return true;
        following_ = true;
        pressGlobal_ = mouse->globalPosition().toPoint();
        windowAtPress_ = window_.pos();
        return true;
    }
    case QEvent::MouseMove:
        if (!following_) return false;
        // Pressed at (300, 200) with the window at (100, 50), a mouse now at (310, 195) puts it at
        // (110, 45).
        window_.move(windowAtPress_ + static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - pressGlobal_);
        return true;
    case QEvent::MouseButtonRelease:
        if (!following_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        following_ = false;
        return true;
    case QEvent::Hide:
        following_ = false;
        return false;
    default:
        return false;
    }
}

}  // namespace qor::windows
