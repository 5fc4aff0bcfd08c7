#pragma once
// What the library's own windows share about being shown.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "automation/Error.h"

namespace qor::windows::detail {

// A widget without a QApplication ends the process; a host without one gets an error instead.
inline void requireWidgets(const char* what) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw automation::Error(automation::errc::InvalidArgument,
                                std::string(what) + " needs a running Qt widgets application");
}

// Borderless, not in the taskbar, and never the window whose closing ends the host.
inline void makeBorderless(QWidget& window) {
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    window.setAttribute(Qt::WA_QuitOnClose, false);
    window.setWindowModality(Qt::ApplicationModal);
}

// Centres window over over, or on the primary screen when there is no such window.
inline void centre(QWidget& window, const QWidget* over) {
    QRect area;
    if (over && over != &window && over->isVisible()) area = over->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    else return;
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

// A button's sound that fails is silence, as a missing sound file is: the
// button still does what it is for.
template <typename Play>
void playOrStaySilent(Play&& play) noexcept {
    try {
        play();
    } catch (...) {
    }
}

}  // namespace qor::windows::detail
