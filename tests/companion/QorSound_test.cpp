#include "companion/qt/QorSound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QTest>

#include "support/TempDir.h"

namespace qor::companion {
namespace {

// A short 8-bit PCM WAV file, or one broken in a chosen way.
QByteArray wavBytes(quint16 tag, quint16 channels, bool withData) {
    QByteArray wav;
    auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav.append("RIFF");
    u32(withData ? 36 + 100 : 28);
    wav.append("WAVEfmt ");
    u32(16), u16(tag), u16(channels), u32(8000), u32(8000 * channels), u16(channels), u16(8);
    if (withData) {
        wav.append("data");
        u32(100);
        wav.append(QByteArray(100, char(128)));
    }
    return wav;
}

void writeWav(const std::string& path) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wavBytes(1, 1, true));
}

TEST(QorSound, NamedSoundIsAWavFileUnderSoundsWhateverTheCase) {
    test::TempDir app;
    QDir().mkpath(QString::fromStdString(app.file("Sounds")));
    writeWav(app.file("Sounds/G1_S02.WAV"));
    EXPECT_EQ(QorSound::soundFile(app.path(), "g1_s02"), app.file("Sounds/G1_S02.WAV"));
}

int effectsAlive() { return int(QCoreApplication::instance()->findChildren<QSoundEffect*>().size()); }

// Whatever the machine has for audio, no call may fail or block its caller, and
// a file the effect cannot decode never reaches it.
TEST(QorSound, MissingAndUndecodableFilesStaySilentWithoutAnEffect) {
    test::TempDir app;
    QDir().mkpath(QString::fromStdString(app.file("sounds")));
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"text", "not a sound"},
        {"truncated", wavBytes(1, 1, true).left(20)},
        {"nodata", wavBytes(1, 1, false)},
        {"adpcm", wavBytes(2, 1, true)},
        {"sixchannels", wavBytes(1, 6, true)},
    };
    for (const auto& f : files) {
        QFile out(QString::fromStdString(app.file(std::string("sounds/") + f.name + ".wav")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
    }
    QorSound sound;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_NO_THROW(sound.playSound(app.path(), 1, f.name, PlayFlags::Third));
        EXPECT_EQ(effectsAlive(), 0);
    }
    EXPECT_NO_THROW(sound.playSound(app.path(), 1, "missing"));
    EXPECT_NO_THROW(sound.playSound(app.path(), 1, ""));
    EXPECT_NO_THROW(sound.playSound("/nonexistent/", 1, "g1_s11"));
    EXPECT_EQ(effectsAlive(), 0);
}

TEST(QorSound, SoundOutlivesThePlayerThatStartedIt) {
    test::TempDir app;
    QDir().mkpath(QString::fromStdString(app.file("sounds")));
    writeWav(app.file("sounds/ok.wav"));
    ASSERT_EQ(effectsAlive(), 0);
    {
        auto sound = createSound();
        sound->playSound(app.path(), 1, "ok", PlayFlags::Third);
    }
    // Tied to the player, the effect would be gone before it could be heard.
    EXPECT_EQ(effectsAlive(), 1);
    QTest::qWait(50);
    // Regression: an undecodable file once left the effects' loader running, and
    // this teardown then hung.
    qDeleteAll(QCoreApplication::instance()->findChildren<QSoundEffect*>());
}

}  // namespace
}  // namespace qor::companion
