// The pack's looping sounds, decoded as the window build decodes them (SDL2_mixer with
// libmpg123, on the game's output format): each loop's end must lead into its start with no
// gap and no jump in level, or a child rubbing with a tool hears a stutter every second.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sdl/audio_sdl.h"

namespace {

const std::string kPack = DUSKFELL_ASSET_DIR;

// Every sound the game plays looped: the tool sounds the treatments start with their loop
// call, and the background music.
const char* const kLoops[] = {
    "shower_Duskfell.mp3",        "shower_playing_Duskfell.mp3", "sponge_work_Duskfell.mp3",
    "towel_playing_Duskfell.mp3", "razer_Duskfell.mp3",          "Cream_playing_Duskfell.mp3",
    "Spray_Duskfell.mp3",         "Bubble_playing_Duskfell.mp3", "rub_Duskfell.mp3",
    "Lazer_Playing_Duskfell.mp3", "DuskfellPrincess_Makeup.mp3",
};
const std::string kMusic = "DuskfellPrincess_Makeup.mp3";

struct Decoded {
    std::vector<float> mono;
    int rate = 0;
};

// Loads the file as the SDL backend loads an effect (the music streams through the same
// libmpg123 decoder) and mixes its channels down to one.
Decoded decode(const std::string& path) {
    Decoded d;
    int channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&d.rate, &format, &channels)) return d;
    SDL_RWops* reader = SDL_RWFromFile(path.c_str(), "rb");
    if (!reader) return d;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(reader, 1);
    if (!chunk) return d;
    const size_t bytes = SDL_AUDIO_BITSIZE(format) / 8;
    const size_t frames = chunk->alen / (bytes * static_cast<size_t>(channels));
    d.mono.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            const Uint8* at = chunk->abuf + (i * static_cast<size_t>(channels) + c) * bytes;
            if (format == AUDIO_F32SYS) {
                float v;
                std::memcpy(&v, at, sizeof v);
                sum += v;
            } else {
                Sint16 v;
                std::memcpy(&v, at, sizeof v);
                sum += v / 32768.0;
            }
        }
        d.mono[i] = static_cast<float>(sum / channels);
    }
    Mix_FreeChunk(chunk);
    return d;
}

double rms(const std::vector<float>& x, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(count, 1)));
}

double db(double v) {
    return 20 * std::log10(std::max(v, 1e-9));
}

struct Seam {
    double gapMs = 0;   // longest stretch near the seam that is 40 dB under the loop's level
    double jumpDb = 0;  // level just after the seam against just before it
    double seconds = 0;
};

// Lays the loop's last 0.5 s before its first 0.5 s, as a looping player plays them, and
// looks at the join. The level either side is taken over `window`: a texture's 50 ms, or for
// the music 400 ms, as loud as a listener hears it, since every bar line there starts notes.
Seam measure(const Decoded& d, double window) {
    Seam s;
    const std::vector<float>& x = d.mono;
    s.seconds = static_cast<double>(x.size()) / d.rate;
    const size_t side = std::min(x.size() / 2, static_cast<size_t>(d.rate / 2));
    std::vector<float> joined(x.end() - static_cast<long>(side), x.end());
    joined.insert(joined.end(), x.begin(), x.begin() + static_cast<long>(side));
    const double quiet = rms(x, 0, x.size()) * std::pow(10.0, -40 / 20.0);
    const size_t ms = static_cast<size_t>(d.rate / 1000), hop = std::max<size_t>(1, ms / 4);
    const size_t near = 50 * ms;
    size_t run = 0, longest = 0;
    for (size_t at = side - near; at + ms <= side + near; at += hop) {
        run = rms(joined, at, ms) < quiet ? run + hop : 0;
        longest = std::max(longest, run);
    }
    s.gapMs = static_cast<double>(longest) / static_cast<double>(ms);
    const size_t w = std::min(side, static_cast<size_t>(window * d.rate));
    s.jumpDb = db(rms(joined, side, w)) - db(rms(joined, side - w, w));
    return s;
}

class LoopSeams : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(LoopSeams, EveryLoopJoinsWithoutAGapOrAJump) {
    engine::SdlAudio audio;  // opens the mixer on the game's own output format
    ASSERT_TRUE(audio.hasDevice());
    for (const char* name : kLoops) {
        Decoded d = decode(kPack + "/" + name);
        ASSERT_GT(d.mono.size(), static_cast<size_t>(d.rate / 2)) << name << " does not decode";
        Seam s = measure(d, name == kMusic ? 0.4 : 0.05);
        std::printf("%-32s %.4f s gap %.2f ms jump %+.2f dB\n", name, s.seconds, s.gapMs, s.jumpDb);
        EXPECT_LE(s.gapMs, 2.0) << name << ": a gap at the loop's seam";
        EXPECT_LE(std::fabs(s.jumpDb), 3.0) << name << ": a jump in level at the loop's seam";
    }
}

}  // namespace
