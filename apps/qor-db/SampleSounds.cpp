/*
 * Synthesises short tones and writes them as WAV files, so no recordings are needed. writeSounds()
 * takes name, pitch range and length from its table, tone() returns the complete file bytes, and
 * soundFiles() lists the same names with backslashes.
 */
#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Sample.h"
#include "Sample_p.h"

namespace qor::dbtool::sample {
namespace detail {
namespace {

// A short 16-bit mono PCM tone sweeping from f0 to f1 Hz, with a soft start and a decay.
QByteArray tone(double f0, double f1, double seconds) {
    constexpr int kRate = 22050;
    // The fraction is cut off: 0.07 seconds gives 1543 samples, or 3086 bytes.
    const int n = static_cast<int>(kRate * seconds);
    QByteArray pcm;
    pcm.reserve(n * 2);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        // Adding up the phase step by step keeps the wave continuous while the pitch changes.
        phase += 2.0 * std::numbers::pi * (f0 + (f1 - f0) * t) / kRate;
        // The level rises over about 110 samples to avoid a click, then decays to about 2 percent
        // at the end.
        const double envelope = std::min(1.0, i / (0.005 * kRate)) * std::exp(-4.0 * t);
        const auto v = static_cast<std::int16_t>(std::lround(0.35 * 32767.0 * envelope * std::sin(phase)));
        pcm.append(static_cast<char>(v & 0xff));
        pcm.append(static_cast<char>((v >> 8) & 0xff));
    }
    auto le = [](QByteArray& b, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    QByteArray wav("RIFF");
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
    le(wav, static_cast<std::uint32_t>(36 + pcm.size()), 4);
    wav.append("WAVEfmt ");
    le(wav, 16, 4);
    le(wav, 1, 2);  // PCM
    le(wav, 1, 2);  // mono
    le(wav, kRate, 4);
    le(wav, kRate * 2, 4);
    le(wav, 2, 2);
    le(wav, 16, 2);
    wav.append("data");
    le(wav, static_cast<std::uint32_t>(pcm.size()), 4);
    return wav + pcm;
}

}  // namespace

void writeSounds(const std::string& dir) {
    const struct {
        const char* name;
        double f0, f1, seconds;
    } sounds[] = {
        {"g1_s02", 880, 880, 0.07},    // index
        {"sc1_s02", 660, 990, 0.12},   // print
        {"g1_s11", 700, 420, 0.10},    // close
        {"sc1_s01", 520, 1250, 0.16},  // web update
    };
    for (const auto& s : sounds) {
        const QByteArray wav = tone(s.f0, s.f1, s.seconds);
        // toStdString keeps zero bytes, so the binary data arrives whole.
        writeFile(dir + "sounds/" + s.name + ".wav", wav.toStdString());
    }
}

}  // namespace detail

const std::vector<std::string>& soundFiles() {
    static const std::vector<std::string> files = {"sounds\\g1_s02.wav", "sounds\\sc1_s02.wav", "sounds\\g1_s11.wav",
                                                   "sounds\\sc1_s01.wav"};
    return files;
}

}  // namespace qor::dbtool::sample
