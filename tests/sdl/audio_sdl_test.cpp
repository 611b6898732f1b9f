// The SDL2_mixer audio backend for real, on SDL's dummy output driver (it mixes in real time
// without a sound card): ids against mixer channels, stale ids, stopping, channel growth, and
// the fall-back when no device can be opened.
#include "engine/sdl/audio_sdl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;

// Copies the bytes in host order, so the header comes out right only on a little-endian machine.
// Callers name T explicitly because the argument alone would give the wrong width: put(out, 16)
// would write a 4-byte int where the format wants 2.
template <typename T>
void put(std::ofstream& out, T value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);  // WAV is little endian
}

// A mono 16-bit sine of `seconds`.
void writeWav(const fs::path& path, double seconds) {
    constexpr uint32_t rate = 22050;
    // For 0.5 s this gives 11025 samples, which is 22050 bytes of data at 2 bytes each.
    const auto samples = static_cast<uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of
    // the data chunk's header, then the samples. The half-second file stores 36 + 22050 = 22086.
    put<uint32_t>(out, 36 + samples * 2);
    out.write("WAVEfmt ", 8);
    put<uint32_t>(out, 16);
    put<uint16_t>(out, 1);  // PCM
    put<uint16_t>(out, 1);  // mono
    put<uint32_t>(out, rate);
    // Bytes per second: one channel of 2 bytes at 22050 Hz is 44100. The next two fields, 2 bytes
    // per frame and 16 bits per sample, have to agree with it.
    put<uint32_t>(out, rate * 2);
    put<uint16_t>(out, 2);
    put<uint16_t>(out, 16);
    out.write("data", 4);
    put<uint32_t>(out, samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        double v = std::sin(2.0 * std::numbers::pi * 440.0 * i / rate);
        // A peak of 8000 stays well inside the int16_t range, so the cast cannot overflow.
        put<int16_t>(out, static_cast<int16_t>(v * 8000));
    }
}

// Gives each test its own folder of sounds and a list of logged warnings. The driver variable,
// search paths and log sink are process-wide, so TearDown puts them back or clears them. Each
// test's engine is a local of the test body, so it is destroyed before TearDown removes the folder
// and the sink.
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before a test constructs its engine, since SDL looks at the variable when
        // audio is initialised. The final 1 overwrites a value already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string pattern = (fs::temp_directory_path() / "duskfell_sdl_audio_XXXXXX").string();
        // mkdtemp replaces the X's in place, so the string must be writable, and it holds the real
        // folder name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Half a second: the checks that a blip is still playing right after it starts must
        // hold even when a loaded machine holds this thread back for a while.
        writeWav(folder_ / "blip.wav", 0.5);
        writeWav(folder_ / "hum.wav", 1.0);
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test opens the file.
        std::ofstream(folder_ / "broken.wav") << "not a sound";
        savedPaths_ = engine::Files::searchPaths();
        engine::Files::setSearchPaths({folder_.string()});
        // The sink captures this fixture, so it must not outlive it; TearDown resets it first.
        engine::EventLog::setSink([this](const std::string& line) {
            if (line.find(" warn ") != std::string::npos) warnings_.push_back(line);
        });
    }
    void TearDown() override {
        engine::EventLog::setSink(nullptr);
        engine::Files::setSearchPaths(savedPaths_);
        fs::remove_all(folder_);
        unsetenv("SDL_AUDIODRIVER");
    }

    // Polls until the sound has ended, for at most a few seconds of real time.
    static bool waitUntilQuiet(const engine::AudioEngine& audio, unsigned id) {
        // The limit is ten times the blip's length. A sound that never ends makes the function
        // return false instead of hanging the run.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (audio.isEffectPlaying(id)) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    fs::path folder_;
    std::vector<std::string> savedPaths_;
    std::vector<std::string> warnings_;
};

TEST_F(SdlAudioTest, OpensTheDummyDeviceWithMp3Support) {
    engine::SdlAudio audio;
    EXPECT_TRUE(audio.hasDevice());
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
}

TEST_F(SdlAudioTest, OneShotEndsAndItsStaleIdNeverStopsTheNextSound) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    unsigned blip = audio.playEffect("blip.wav");
    EXPECT_EQ(blip, 1u);
    EXPECT_TRUE(audio.isEffectPlaying(blip));
    ASSERT_TRUE(waitUntilQuiet(audio, blip));

    // The freed channel is the first free one, so the loop lands where the blip played.
    unsigned hum = audio.playEffect("hum.wav", true);
    // The id counts up although the channel is reused, which is what lets the engine tell the old
    // blip from the new loop.
    EXPECT_EQ(hum, 2u);
    audio.stopEffect(blip);
    EXPECT_TRUE(audio.isEffectPlaying(hum));
    ASSERT_EQ(audio.playingEffects().size(), 1u);
    EXPECT_EQ(audio.playingEffects()[0].id, hum);

    // A loop outlives its one second of sound.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    // The sleep runs 300 ms past the end of the file, so a sound played once would have stopped by
    // now.
    EXPECT_TRUE(audio.isEffectPlaying(hum));
    audio.stopEffect(hum);
    EXPECT_FALSE(audio.isEffectPlaying(hum));
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(SdlAudioTest, ASoundStartedAgainAtOncePlaysAtHalfGain) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    unsigned first = audio.playEffect("hum.wav");
    unsigned again = audio.playEffect("hum.wav");
    unsigned other = audio.playEffect("blip.wav");
    std::map<unsigned, float> gains;
    for (const auto& e : audio.playingEffects()) gains[e.id] = e.gain;
    // A map lookup for an absent id yields 0, so a sound that is not listed fails these checks
    // too.
    EXPECT_FLOAT_EQ(gains[first], 1.0f);
    EXPECT_FLOAT_EQ(gains[again], 0.5f) << "a repeat in the same moment is lowered";
    EXPECT_FLOAT_EQ(gains[other], 1.0f) << "another sound keeps its gain";
    audio.stopAllEffects();
}

TEST_F(SdlAudioTest, StopByIdAndStopAllAcrossGrownChannels) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    audio.setEffectsVolume(0.0f);  // playing silently must still count as playing
    std::vector<unsigned> ids;
    // Looping keeps all 40 alive through the checks; SDL_mixer's default is 8 channels, so this
    // many needs more.
    for (int i = 0; i < 40; ++i) ids.push_back(audio.playEffect("hum.wav", true, 1.0f, 0.3f, 0.5f));
    EXPECT_EQ(std::set<unsigned>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(audio.playingEffects().size(), 40u);

    // The neighbours on both sides are checked as well, so stopping the wrong channel by one would
    // show.
    audio.stopEffect(ids[35]);
    EXPECT_FALSE(audio.isEffectPlaying(ids[35]));
    EXPECT_TRUE(audio.isEffectPlaying(ids[34]));
    EXPECT_TRUE(audio.isEffectPlaying(ids[36]));
    audio.setEffectsVolume(1.0f);

    audio.stopAllEffects();
    for (unsigned id : ids) EXPECT_FALSE(audio.isEffectPlaying(id));
    EXPECT_TRUE(audio.playingEffects().empty());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(SdlAudioTest, MusicPlaysPausesAndResumes) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    audio.setBackgroundMusicVolume(0.3f);
    audio.playBackgroundMusic("hum.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("blip.wav");  // once, then silence
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The loop also ends on timeout, so the check after it gives the verdict.
    while (audio.isBackgroundMusicPlaying() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(SdlAudioTest, DecodesMp3EffectsAndMusic) {
    // The game's sounds are MP3; encode one with the same encoder the asset pack uses.
    std::string command = "lame --quiet '" + (folder_ / "hum.wav").string() + "' '" +
                          (folder_ / "hum.mp3").string() + "'";
    // Skipping returns from the test before an engine is created.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "lame is not installed";
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    unsigned id = audio.playEffect("hum.mp3", true);
    audio.playBackgroundMusic("hum.mp3", true);
    EXPECT_TRUE(audio.isEffectPlaying(id));
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
}

TEST_F(SdlAudioTest, UndecodableAndMissingFilesWarnOnceAndKeepIds) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.hasDevice());
    unsigned a = audio.playEffect("broken.wav", true);
    unsigned b = audio.playEffect("broken.wav", true);
    unsigned c = audio.playEffect("absent.wav");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_FALSE(audio.isEffectPlaying(a));
    EXPECT_FALSE(audio.isEffectPlaying(b));
    audio.playBackgroundMusic("broken.wav", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    // Four failed plays give three warnings: the repeated broken effect adds none, while the same
    // file played as music warns again.
    ASSERT_EQ(warnings_.size(), 3u);
    EXPECT_NE(warnings_[0].find("broken.wav"), std::string::npos);
    EXPECT_NE(warnings_[1].find("absent.wav"), std::string::npos);
    EXPECT_NE(warnings_[2].find("broken.wav"), std::string::npos);
}

TEST_F(SdlAudioTest, WithoutADeviceItWarnsOnceAndRecords) {
    // Replaces the dummy driver from SetUp and must come before the constructor, which is where
    // the single warning is logged.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::SdlAudio audio;
    EXPECT_FALSE(audio.hasDevice());
    ASSERT_EQ(warnings_.size(), 1u);
    unsigned hum = audio.playEffect("hum.wav", true);
    EXPECT_TRUE(audio.isEffectPlaying(hum));
    audio.playBackgroundMusic("hum.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(hum));
    EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(SdlAudioTest, ASecondEngineRecordsWhileTheFirstHoldsTheDevice) {
    engine::SdlAudio first;
    ASSERT_TRUE(first.hasDevice());
    {
        engine::SdlAudio second;
        EXPECT_FALSE(second.hasDevice());
        unsigned id = second.playEffect("hum.wav", true);
        // The first engine has played nothing yet, so an id handed out by the second must mean
        // nothing to it.
        EXPECT_FALSE(first.isEffectPlaying(id));
    }
    EXPECT_EQ(warnings_.size(), 1u);
    // The second engine is destroyed by now; its destructor must leave the device open for the
    // first.
    unsigned id = first.playEffect("blip.wav");
    EXPECT_TRUE(first.isEffectPlaying(id));
}

}  // namespace
