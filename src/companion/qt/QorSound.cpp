#include "companion/qt/QorSound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <algorithm>


namespace qor::companion {
namespace {

constexpr int kMaxLoops = 10;
constexpr int kMaxLifeMs = 5 * 60 * 1000;

void play(const std::string& appPath, std::int32_t number, const std::string& name) {
    // No application object: no event loop to play in.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || name.empty()) return;
    const QString file = QString::fromStdString(QorSound::soundFile(appPath, name));
    if (!QFileInfo(file).isFile()) return;

    // Parented to the application, not to this player, so that the sound outlives
    // the window that started it; it deletes itself once done or failed.
    auto* effect = new QSoundEffect(app);
    effect->setLoopCount(std::clamp<std::int32_t>(number, 1, kMaxLoops));
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        switch (effect->status()) {
        case QSoundEffect::Ready:
            effect->play();
            break;
        case QSoundEffect::Error:
            effect->deleteLater();
            break;
        default:
            break;
        }
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying() && effect->status() == QSoundEffect::Ready) effect->deleteLater();
    });
    // Without an audio device an effect may never report an end; this bounds how
    // long such a one is kept. Button sounds last well under this.
    QTimer::singleShot(kMaxLifeMs, effect, &QObject::deleteLater);
    effect->setSource(QUrl::fromLocalFile(file));
}

}  // namespace

std::string QorSound::soundFile(const std::string& appPath, const std::string& name) {
    // FIXME: go through system::appFile (letter case, separators) once it is in the tree.
    std::string path = appPath + "sounds\\" + name + ".wav";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void QorSound::playSound(const std::string& appPath, std::int32_t number, const std::string& name) {
    play(appPath, number, name);
}

void QorSound::playSound(const std::string& appPath, std::int32_t number, const std::string& name, bool, bool, bool) {
    play(appPath, number, name);
}

}  // namespace qor::companion
