// The audio engine's contract as the game and the QA log see it: log lines, ids, stopping,
// volumes and missing files, on the recording backend used by headless runs.
#include "engine/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;

// Collects log lines without their time stamp, and gives the sound folder to Files.
class AudioTest : public ::testing::Test {
protected:
    // mkdtemp writes the unique name over the X characters of the string it is given, so the
    // pattern has to be a writable std::string, and folder_ takes it only after the call. The
    // ASSERT leaves SetUp at once if no folder was made, before any file is written.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "duskfell_audio_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // The content is plain text, not sound data; these tests need the files to exist under
        // their names, not to decode.
        for (const char* name : {"tap.mp3", "water.mp3", "bg.mp3"}) {
            std::ofstream(folder_ / name) << "sound";
        }
        // The search paths belong to Files, not to the fixture, so the old ones are kept here for
        // TearDown to put back.
        savedPaths_ = engine::Files::searchPaths();
        engine::Files::setSearchPaths({folder_.string()});
        // Cuts each line after its first space, so "t=0.000 sound stopall" is stored as "sound
        // stopall". In a line with no space, find returns npos, npos + 1 wraps to 0, and the whole
        // line is kept.
        engine::EventLog::setSink(
            [this](const std::string& line) { lines_.push_back(line.substr(line.find(' ') + 1)); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to go before the fixture does; a later log
        // line would otherwise write into a dead lines_.
        engine::EventLog::setSink(nullptr);
        engine::Files::setSearchPaths(savedPaths_);
        fs::remove_all(folder_);
    }
    // Hands over the collected lines and leaves lines_ empty, so the next check sees just what was
    // logged since this one.
    std::vector<std::string> take() { return std::exchange(lines_, {}); }

    fs::path folder_;
    std::vector<std::string> savedPaths_;
    std::vector<std::string> lines_;
    engine::RecordingAudio audio_;
};

// One engine runs the whole table from top to bottom, so the rows are not independent: another
// playEffect row near the top would shift the ids of the ones after it.
TEST_F(AudioTest, EveryCallWritesItsExactLine) {
    struct Case {
        std::function<void(engine::AudioEngine&)> call;
        const char* line;
    };
    // Volume rows show the value after clamping to 0..1, with one decimal: 2.5 is logged as 1.0
    // and -1 as 0.0. Stopping id 0 is logged like any other stop.
    const Case cases[] = {
        {[](auto& a) { a.playEffect("tap.mp3"); }, "sound play tap.mp3 id=1"},
        {[](auto& a) { a.playEffect("water.mp3", true); }, "sound play water.mp3 id=2 loop"},
        {[](auto& a) { a.stopEffect(2); }, "sound stop id=2"},
        {[](auto& a) { a.stopEffect(0); }, "sound stop id=0"},
        {[](auto& a) { a.stopAllEffects(); }, "sound stopall"},
        {[](auto& a) { a.playBackgroundMusic("bg.mp3", true); }, "music play bg.mp3 loop"},
        {[](auto& a) { a.playBackgroundMusic("bg.mp3"); }, "music play bg.mp3"},
        {[](auto& a) { a.pauseBackgroundMusic(); }, "music pause"},
        {[](auto& a) { a.resumeBackgroundMusic(); }, "music resume"},
        {[](auto& a) { a.setBackgroundMusicVolume(0.3f); }, "volume music 0.3"},
        {[](auto& a) { a.setBackgroundMusicVolume(0.0f); }, "volume music 0.0"},
        {[](auto& a) { a.setEffectsVolume(1.0f); }, "volume effects 1.0"},
        {[](auto& a) { a.setEffectsVolume(0.0f); }, "volume effects 0.0"},
        {[](auto& a) { a.setEffectsVolume(2.5f); }, "volume effects 1.0"},
        {[](auto& a) { a.setBackgroundMusicVolume(-1.0f); }, "volume music 0.0"},
    };
    for (const auto& c : cases) {
        c.call(audio_);
        // Comparing with a list of one line also proves that the call wrote nothing besides it.
        EXPECT_EQ(take(), std::vector<std::string>{c.line});
    }
}

// A missing file uses up an id too: nope.mp3 takes 2. stopAllEffects does not restart the count,
// so the play after it gets 5.
TEST_F(AudioTest, IdsAreUniqueAndIncreasingEvenForMissingFiles) {
    // A braced list is evaluated from left to right, which is what ties the ids to the order of
    // these calls.
    std::vector<unsigned> ids = {audio_.playEffect("tap.mp3"), audio_.playEffect("nope.mp3"),
                                 audio_.playEffect("water.mp3", true),
                                 audio_.playEffect("tap.mp3")};
    audio_.stopAllEffects();
    ids.push_back(audio_.playEffect("tap.mp3"));
    EXPECT_EQ(ids, (std::vector<unsigned>{1, 2, 3, 4, 5}));
}

TEST_F(AudioTest, LoopsPlayUntilStoppedAndStaleIdsStopNothing) {
    unsigned oneShot = audio_.playEffect("tap.mp3");
    // After the loop flag come pitch, pan and gain, here 1, -0.5 and 0.5; the checks on playing[0]
    // read them back.
    unsigned water = audio_.playEffect("water.mp3", true, 1.0f, -0.5f, 0.5f);
    EXPECT_FALSE(audio_.isEffectPlaying(oneShot));  // nothing takes time without a device
    EXPECT_TRUE(audio_.isEffectPlaying(water));

    // A finished sound's id, an id never handed out and 0 all leave the loop alone.
    for (unsigned stale : {oneShot, 999u, 0u}) {
        audio_.stopEffect(stale);
        EXPECT_TRUE(audio_.isEffectPlaying(water)) << stale;
    }
    auto playing = audio_.playingEffects();
    // This has to be an ASSERT, since playing[0] below would read past the end of an empty list.
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0].id, water);
    EXPECT_EQ(playing[0].file, "water.mp3");
    EXPECT_TRUE(playing[0].loop);
    EXPECT_FLOAT_EQ(playing[0].pan, -0.5f);
    EXPECT_FLOAT_EQ(playing[0].gain, 0.5f);

    // The second stop names a loop that has already ended, and must do no harm.
    audio_.stopEffect(water);
    audio_.stopEffect(water);
    EXPECT_FALSE(audio_.isEffectPlaying(water));

    // Both are loops on purpose: a one-shot already reads as not playing here, so it would prove
    // nothing about stopAllEffects.
    unsigned a = audio_.playEffect("water.mp3", true);
    unsigned b = audio_.playEffect("tap.mp3", true);
    audio_.stopAllEffects();
    EXPECT_FALSE(audio_.isEffectPlaying(a));
    EXPECT_FALSE(audio_.isEffectPlaying(b));
    EXPECT_TRUE(audio_.playingEffects().empty());
}

// Pan 7 is clamped to 1 and gain -3 to 0. NaN has no nearest bound, so pitch falls back to 1. The
// loop stays listed as playing even at gain 0.
TEST_F(AudioTest, OutOfRangeEffectParametersAreTamed) {
    unsigned id = audio_.playEffect("water.mp3", true, NAN, 7.0f, -3.0f);
    auto playing = audio_.playingEffects();
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0].id, id);
    EXPECT_FLOAT_EQ(playing[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(playing[0].pan, 1.0f);
    EXPECT_FLOAT_EQ(playing[0].gain, 0.0f);
}

// The warning is given once for a name, after the play line; the second play of gone.mp3 logs its
// own line but no new warning.
TEST_F(AudioTest, MissingFileWarnsOnceAndTheGameGoesOn) {
    audio_.playEffect("gone.mp3");
    unsigned loop = audio_.playEffect("gone.mp3", true);
    EXPECT_EQ(take(), (std::vector<std::string>{"sound play gone.mp3 id=1",
                                                "warn sound file not found: gone.mp3",
                                                "sound play gone.mp3 id=2 loop"}));
    // The loop got an id but never started. Stopping it is still logged, with that id.
    EXPECT_FALSE(audio_.isEffectPlaying(loop));
    audio_.stopEffect(loop);
    EXPECT_EQ(take(), std::vector<std::string>{"sound stop id=2"});

    // Missing music replaces what was playing; pause and resume still log.
    audio_.playBackgroundMusic("bg.mp3", true);
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying());
    audio_.playBackgroundMusic("lost.mp3", true);
    audio_.resumeBackgroundMusic();
    EXPECT_EQ(take(),
              (std::vector<std::string>{"music play bg.mp3 loop", "music play lost.mp3 loop",
                                        "warn sound file not found: lost.mp3", "music resume"}));
    // Resuming does not bring bg.mp3 back, yet the engine goes on naming the file it was last
    // asked for.
    EXPECT_FALSE(audio_.isBackgroundMusicPlaying());
    EXPECT_EQ(audio_.backgroundMusic(), "lost.mp3");
}

// late.mp3 is not on disk, but the stream names a path for it, so it plays from there without a
// warning. bg.mp3 is found in the search folder as usual. lost.mp3 has neither, so it warns.
TEST_F(AudioTest, AFileStillOnItsWayInAStreamedPackIsPlayedFromWhereItWillArrive) {
    struct Stream : engine::PackStream {
        double arrived(const std::string&) override { return 0; }
        void hurry(const std::string&) override {}
        std::string arrivingAt(const std::string& name) override {
            return name == "late.mp3" ? "/pack/late.mp3" : "";
        }
    };
    // Notes the path handed to the backend, then passes the call on to the recording version.
    struct Backend : engine::RecordingAudio {
        std::vector<std::string> paths;
        void onPlayMusic(const std::string& path, bool loop) override {
            paths.push_back(path);
            RecordingAudio::onPlayMusic(path, loop);
        }
    } backend;
    engine::Files::setStream(std::make_shared<Stream>());
    backend.playBackgroundMusic("late.mp3", true);
    backend.playBackgroundMusic("bg.mp3", true);
    backend.playBackgroundMusic("lost.mp3", true);
    // The stream is set on Files itself, so it is taken away here to keep it out of later tests.
    engine::Files::setStream(nullptr);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "music play late.mp3 loop", "music play bg.mp3 loop",
                          "music play lost.mp3 loop", "warn sound file not found: lost.mp3"}));
    // Three plays give two paths: onPlayMusic is not called for lost.mp3.
    EXPECT_EQ(backend.paths,
              (std::vector<std::string>{"/pack/late.mp3", (folder_ / "bg.mp3").string()}));
}

// Paused music does not count as playing, so the two queries are checked as a pair after the first
// real pause.
TEST_F(AudioTest, MusicPausesResumesAndStops) {
    audio_.pauseBackgroundMusic();  // nothing to pause yet
    EXPECT_FALSE(audio_.isBackgroundMusicPaused());
    audio_.playBackgroundMusic("bg.mp3", true);
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying());
    audio_.pauseBackgroundMusic();
    EXPECT_TRUE(audio_.isBackgroundMusicPaused());
    EXPECT_FALSE(audio_.isBackgroundMusicPlaying());
    audio_.resumeBackgroundMusic();
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying());
    audio_.pauseBackgroundMusic();
    audio_.playBackgroundMusic("bg.mp3", true);  // a new start is not paused
    EXPECT_TRUE(audio_.isBackgroundMusicPlaying());
    audio_.stopBackgroundMusic();
    EXPECT_FALSE(audio_.isBackgroundMusicPlaying());
    // Stopping also clears the name, unlike a missing file, whose name stays.
    EXPECT_EQ(audio_.backgroundMusic(), "");
}

TEST_F(AudioTest, VolumesClampAndRefuseNotANumber) {
    audio_.setBackgroundMusicVolume(0.3f);
    audio_.setEffectsVolume(1.0f);
    EXPECT_FLOAT_EQ(audio_.backgroundMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(audio_.effectsVolume(), 1.0f);
    // Throws away the lines of the two volume calls above, so the next take() holds just the NaN
    // warning.
    take();
    // NaN is refused rather than clamped: the old 1.0 stays, and the warning takes the place of
    // the usual volume line.
    audio_.setEffectsVolume(NAN);
    EXPECT_FLOAT_EQ(audio_.effectsVolume(), 1.0f);
    EXPECT_EQ(take(), std::vector<std::string>{"warn volume effects is not a number; kept 1.0"});
    audio_.setEffectsVolume(-0.2f);
    audio_.setBackgroundMusicVolume(9.0f);
    EXPECT_FLOAT_EQ(audio_.effectsVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio_.backgroundMusicVolume(), 1.0f);
}

TEST_F(AudioTest, SharedEngineIsMadeOnDemandAndReplaceable) {
    // Drops whatever engine may have been shared before, so that shared() has to make one.
    engine::AudioEngine::setShared(nullptr);
    engine::AudioEngine& first = engine::AudioEngine::shared();
    EXPECT_EQ(&first, &engine::AudioEngine::shared());
    EXPECT_NE(dynamic_cast<engine::RecordingAudio*>(&first), nullptr);

    auto own = std::make_unique<engine::RecordingAudio>();
    // The address is taken before the move, because own is null afterwards.
    engine::AudioEngine* ownPtr = own.get();
    engine::AudioEngine::setShared(std::move(own));
    EXPECT_EQ(&engine::AudioEngine::shared(), ownPtr);
    engine::AudioEngine::setShared(nullptr);
}

}  // namespace
