#include "companion/qt/QorSound.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdint>

#include "system/AppPaths.h"


namespace qor::companion {
namespace {

constexpr int kMaxLoops = 10;
constexpr int kMaxLifeMs = 5 * 60 * 1000;

std::uint32_t le32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Only files the effect can decode reach it: a file it fails on can leave its
// loader running, and every later effect's teardown then waits on it for ever.
bool playableWav(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return false;
    bool format = false;
    for (int chunks = 0; chunks < 64; ++chunks) {
        const QByteArray header = f.read(8);
        if (header.size() < 8) return false;
        const QByteArray id = header.left(4);
        const std::uint32_t size = le32(header, 4);
        if (id == "fmt ") {
            if (size < 16) return false;
            const QByteArray fmt = f.read(16);
            if (fmt.size() < 16) return false;
            const std::uint16_t tag = le16(fmt, 0), channels = le16(fmt, 2), bits = le16(fmt, 14);
            const bool knownTag = tag == 1 || tag == 3 || tag == 0xFFFE;  // PCM, float, extensible
            const bool knownBits = bits == 8 || bits == 16 || bits == 24 || bits == 32;
            if (!knownTag || channels < 1 || channels > 2 || !knownBits || le32(fmt, 4) == 0) return false;
            format = true;
            if (!f.seek(f.pos() + (size - 16) + (size & 1))) return false;
        } else if (id == "data") {
            return format && size > 0 && f.size() > f.pos();
        } else if (!f.seek(f.pos() + size + (size & 1))) {
            return false;
        }
    }
    return false;
}

void play(const std::string& appPath, std::int32_t number, const std::string& name) {
    // No application object: no event loop to play in.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || name.empty()) return;
    const QString file = QString::fromStdString(QorSound::soundFile(appPath, name));
    if (!QFileInfo(file).isFile() || !playableWav(file)) return;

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
    return system::appFile(appPath, "sounds\\" + name + ".wav");
}

void QorSound::playSound(const std::string& appPath, std::int32_t number, const std::string& name) {
    play(appPath, number, name);
}

void QorSound::playSound(const std::string& appPath, std::int32_t number, const std::string& name, PlayFlags) {
    play(appPath, number, name);
}

}  // namespace qor::companion
