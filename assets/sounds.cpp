// Sounds of the pack: short synthesized effects named by their manifest category (a tap, a
// chime, running water, a scrub, a cheer ...), the praises spoken by festival with an
// excited rising tune, and the gentle background loop. Each is levelled to its place in the
// game's mix and encoded as MP3 with LAME, with the encoder-delay tag that lets decoders
// play it gaplessly; tool loops and the music join their end to their start. Noise is seeded
// from the file name, so every build writes the same bytes.
//
// Sections: synthesis · music · speech · effects by category · levels in the mix · MP3 · measured
// levels and writing
#include <fcntl.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "assets/generator.h"

namespace assetgen {
namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

using Buffer = std::vector<float>;

// [SECTION] synthesis

double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// RBJ biquad band-pass (constant peak gain), low-pass and high-pass.
class Biquad {
public:
    static Biquad bandPass(double hz, double q) { return make(hz, q, 0); }
    static Biquad lowPass(double hz, double q = 0.707) { return make(hz, q, 1); }
    static Biquad highPass(double hz, double q = 0.707) { return make(hz, q, 2); }
    void tune(double hz, double q, int type) { *this = make(hz, q, type, z1_, z2_); }
    float operator()(float x) {
        double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return static_cast<float>(y);
    }

private:
    static Biquad make(double hz, double q, int type, double z1 = 0, double z2 = 0) {
        Biquad f;
        hz = std::clamp(hz, 20.0, kRate * 0.45);
        double w = kTau * hz / kRate, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha;
        if (type == 0) {
            f.b0_ = alpha / a0;
            f.b1_ = 0;
            f.b2_ = -alpha / a0;
        } else if (type == 1) {
            f.b0_ = (1 - cw) / 2 / a0;
            f.b1_ = (1 - cw) / a0;
            f.b2_ = f.b0_;
        } else {
            f.b0_ = (1 + cw) / 2 / a0;
            f.b1_ = -(1 + cw) / a0;
            f.b2_ = f.b0_;
        }
        f.a1_ = -2 * cw / a0;
        f.a2_ = (1 - alpha) / a0;
        f.z1_ = z1;
        f.z2_ = z2;
        return f;
    }
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

struct Synth {
    Buffer out;
    Rng rng;
    Synth(double seconds, uint32_t seed)
        : out(static_cast<size_t>(std::max(0.01, seconds) * kRate), 0.0f), rng(seed) {}
    double seconds() const { return static_cast<double>(out.size()) / kRate; }
    float noise() { return rng.unit() * 2.0f - 1.0f; }
    size_t at(double t) const {
        return std::min(out.size(), static_cast<size_t>(std::max(0.0, t) * kRate));
    }

    // A tone from t0 lasting len seconds whose frequency goes from f0 to f1 (exponentially),
    // shaped by an attack and an exponential decay. `partials` adds overtones for a bell.
    void tone(double t0, double len, double f0, double f1, double amp, double attack, double decay,
              const std::vector<double>& partials = {1.0}) {
        double phase[8] = {0};
        size_t a = at(t0), b = at(t0 + len);
        // A note cut short at its end would click: its last few milliseconds fade out.
        const double release = std::min(0.012, len / 4);
        for (size_t i = a; i < b; ++i) {
            double t = static_cast<double>(i - a) / kRate;
            double f = f0 * std::pow(f1 / f0, t / len);
            double env = std::min(1.0, t / std::max(attack, 1e-4)) * std::exp(-t / decay) *
                         std::min(1.0, (len - t) / release);
            double s = 0;
            for (size_t k = 0; k < partials.size() && k < 8; ++k) {
                phase[k] += kTau * f * partials[k] / kRate;
                s += std::sin(phase[k]) / static_cast<double>(k + 1);
            }
            out[i] += static_cast<float>(amp * env * s);
        }
    }

    // Filtered noise from t0 for len seconds; `gain(t)` shapes it, `centre(t)` moves the band.
    void noiseBand(double t0, double len, double q, const std::function<double(double)>& centre,
                   const std::function<double(double)>& gain, int type = 0) {
        size_t a = at(t0), b = at(t0 + len);
        Biquad f = type == 0   ? Biquad::bandPass(centre(0), q)
                   : type == 1 ? Biquad::lowPass(centre(0), q)
                               : Biquad::highPass(centre(0), q);
        for (size_t i = a; i < b; ++i) {
            double t = static_cast<double>(i - a) / kRate;
            if ((i - a) % 64 == 0) f.tune(centre(t), q, type);
            out[i] += static_cast<float>(gain(t)) * f(noise());
        }
    }

    void click(double t0, double len, double hz, double amp) {
        noiseBand(
            t0, len, 1.2, [=](double) { return hz; },
            [=](double t) { return amp * std::exp(-t / (len / 4)); });
    }

    // 4 ms fades at both ends against clicks.
    void fadeEnds() {
        size_t fade = std::min(out.size() / 2, static_cast<size_t>(0.004 * kRate));
        for (size_t i = 0; i < fade; ++i) {
            double g = static_cast<double>(i) / fade;
            out[i] = static_cast<float>(out[i] * g);
            out[out.size() - 1 - i] = static_cast<float>(out[out.size() - 1 - i] * g);
        }
    }
};

// Brings the gated loudness to `targetDb` with every peak at most `ceilingDb`: peaks above a
// knee are rounded off softly, and the gain is found again since that lowers the loudness.
void levelTo(Buffer& out, double targetDb, double ceilingDb) {
    const double ceiling = std::pow(10.0, ceilingDb / 20), knee = ceiling * 0.7;
    for (int pass = 0; pass < 4; ++pass) {
        Level l = measureLevel(out, kRate);
        if (l.rmsDb < -200) return;
        double gain = std::pow(10.0, (targetDb - l.rmsDb) / 20);
        for (float& x : out) {
            double v = x * gain, a = std::fabs(v);
            if (a > knee) a = knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee));
            x = static_cast<float>(v < 0 ? -a : a);
        }
        if (std::fabs(measureLevel(out, kRate).rmsDb - targetDb) < 0.25) return;
    }
}

// [SECTION] music

// The background loop: a gentle music box over soft pads and a round bass, 24 bars of 4/4
// at 90 beats a minute (64 s). Phrases of four bars follow I-vi-IV-V, and the melody's
// phrases answer each other (A A B A B A) so a minute does not sound like one bar. The piece
// is rendered as a circle: the last bar's V leads back into the first bar's I, and what rings
// on past the end is laid over the start, so the seam is one more bar line.
void music(Synth& s, double length) {
    const double beat = 60.0 / 90.0;
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    // Eight notes a bar (eighths), degrees above the chord's root: -1 is a rest. Each phrase
    // ends on a leading note into the next, so the tune never stops for breath at a seam.
    const int phraseA[4][8] = {{12, -1, 16, 19, 16, -1, 14, 12},
                               {12, -1, 16, 15, 12, -1, 7, 9},
                               {12, -1, 16, 19, 21, 19, 16, 14},
                               {14, -1, 11, 12, 14, 12, 11, 16}};
    const int phraseB[4][8] = {{19, 21, 19, 16, 12, -1, 16, -1},
                               {16, 15, 12, 10, 12, -1, 7, -1},
                               {21, 19, 16, 12, 16, -1, 19, -1},
                               {14, 12, 11, 7, 11, -1, 14, 16}};
    const int order[6] = {0, 0, 1, 0, 1, 0};  // A A B A B A over the six phrases
    const int bars = std::max(1, static_cast<int>(std::lround(length / (4 * beat))));
    for (int bar = 0; bar < bars; ++bar) {
        const int* chord = chords[bar % 4];
        double t0 = bar * 4 * beat;
        // Pads held through the bar and a little past its line, so one chord hands over to
        // the next, and a round bass on every beat (root, fifth, octave, fifth): a steady bed
        // that does not swell at each bar.
        for (int k = 0; k < 3; ++k) {
            double hz = midiHz(chord[k]);
            s.tone(t0, 4 * beat + 0.4, hz, hz, 0.06, 0.3, 6.0, {1.0, 0.5, 0.2});
        }
        const double steps[4] = {1.0, 1.5, 2.0, 1.5};
        for (int b = 0; b < 4; ++b) {
            double hz = midiHz(chord[0] - 24) * steps[b];
            s.tone(t0 + b * beat, beat + 0.2, hz, hz, b == 0 ? 0.13 : 0.1, 0.02, 0.45, {1.0, 0.4});
        }
        const int(*phrase)[8] = order[(bar / 4) % 6] == 0 ? phraseA : phraseB;
        for (int n = 0; n < 8; ++n) {
            int degree = phrase[bar % 4][n];
            if (degree < 0) continue;
            double hz = midiHz(chord[0] + degree);
            // The third phrase of B lies an octave up: a small lift before coming home.
            if (bar / 4 == 4 && bar % 4 == 2) hz *= 2;
            s.tone(t0 + n * beat / 2, 1.2 * beat, hz, hz, 0.13, 0.004, 0.35, {1.0, 3.0, 5.2});
        }
    }
}

// A quick rising twinkle of three bell notes before a praise: its notes follow from the
// word, so each differs. Each note dies away fast, so the twinkle has passed when the word's
// first vowel comes and never blurs it into a chord under the voice.
void jingle(Synth& s, const std::string& name, double t0, double amp) {
    static const int kShapes[6][3] = {{0, 4, 7},  {0, 7, 12}, {0, 5, 9},
                                      {4, 7, 12}, {0, 4, 9},  {7, 12, 16}};
    uint32_t h = hashName(name);
    const int* shape = kShapes[h % 6];
    double base = 76 + static_cast<double>((h / 6) % 5);
    for (int k = 0; k < 3; ++k) {
        double hz = midiHz(base + shape[k]);
        s.tone(t0 + k * 0.06, 0.2, hz, hz, amp, 0.002, 0.02, {1.0, 2.0, 3.0});
    }
}

// [SECTION] speech

// A temporary file of the generator's own, removed when it goes.
class TempFile {
public:
    explicit TempFile(const char* suffix) {
        path_ = "/tmp/duskfell-voice-XXXXXX";
        path_ += suffix;
        int fd = mkstemps(path_.data(), static_cast<int>(std::strlen(suffix)));
        if (fd < 0) {
            path_.clear();
        } else {
            close(fd);
        }
    }
    ~TempFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Reads a 16-bit mono WAV to floats at its own rate; false when it is not one.
bool readWav(const std::string& wav, Buffer& out, uint32_t& rate) {
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(wav[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(wav[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(wav[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(wav[at + 3])) << 24;
    };
    rate = 0;
    for (size_t at = 12; at + 8 <= wav.size();) {
        std::string id = wav.substr(at, 4);
        uint32_t size = u32(at + 4);
        if (id == "fmt " && at + 24 <= wav.size()) rate = u32(at + 12);
        if (id == "data" && rate > 0) {
            size_t n = std::min<size_t>(size, wav.size() - at - 8) / 2;
            out.resize(n);
            for (size_t i = 0; i < n; ++i) {
                auto lo = static_cast<unsigned char>(wav[at + 8 + 2 * i]);
                auto hi = static_cast<signed char>(wav[at + 9 + 2 * i]);
                out[i] = static_cast<float>(hi * 256 + lo) / 32768.0f;
            }
            return n > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// The voice's pitch every 5 ms (trackPitch), read at a time.
struct Pitch {
    static constexpr size_t kHop = kRate / 200;
    std::vector<double> hz;
    double at(double t) const {
        if (hz.empty()) return 0;
        auto k = static_cast<size_t>(std::max(0.0, t) * kRate / kHop);
        return hz[std::min(k, hz.size() - 1)];
    }
};

// Gives the word an excited rising tune: the synthesizer's own tune is kept at half its
// size and laid on a line that starts at `startHz` and rises `riseSemitones` over the voiced
// part (an eased ramp), by pitch-synchronous overlap-add: two-period Hann grains taken at
// the voice's pitch marks and laid down again at the new pitch's spacing, so the vowels keep
// their formants and only the melody changes. Unvoiced sounds pass through unchanged.
Buffer exciteTune(const Buffer& x, double startHz, double riseSemitones) {
    const Pitch pitch{trackPitch(x, kRate)};
    double first = -1, last = -1, meanSt = 0;
    int voiced = 0;
    for (size_t k = 0; k < pitch.hz.size(); ++k) {
        if (pitch.hz[k] <= 0) continue;
        double t = static_cast<double>(k * Pitch::kHop) / kRate;
        if (first < 0) first = t;
        last = t;
        meanSt += 12 * std::log2(pitch.hz[k]);
        ++voiced;
    }
    if (voiced < 4) return x;
    meanSt /= voiced;
    auto target = [&](double t, double hz) {
        double u = std::clamp((t - first) / std::max(last - first, 1e-3), 0.0, 1.0);
        double st = 0.5 * (12 * std::log2(hz) - meanSt) + riseSemitones * u * u * (3 - 2 * u);
        return startHz * std::pow(2.0, st / 12);
    };
    // Analysis marks: one a period at the waveform's local peak while voiced, one every hop
    // where it is not.
    struct Mark {
        size_t at;
        size_t period;  // 0 where unvoiced
    };
    std::vector<Mark> marks;
    for (size_t c = 0; c < x.size();) {
        double hz = pitch.at(static_cast<double>(c) / kRate);
        if (hz <= 0) {
            marks.push_back({c, 0});
            c += Pitch::kHop;
            continue;
        }
        auto period = static_cast<size_t>(kRate / hz);
        size_t a = c > period / 3 ? c - period / 3 : 0, b = std::min(x.size(), c + period / 3);
        size_t peak = c;
        for (size_t i = a; i < b; ++i) {
            if (x[i] > x[peak]) peak = i;
        }
        marks.push_back({peak, period});
        c = std::max(c + 1, peak + period);
    }
    Buffer y(x.size(), 0.0f);
    auto addGrain = [&](size_t from, size_t to, size_t half) {
        if (from < half || from + half > x.size() || to < half || to + half > y.size()) return;
        for (size_t i = 0; i < 2 * half; ++i) {
            double w = 0.5 - 0.5 * std::cos(kTau * static_cast<double>(i) / (2.0 * half));
            y[to - half + i] += static_cast<float>(w * x[from - half + i]);
        }
    };
    size_t k = 0;
    for (double t = 0; t < static_cast<double>(x.size()) / kRate;) {
        auto at = static_cast<size_t>(t * kRate);
        while (k + 1 < marks.size() &&
               std::max(marks[k + 1].at, at) - std::min(marks[k + 1].at, at) <=
                   std::max(marks[k].at, at) - std::min(marks[k].at, at))
            ++k;
        const Mark& m = marks[k];
        if (m.period > 0) {
            addGrain(m.at, at, m.period);
            t += 1.0 / target(t, static_cast<double>(kRate) / static_cast<double>(m.period));
        } else {
            addGrain(m.at, at, Pitch::kHop);
            t += static_cast<double>(Pitch::kHop) / kRate;
        }
    }
    return y;
}

// Speaks the words with festival's HTS voice of an American woman (cmu_us_slt_arctic_hts), a
// little slower than it talks, then gives them an excited rising tune. The words go to
// festival in a text file and are read as text, never as its commands. Returns false with a
// message when festival or the voice is missing or fails.
bool speak(const std::string& words, Buffer& out, std::string& error) {
    TempFile text(".txt"), wav(".wav");
    if (text.path().empty() || wav.path().empty()) {
        error = "cannot make a temporary file for the voice";
        return false;
    }
    std::ofstream(text.path()) << words << "\n";
    std::vector<std::string> args = {
        "text2wave",
        "-eval",
        "(begin (voice_cmu_us_slt_arctic_hts) (set! hts_engine_params (append "
        "hts_engine_params (list (list \"-r\" 0.9)))))",
        "-o",
        wav.path(),
        text.path()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Festival's chatter about the sound card it does not need goes nowhere.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    bool ran = posix_spawnp(&pid, "text2wave", &quiet, nullptr, argv.data(), environ) == 0 &&
               waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    std::ifstream in(wav.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Buffer src;
    uint32_t rate = 0;
    if (!ran || !readWav(bytes, src, rate)) {
        error = "festival could not speak '" + words +
                "' with the voice cmu_us_slt_arctic_hts (run scripts/setup.sh)";
        return false;
    }
    // To the pack's rate by linear steps; what that leaves above the voice's band goes in the
    // low-pass every sound gets before it is encoded.
    double step = static_cast<double>(rate) / kRate;
    size_t n = src.size();
    Buffer voice(static_cast<size_t>(static_cast<double>(n) / step), 0.0f);
    for (size_t i = 0; i < voice.size(); ++i) {
        double x = static_cast<double>(i) * step;
        size_t k = std::min(n - 1, static_cast<size_t>(x));
        double f = x - static_cast<double>(k);
        voice[i] = static_cast<float>(src[k] * (1 - f) + src[std::min(n - 1, k + 1)] * f);
    }
    // Without the silence festival puts around the words: from 10 ms before the first sound
    // to 60 ms after the last, where the word has died away (40 dB under its peak).
    float peak = 0;
    for (float v : voice) peak = std::max(peak, std::fabs(v));
    const float floor = peak * 0.01f;
    size_t a = 0, b = voice.size();
    while (a < b && std::fabs(voice[a]) < floor) ++a;
    while (b > a && std::fabs(voice[b - 1]) < floor) --b;
    if (a >= b) {
        error = "festival wrote no sound for '" + words + "'";
        return false;
    }
    a = a > kRate / 100 ? a - kRate / 100 : 0;
    b = std::min(voice.size(), b + kRate * 6 / 100);
    out = exciteTune(
        Buffer(voice.begin() + static_cast<long>(a), voice.begin() + static_cast<long>(b)), 235, 8);
    return true;
}

// [SECTION] effects by category

// The tool sounds that the game plays looped while a tool works: textures without silences,
// made a little longer than their loop and then joined end to start (see joinEnds).
bool loops(const std::string& category) {
    static const char* const kLoops[] = {"water",  "scrub",   "rub",   "towel", "slick",
                                         "squish", "bubbles", "laser", "spray"};
    for (const char* k : kLoops) {
        if (category == k) return true;
    }
    return false;
}

// Synthesizes the category into the whole of `s`. `d` is the sound's own length: a loop's
// buffer runs on past it, and everything that repeats inside the sound (strokes, pulses)
// repeats a whole number of times in `d`, so the part past the end continues the start.
void synthesize(Synth& s, const std::string& category, double d) {
    const double all = s.seconds();
    auto flat = [](double g) { return [g](double) { return g; }; };
    // A rate near `hz` that repeats a whole number of times in d.
    auto fit = [d](double hz) { return std::max(1.0, std::round(hz * d)) / d; };
    if (category == "music") {
        music(s, d);
    } else if (category == "tap") {
        s.tone(0, d, 1300, 1100, 0.8, 0.001, 0.025, {1.0, 2.0});
        s.click(0, 0.004, 5000, 0.3);
    } else if (category == "click") {
        s.click(0, 0.01, 6000, 0.8);
        s.tone(0, d, 2200, 2000, 0.5, 0.0005, 0.012);
    } else if (category == "sparkle") {
        s.tone(0, d, 400, 1700, 0.5, 0.01, 0.25, {1.0, 2.0});
        for (int k = 0; k < 8; ++k) {
            double t0 = s.rng.range(0.05f, static_cast<float>(d * 0.8));
            double hz = s.rng.range(2500, 5000);
            s.tone(t0, 0.08, hz, hz, 0.2, 0.002, 0.03);
        }
    } else if (category == "chime") {
        s.tone(0, d, 880, 880, 0.5, 0.002, 0.25, {1.0, 2.76, 5.4});
        s.tone(0.08, d - 0.08, 1318.5, 1318.5, 0.4, 0.002, 0.25, {1.0, 2.76, 5.4});
    } else if (category == "cheer") {
        // A crowd: many voices as moving vowel bands, a swell, and a few whistles.
        for (int v = 0; v < 14; ++v) {
            double c = s.rng.range(500, 1600), rate = s.rng.range(3, 7), ph = s.rng.range(0, 6);
            s.noiseBand(
                0, d, 6.0, [=](double t) { return c * (1 + 0.15 * std::sin(t * 2.1 + ph)); },
                [=](double t) {
                    double swell = std::min(1.0, t / 0.3) * std::min(1.0, (d - t) / 0.8);
                    return 0.5 * swell * (0.6 + 0.4 * std::fabs(std::sin(t * rate + ph)));
                });
        }
        for (int k = 0; k < 3; ++k) {
            double t0 = s.rng.range(0.2f, static_cast<float>(d * 0.5));
            s.tone(t0, 0.5, 1800, 2600, 0.15, 0.05, 0.3);
        }
    } else if (category == "water") {
        s.noiseBand(0, all, 0.7, flat(3500), flat(0.6));
        s.noiseBand(0, all, 1.0, flat(900), flat(0.25));
        int drops = static_cast<int>(all * 18);
        for (int k = 0; k < drops; ++k) {
            double t0 = s.rng.range(0, static_cast<float>(all - 0.05));
            double hz = s.rng.range(700, 1600);
            s.tone(t0, 0.04, hz, hz * 1.8, 0.15, 0.001, 0.012);
        }
    } else if (category == "scrub") {
        const double wobble = fit(7), stroke = fit(7) / 2;
        s.noiseBand(
            0, all, 1.5, [=](double t) { return 1500 + 500 * std::cos(t * kTau * wobble); },
            [=](double t) { return 0.3 + 0.7 * std::fabs(std::sin(t * kTau * stroke)); });
    } else if (category == "rub") {
        const double stroke = fit(5) / 2;
        s.noiseBand(
            0, all, 0.9, flat(800),
            [=](double t) { return 0.3 + 0.7 * std::fabs(std::sin(t * kTau * stroke)); }, 1);
    } else if (category == "towel") {
        // Cloth or bristles swept to and fro: each stroke a swell of airy noise whose band
        // rises with the stroke, over a soft rustle that never stops. It serves the towels,
        // the duster's flaps and the broom's sweeps alike.
        const double strokes = fit(2.5);
        auto phase = [=](double t) { return std::fmod(t * strokes, 1.0); };
        auto swell = [=](double t) { return 0.5 - 0.5 * std::cos(kTau * phase(t)); };
        s.noiseBand(
            0, all, 0.8, [=](double t) { return 1400 + 2600 * swell(t); },
            [=](double t) { return 0.25 + 0.75 * swell(t); });
        s.noiseBand(
            0, all, 0.7, flat(6500), [=](double t) { return 0.12 + 0.3 * swell(t); }, 2);
    } else if (category == "slick") {
        // Oil worked in with soft strokes: a low, wet rub that swells twice a second, with a
        // small squelch where each stroke turns.
        const double strokes = fit(2);
        auto swell = [=](double t) { return 0.5 - 0.5 * std::cos(kTau * t * strokes); };
        s.noiseBand(
            0, all, 0.9, [=](double t) { return 700 + 600 * swell(t); },
            [=](double t) { return 0.35 + 0.65 * swell(t); }, 1);
        s.noiseBand(0, all, 2.0, flat(2600), [=](double t) { return 0.08 + 0.12 * swell(t); });
        for (double t0 = 0; t0 < all; t0 += 1 / strokes) {
            s.noiseBand(
                t0 + 0.01, 0.07, 3.0, [](double t) { return 450 + 9000 * t; },
                [](double t) { return 0.5 * std::sin(kTau * 0.5 * t / 0.07); });
        }
    } else if (category == "buzz") {
        size_t n = s.out.size();
        Biquad lp = Biquad::lowPass(1800);
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / kRate;
            double saw = 2 * std::fmod(t * 118, 1.0) - 1 + 0.5 * (2 * std::fmod(t * 236, 1.0) - 1);
            double am = 0.8 + 0.2 * std::sin(t * kTau * 31);
            s.out[i] += lp(static_cast<float>(0.4 * saw * am + 0.05 * s.noise()));
        }
    } else if (category == "snip") {
        s.click(0, 0.03, 5000, 0.9);
        s.tone(0, 0.12, 3200, 3000, 0.3, 0.0005, 0.02, {1.0, 2.3});
        s.click(0.07, 0.03, 4200, 0.7);
    } else if (category == "snip2") {
        for (double t0 : {0.0, 0.14}) {
            s.click(t0, 0.025, 6000, 0.8);
            s.tone(t0, 0.1, 3600, 3400, 0.3, 0.0005, 0.02, {1.0, 2.4});
        }
    } else if (category == "pop") {
        s.tone(0, d, 900, 180, 0.9, 0.001, 0.05);
        s.click(0, 0.006, 3000, 0.4);
    } else if (category == "pop-soft") {
        s.tone(0, d, 520, 240, 0.8, 0.003, 0.06);
    } else if (category == "stick") {
        s.noiseBand(
            0, 0.06, 0.8, flat(1200), [](double t) { return 0.8 * std::exp(-t / 0.015); }, 1);
        s.tone(0, d, 160, 110, 0.7, 0.002, 0.06);
    } else if (category == "squish") {
        // Cream or lotion spread with the fingers: a soft, slow smear and little sticky
        // squelches, each a short burst whose band slides up.
        const double wobble = fit(1.3), stroke = fit(2.5) / 2;
        s.noiseBand(
            0, all, 1.2, [=](double t) { return 500 + 200 * std::sin(t * kTau * wobble); },
            [=](double t) { return 0.35 + 0.65 * std::fabs(std::sin(t * kTau * stroke)); }, 1);
        int squelches = static_cast<int>(all * 6);
        for (int k = 0; k < squelches; ++k) {
            double t0 = s.rng.range(0, static_cast<float>(all - 0.08));
            double from = s.rng.range(300, 500);
            s.noiseBand(
                t0, 0.06, 4.0, [=](double t) { return from * (1 + 20 * t); },
                [](double t) { return 0.45 * std::sin(kTau * 0.5 * t / 0.06); });
        }
    } else if (category == "bubbles") {
        // Lather: a fine fizz that never stops, and bubbles rising through it.
        s.noiseBand(0, all, 0.7, flat(5000), flat(0.12), 2);
        int count = static_cast<int>(all * 24);
        for (int k = 0; k < count; ++k) {
            double t0 = s.rng.range(0, static_cast<float>(all - 0.05));
            double hz = s.rng.range(300, 900);
            s.tone(t0, 0.045, hz, hz * 2.2, 0.4, 0.002, 0.02);
        }
    } else if (category == "laser") {
        // A soft beam: a steady shimmering hum with a bright sweep falling through it three
        // times a loop; the hum carries the sound between the sweeps.
        const double sweeps = fit(3.3);
        s.tone(0, all, 660, 660, 0.22, 0.01, 1e9, {1.0, 1.5, 2.0});
        s.noiseBand(0, all, 6.0, flat(2400), flat(0.15));
        // The first sweep starts a little in, so the seam falls inside a sweep, not at one.
        for (double t0 = 0.06; t0 < all; t0 += 1 / sweeps)
            s.tone(t0, 1 / sweeps, 1900, 700, 0.35, 0.01, 0.15, {1.0, 0.5});
    } else if (category == "spray") {
        const double puffs = fit(2) / 2;
        s.noiseBand(
            0, all, 0.7, flat(5200),
            [=](double t) {
                return 0.3 + 0.7 * std::pow(std::fabs(std::sin(t * kTau * puffs)), 0.5);
            },
            2);
    } else if (category == "plop") {
        s.tone(0, d, 180, 720, 0.9, 0.003, 0.07);
    } else if (category == "drop") {
        s.tone(0, d, 700, 1900, 0.8, 0.001, 0.04);
        s.tone(0.07, d - 0.07, 1300, 2200, 0.25, 0.001, 0.03);
    } else if (category == "whoosh") {
        s.noiseBand(
            0, d, 1.5, [=](double t) { return 300 * std::pow(12.0, t / d); },
            [=](double t) { return std::sin(kTau * 0.5 * t / d); });
    } else if (category == "boing") {
        size_t n = s.out.size();
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / kRate;
            double f = 320 * std::pow(0.55, t / d) *
                       (1 + 0.12 * std::exp(-t / 0.2) * std::sin(t * kTau * 14));
            phase += kTau * f / kRate;
            s.out[i] += static_cast<float>(0.7 * std::sin(phase) * std::exp(-t / (d * 0.5)));
        }
    } else if (category == "shutter") {
        // A camera: the shutter's quick double click over a short burst of air.
        s.click(0, 0.012, 4200, 0.9);
        s.noiseBand(
            0.005, 0.09, 0.8, [](double) { return 2500.0; },
            [](double t) { return 0.5 * std::exp(-t / 0.03); });
        s.click(0.075, 0.015, 3000, 0.8);
        s.tone(0.075, 0.05, 240, 160, 0.4, 0.001, 0.02);
    } else if (category == "nope") {
        // A gentle "uh-uh": two soft hums, the second a little lower, nothing sharp in them.
        s.tone(0, 0.13, 392, 370, 0.7, 0.02, 0.09, {1.0, 2.0, 3.0});
        s.tone(0.17, 0.15, 330, 294, 0.7, 0.02, 0.1, {1.0, 2.0, 3.0});
    } else if (category == "comb") {
        for (double t0 = 0; t0 < d - 0.01; t0 += 0.025)
            s.click(t0, 0.008, 7000, s.rng.range(0.3f, 0.8f));
    } else {
        return;
    }
}

bool knownSound(const std::string& c) {
    static const char* const kAll[] = {"music",   "tap",   "click",   "sparkle",  "chime", "praise",
                                       "cheer",   "water", "scrub",   "rub",      "towel", "buzz",
                                       "snip",    "snip2", "pop",     "pop-soft", "stick", "squish",
                                       "bubbles", "laser", "spray",   "plop",     "drop",  "whoosh",
                                       "boing",   "comb",  "shutter", "nope",     "slick"};
    for (const char* k : kAll) {
        if (c == k) return true;
    }
    return false;
}

// [SECTION] levels in the mix

// The game's mix as a child hears it, in gated dB of full scale after the volume the game
// plays the sound at: the praise and the cheer loudest, the tool and scene sounds a little
// under them, taps and clicks about 6 dB under, and the music, at the game's music volume,
// 11 dB under the praise.
struct Place {
    double heardDb;
    double volume;  // the game's volume for the sound: the effects' 1.0 or the music's
};
constexpr double kMusicVolume = 0.3;
Place placeOf(const std::string& category) {
    if (category == "praise" || category == "cheer") return {-16, 1};
    if (category == "tap" || category == "click") return {-22, 1};
    if (category == "music") return {-27, kMusicVolume};
    return {-19, 1};
}
// The highest decoded peak of an effect and of the music file. Two effects at their peaks
// and the music's peak at its volume add up to less than full scale, so nothing clips.
constexpr double kEffectPeakDb = -7.5;
constexpr double kMusicPeakDb = -8.0;

double dbOf(double gain) {
    return 20 * std::log10(gain);
}

// [SECTION] MP3

// Joins a loop made `extra` samples longer than its `n`: the part past the end is laid over
// the start, so the last sample leads into the first as any sample leads into the next.
// Noise textures cross-fade (equal power: the two parts are unrelated noise, so the level
// holds through the fade); the music adds its ringing notes onto the start, as a bar line
// inside the piece would.
void joinEnds(Buffer& out, size_t n, bool addTail) {
    size_t extra = out.size() - n;
    for (size_t i = 0; i < extra; ++i) {
        if (addTail) {
            out[i] += out[n + i];
        } else {
            double w = 0.25 * kTau * (static_cast<double>(i) + 0.5) / static_cast<double>(extra);
            out[i] = static_cast<float>(out[i] * std::sin(w) + out[n + i] * std::cos(w));
        }
    }
    out.resize(n);
}

// Encodes 16-bit mono CBR with LAME's info tag in the first frame: it holds the encoder's
// delay and padding, which libmpg123 (the SDL backend's decoder) and the browsers read to
// drop the encoder's silent lead-in and tail, so a loop joins without a gap.
bool encodeMp3(const Buffer& pcm, int kbps, std::string& out) {
    lame_t lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, kRate);
    lame_set_out_samplerate(lame, kRate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::vector<short> samples(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
        samples[i] = static_cast<short>(std::lround(std::clamp(pcm[i], -1.0f, 1.0f) * 32767.0f));
    }
    std::vector<unsigned char> buf(samples.size() * 5 / 4 + 7200);
    int n =
        lame_encode_buffer(lame, samples.data(), samples.data(), static_cast<int>(samples.size()),
                           buf.data(), static_cast<int>(buf.size()));
    bool ok = n >= 0;
    if (ok) {
        out.assign(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
        int m = lame_encode_flush(lame, buf.data(), static_cast<int>(buf.size()));
        ok = m >= 0;
        if (ok) out.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(m));
    }
    if (ok) {
        // LAME left an empty frame at the start for the tag, to be filled in now.
        unsigned char tag[2048];
        size_t size = lame_get_lametag_frame(lame, tag, sizeof tag);
        ok = size > 0 && size <= sizeof tag && size <= out.size();
        if (ok) out.replace(0, size, reinterpret_cast<const char*>(tag), size);
    }
    lame_close(lame);
    return ok;
}

// Decodes the MP3 as the game's SDL backend does, with libmpg123 and its gapless trim, to
// measure what is heard rather than what went into the encoder.
bool decodeMp3(const std::string& mp3, Buffer& pcm) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    pcm.clear();
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return false;
    mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(h);
    mpg123_format(h, kRate, MPG123_MONO, MPG123_ENC_FLOAT_32);
    bool ok =
        mpg123_open_feed(h) == MPG123_OK &&
        mpg123_feed(h, reinterpret_cast<const unsigned char*>(mp3.data()), mp3.size()) == MPG123_OK;
    std::vector<unsigned char> buf(16384);
    while (ok) {
        size_t got = 0;
        int r = mpg123_read(h, buf.data(), buf.size(), &got);
        const auto* f = reinterpret_cast<const float*>(buf.data());
        pcm.insert(pcm.end(), f, f + got / sizeof(float));
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        ok = r == MPG123_OK || r == MPG123_NEW_FORMAT;
    }
    mpg123_delete(h);
    return ok && !pcm.empty();
}

// [SECTION] measured levels and writing

struct Measured {
    Level file;  // the decoded file
    double volume = 1;
    bool loop = false;
};

std::mutex& levelsMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, Measured>& levels() {
    static std::map<std::string, Measured> all;
    return all;
}

}  // namespace

std::string soundTable() {
    std::lock_guard<std::mutex> lock(levelsMutex());
    std::string t =
        "# The sounds of the pack\n\n"
        "Written by the asset generator (the pack's `SOUNDS.md`); `docs/sounds.md` is a copy that\n"
        "a test keeps equal to it. Every figure is measured on the MP3 as the game decodes it.\n"
        "Loudness is the gated RMS (10 ms blocks within 20 dB of the loudest) in dB of full\n"
        "scale; *heard* is the file at the volume the game plays it at (effects 1.0, the music\n"
        "0.3). The praise and the cheer are the loudest, heard at -16; tool and scene sounds at\n"
        "-19; taps and clicks at -22; the music at -27. Effects peak at -7.5 at most, so two\n"
        "starting together over the music never clip. A sound marked *loop* joins its end to\n"
        "its start without a gap.\n\n"
        "| sound | seconds | loop | loudness (dBFS) | peak (dBFS) | volume | heard loudness | "
        "heard peak |\n|---|---|---|---|---|---|---|---|\n";
    for (const auto& [name, m] : levels()) {
        char row[320];
        std::snprintf(row, sizeof row, "| %s | %.2f | %s | %.1f | %.1f | %.1f | %.1f | %.1f |\n",
                      name.c_str(), m.file.seconds, m.loop ? "loop" : "", m.file.rmsDb,
                      m.file.peakDb, m.volume, m.file.rmsDb + dbOf(m.volume),
                      m.file.peakDb + dbOf(m.volume));
        t += row;
    }
    return t;
}

bool writeSound(const Entry& e, const std::string& dir, std::string& error) {
    if (!knownSound(e.category) || (e.kind == "music") != (e.category == "music")) {
        error = e.name + ": no sound for the category '" + e.category + "'";
        return false;
    }
    double seconds = 0.5;
    if (auto it = e.extras.find("dur"); it != e.extras.end()) {
        char* end = nullptr;
        seconds = std::strtod(it->second.c_str(), &end);
        if (end == it->second.c_str() || *end != '\0' || !(seconds > 0.01 && seconds <= 120)) {
            error = e.name + ": dur= must be a length of 0.01..120 seconds";
            return false;
        }
    }
    const bool music = e.kind == "music";
    const bool loop = music || loops(e.category);
    const size_t length = static_cast<size_t>(seconds * kRate);
    // A loop is made longer, by what it lays over its start: the music by its last notes'
    // ringing, a texture by a short cross-fade.
    double extra = music ? 4.0 : loop ? std::min(0.12, seconds * 0.15) : 0.0;
    Synth s(seconds + extra, hashName(e.name));
    if (e.category == "praise") {
        // The spoken word, a little after a soft jingle that rings on under it; the file
        // ends as the word dies away.
        auto say = e.extras.find("say");
        if (say == e.extras.end()) {
            error = e.name + ": a praise needs the words it says (say=...)";
            return false;
        }
        std::string words = say->second;
        std::replace(words.begin(), words.end(), '~', ' ');
        Buffer voice;
        if (!speak(words, voice, error)) {
            error = e.name + ": " + error;
            return false;
        }
        const double lead = 0.1;
        s = Synth(lead + static_cast<double>(voice.size()) / kRate, hashName(e.name));
        jingle(s, e.name, 0, 0.12);
        size_t at = s.at(lead);
        for (size_t i = 0; i < voice.size() && at + i < s.out.size(); ++i)
            s.out[at + i] += voice[i];
    } else {
        synthesize(s, e.category, seconds);
    }
    // MP3 drops what lies above about 15 kHz and rings a little over sharp peaks: the sound
    // loses that part here already, and the ceiling leaves room for the rest.
    if (!music) {
        Biquad lp1 = Biquad::lowPass(11000), lp2 = Biquad::lowPass(11000);
        for (float& x : s.out) x = lp2(lp1(x));
    }
    if (loop) {
        joinEnds(s.out, std::min(length, s.out.size()), music);
    } else {
        s.fadeEnds();
    }
    const Place place = placeOf(e.category);
    const double ceiling = music ? kMusicPeakDb : kEffectPeakDb;
    levelTo(s.out, place.heardDb - dbOf(place.volume), ceiling - 1.5);

    // Encoded, decoded and measured: a decoded level off its place, or a peak above the
    // ceiling (the encoder rings a little over a sharp attack), moves the whole sound and it is
    // encoded again.
    const double target = place.heardDb - dbOf(place.volume);
    std::string mp3;
    Buffer decoded;
    Level heard;
    for (int pass = 0; pass < 4; ++pass) {
        // LAME keeps some tables of its own; encoding one file at a time keeps them safe.
        static std::mutex lameMutex;
        {
            std::lock_guard<std::mutex> lock(lameMutex);
            if (!encodeMp3(s.out, 128, mp3)) {
                error = e.name + ": MP3 encoding failed";
                return false;
            }
        }
        if (!decodeMp3(mp3, decoded)) {
            error = e.name + ": the MP3 made does not decode";
            return false;
        }
        heard = measureLevel(decoded, kRate);
        if (heard.peakDb <= ceiling && std::fabs(heard.rmsDb - target) <= 0.2) break;
        const double stepDb = std::min(target - heard.rmsDb, ceiling - 0.1 - heard.peakDb);
        if (pass == 3 || std::fabs(stepDb) < 0.05) break;
        const auto gain = static_cast<float>(std::pow(10.0, stepDb / 20));
        for (float& x : s.out) x *= gain;
    }
    {
        std::lock_guard<std::mutex> lock(levelsMutex());
        levels()[e.name] = Measured{heard, place.volume, loop};
    }
    return writeFile(dir + "/" + e.name, mp3, error);
}

}  // namespace assetgen
