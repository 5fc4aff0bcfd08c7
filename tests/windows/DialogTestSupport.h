#pragma once
// Helpers for driving the library's modal windows from a test: the script is
// scheduled before start() and runs inside its modal loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "automation/Error.h"
#include "companion/Services.h"
#include "companion/Sound.h"

namespace qor::test {

// Sound players whose every call fails; put in place with companion::ScopedServices.
struct FailingSounds : companion::SoundFactory {
    struct Failing : companion::Sound {
        void playSound(const std::string&, std::int32_t, const std::string& name) override {
            throw automation::Error(53, "no sound " + name);
        }
        void playSound(const std::string&, std::int32_t, const std::string& name, companion::PlayFlags) override {
            throw automation::Error(53, "no sound " + name);
        }
    };
    std::unique_ptr<companion::Sound> create() override { return std::make_unique<Failing>(); }
};

// Writes a picture of one colour and size under a ".qor" name, creating its folders.
inline void writePicture(const std::string& path, int width, int height, QColor colour) {
    const QString file = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(file).path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(file, "PNG")) << path;
}

// The first visible top-level widget of type W.
template <typename W>
W* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

template <typename W>
int windowsAlive() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<W*>(w)) ++n;
    return n;
}

// Waits in the event loop until done() holds, at most timeoutMs; true when it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= timeoutMs) return false;
        QTest::qWait(10);
    }
    return true;
}

// Runs script once a window of type W is shown, then closes any such window the
// script left open, so that a failed expectation cannot leave start() waiting.
template <typename W>
void whenShown(std::function<void(W&)> script) {
    QTimer::singleShot(0, [script] {
        W* window = nullptr;
        if (!waitUntil([&] { return (window = shownWindow<W>()) != nullptr; }, 10000)) {
            ADD_FAILURE() << "the window was never shown";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        script(*window);
        if (W* left = shownWindow<W>()) left->close();
    });
}

// A left click at a point of a widget, as a user makes it.
inline void click(QWidget& w, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(&w, button, {}, at.isNull() ? w.rect().center() : at);
}

}  // namespace qor::test
