// Writes the raffle's own sounds, made here from nothing but arithmetic:
//
//     make-sounds FOLDER    FOLDER/drum-roll.wav and FOLDER/fanfare.wav
//
// drum-roll.wav: one second of a snare roll over a timpani roll, made as a
// loop: every stroke's ring wraps round from the end to the start, so that
// the second played after itself has no seam. fanfare.wav: a cymbal crash
// and a low boom under a brass chord, rising from a short upbeat, ending
// in silence. Both mono, 48 kHz, 16 bits, their peaks below full scale.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// The same noise on every build: xorshift, uniform in [-1, 1).
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state;
};

// A one-pole low pass, and the high pass left when it is taken away.
class OnePole {
public:
    explicit OnePole(double cutoffHz) : a(1 - std::exp(-2 * kPi * cutoffHz / kRate)) {}
    double Low(double x) { return low += a * (x - low); }
    double High(double x) { return x - Low(x); }

private:
    double a;
    double low = 0;
};

void Scale(std::vector<double>& sound, double peak) {
    double highest = 0;
    for (const double s : sound)
        highest = std::max(highest, std::abs(s));
    for (double& s : sound)
        s *= peak / highest;
}

// One snare stroke: a burst of filtered noise over a short, falling body.
std::vector<double> SnareStroke(uint32_t seed) {
    std::vector<double> stroke(size_t(kRate * 0.25));
    Noise noise(seed);
    OnePole bright(6500), dull(350);
    double phase = 0;
    for (size_t i = 0; i < stroke.size(); ++i) {
        const double t = double(i) / kRate;
        const double rattle = dull.High(bright.Low(noise.Next())) * std::exp(-t / 0.022);
        phase += 2 * kPi * (190 - 30 * std::min(1.0, t / 0.03)) / kRate;
        const double body = 0.6 * std::sin(phase) * std::exp(-t / 0.014);
        stroke[i] = rattle + body;
    }
    return stroke;
}

// One timpani stroke on low D, ringing long.
std::vector<double> TimpaniStroke() {
    std::vector<double> stroke(size_t(kRate * 1.0));
    for (size_t i = 0; i < stroke.size(); ++i) {
        const double t = double(i) / kRate;
        const double ring = std::sin(2 * kPi * 73.42 * t) + 0.35 * std::sin(2 * kPi * 73.42 * 1.5 * t + 0.7) +
                            0.2 * std::sin(2 * kPi * 73.42 * 2.0 * t + 1.3);
        stroke[i] = ring * std::exp(-t / 0.3) * std::min(1.0, t / 0.004);
    }
    return stroke;
}

// Adds the stroke at sample `at` of the loop, its ring wrapping round.
void AddWrapped(std::vector<double>& loop, const std::vector<double>& stroke, size_t at, double gain) {
    for (size_t i = 0; i < stroke.size(); ++i)
        loop[(at + i) % loop.size()] += gain * stroke[i];
}

std::vector<double> DrumRoll() {
    std::vector<double> loop(static_cast<size_t>(kRate));  // one second
    constexpr int kStrokes = 24;              // twelve a second from each hand
    Noise jitter(7);
    for (int k = 0; k < kStrokes; ++k) {
        const size_t at = size_t(k * kRate / kStrokes + int(jitter.Next() * 40));
        const double hand = k % 2 == 0 ? 1.0 : 0.8;
        AddWrapped(loop, SnareStroke(uint32_t(1000 + k)), at % loop.size(), hand * (0.92 + 0.08 * jitter.Next()));
    }
    const std::vector<double> timpani = TimpaniStroke();
    for (int k = 0; k < 8; ++k)
        AddWrapped(loop, timpani, size_t(k * kRate / 8 + kRate / 48), k % 2 == 0 ? 0.55 : 0.45);
    // Below the fanfare's attack, so that the two tell apart.
    Scale(loop, 0.28);
    return loop;
}

// A brass note: harmonics falling off like a trumpet's, brightening as it
// sounds, with a slow vibrato once it is held.
double Brass(double frequency, double t, double length) {
    if (t < 0 || t >= length)
        return 0;
    const double attack = std::min(1.0, t / 0.025);
    const double release = std::min(1.0, (length - t) / 0.08);
    const double vibrato = 1 + 0.004 * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, std::max(0.0, t - 0.3) / 0.3);
    const double brightness = 0.55 + 0.45 * attack;
    double sum = 0;
    for (int n = 1; n <= 12; ++n)
        sum += std::pow(brightness, n - 1) / n * std::sin(2 * kPi * frequency * n * vibrato * t);
    return sum * attack * release;
}

std::vector<double> Fanfare() {
    constexpr double kLength = 2.4;
    std::vector<double> sound(size_t(kRate * kLength));
    Noise noise(42);
    OnePole crashTone(3000), boomTone(200);
    // An 808-like cymbal: six square waves at inharmonic pitches.
    const double metal[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    const double g4 = 392.0, c4 = 261.63, e4 = 329.63, g4b = 392.0, c5 = 523.25;
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = double(i) / kRate;
        double squares = 0;
        for (const double f : metal)
            squares += std::sin(2 * kPi * f * 3.2 * t) >= 0 ? 1 : -1;
        const double crash = crashTone.High(0.7 * noise.Next() + 0.12 * squares) *
                             (0.55 * std::exp(-t / 0.06) + 0.45 * std::exp(-t / 0.7));
        const double boomPhase = 2 * kPi * (55 * t + 55 * 0.05 * (1 - std::exp(-t / 0.05)));
        const double boom = boomTone.Low(std::sin(boomPhase)) * std::exp(-t / 0.25);
        // Da-da-daaa: an upbeat on G, then the chord held.
        double brass = 0.5 * Brass(g4, t, 0.13) + 0.5 * Brass(g4, t - 0.15, 0.13);
        const double held = t - 0.30;
        brass += 0.45 * (Brass(c4, held, 1.9) + Brass(e4, held, 1.9) + Brass(g4b, held, 1.9) + Brass(c5, held, 1.9));
        sound[i] = 1.3 * crash + 1.2 * boom + 0.4 * brass;
    }
    // Dies away into silence over its last 0.4 s.
    const size_t fade = size_t(kRate * 0.4);
    for (size_t k = 0; k < fade; ++k)
        sound[sound.size() - 1 - k] *= 0.5 - 0.5 * std::cos(kPi * double(k) / double(fade));
    Scale(sound, 0.89);
    return sound;
}

bool Write(const std::string& path, const std::vector<double>& sound) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        fprintf(stderr, "make-sounds: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const sf_count_t written = sf_write_double(file, sound.data(), sf_count_t(sound.size()));
    sf_close(file);
    return written == sf_count_t(sound.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make-sounds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    return Write(folder + "/drum-roll.wav", DrumRoll()) && Write(folder + "/fanfare.wav", Fanfare()) ? 0 : 1;
}
