#include "Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>
#include <functional>
#include <iostream>

#include "DemoWindow.h"
#include "windows/MessageTrap.h"
#include "windows/frmDirections.h"
#include "windows/frmMsgBox.h"

namespace qor::demo {
namespace {

constexpr int kTimeoutMs = 30000;

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// On a real display the screen is grabbed, so that a borderless window shows
// with its rounded corners over what lies beneath.
QPixmap shot(QWidget& w) {
    if (QGuiApplication::platformName() == "xcb" && w.screen()) {
        const QRect r = w.frameGeometry();
        return w.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    }
    return w.grab();
}

bool save(QWidget& w, const QString& file) {
    if (shot(w).save(file, "PNG")) {
        std::cout << "wrote " << file.toStdString() << '\n';
        return true;
    }
    std::cerr << "cannot write " << file.toStdString() << '\n';
    return false;
}

template <typename Window>
Window* visibleWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Window*>(w); found && found->isVisible()) return found;
    }
    return nullptr;
}

// Polls for a modal window of the library while the call that opens it runs;
// `ready` says when it is worth a picture, after which the window is hidden,
// which ends its modal display.
template <typename Window>
bool whileOpen(const std::function<void()>& open, const std::function<bool(Window&)>& ready, const QString& file) {
    bool saved = false, seen = false;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Window* w = visibleWindow<Window>();
        if (!w) {
            if (elapsed.elapsed() > kTimeoutMs) poll.stop();
            return;
        }
        if (!seen) {
            seen = true;
            elapsed.restart();
        }
        if (!ready(*w) && elapsed.elapsed() < kTimeoutMs) return;
        poll.stop();
        settle(400);
        saved = save(*w, file);
        w->hide();
    });
    poll.start(100);
    open();
    poll.stop();
    if (!seen) std::cerr << "no window appeared for " << file.toStdString() << '\n';
    return saved;
}

}  // namespace

int takeScreenshots(DemoWindow& window, const QString& outDir) {
    QDir().mkpath(outDir);
    const QDir dir(outDir);
    window.reportError = [](const std::string& what, const std::string& text) {
        std::cerr << what << ": " << text << '\n';
    };
    window.show();
    window.startControls();
    settle(1500);
    bool ok = save(window, dir.filePath("demo.png"));

    // The notice as another program's "UPDATED" brings it up, through main's trap.
    ok = whileOpen<windows::frmMsgBox>(
             [&] {
                 if (auto* trap = window.fixtureList().messageTrap()) trap->deliver(0, std::string("UPDATED", 8));
             },
             [](windows::frmMsgBox&) { return true; }, dir.filePath("message-box.png")) &&
         ok;

    // The page is worth a picture once the browser has finished loading it.
    bool hooked = false, loaded = false;
    QElapsedTimer sinceOpen;
    ok = whileOpen<windows::frmDirections>(
             [&] { window.fixtureList().showDirections(); },
             [&](windows::frmDirections& d) {
                 if (!hooked) {
                     hooked = true;
                     sinceOpen.start();
                     QObject::connect(&d.wb(), &QWebEngineView::loadFinished, &d, [&](bool) { loaded = true; });
                 }
                 return loaded || sinceOpen.elapsed() > 10000;
             },
             dir.filePath("directions.png")) &&
         ok;
    return ok ? 0 : 1;
}

}  // namespace qor::demo
