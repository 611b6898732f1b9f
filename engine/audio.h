// The audio engine the game talks to: background music and sound effects. Every call writes its
// event-log line first and then reaches a backend: the recording one here (headless runs, tests)
// or SDL2_mixer's in engine/sdl/ (the window build).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

class AudioEngine {
public:
    struct Effect {
        unsigned id = 0;
        std::string file;  // the game's name for it, as passed to playEffect
        bool loop = false;
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
    };

    AudioEngine() = default;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;
    virtual ~AudioEngine() = default;

    // The engine the game uses. Made on first use as a recording engine unless one was set.
    static AudioEngine& shared();
    // Replaces the shared engine; nullptr drops it (the next shared() makes a recording one).
    static void setShared(std::unique_ptr<AudioEngine> engine);

    // Starts `file` from its beginning, replacing any music that was playing.
    void playBackgroundMusic(const std::string& file, bool loop = false);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Volumes are clamped to 0..1; a value that is not a number is refused with a warning.
    void setBackgroundMusicVolume(float volume);
    float backgroundMusicVolume() const { return musicVolume_; }
    // The file given to the last playBackgroundMusic (empty once stopped).
    const std::string& backgroundMusic() const { return musicFile_; }
    bool isBackgroundMusicPaused() const { return musicPaused_; }
    // True while music is sounding (not paused, not finished, not stopped).
    virtual bool isBackgroundMusicPlaying() const = 0;

    // Returns a new id, larger than every id before it (the first is 1), even when the file is
    // missing: the game keeps its own bookkeeping of ids and must go on. Pan is clamped to
    // -1..1 (left..right) and gain to 0..1; the effective loudness is effects volume × gain.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                        float pan = 0.0f, float gain = 1.0f);
    // Stops the sound with that id if it still plays. An id whose sound already ended, or that
    // was never given, stops nothing.
    void stopEffect(unsigned id);
    void stopAllEffects();
    void setEffectsVolume(float volume);
    float effectsVolume() const { return effectsVolume_; }

    virtual bool isEffectPlaying(unsigned id) const = 0;
    // The sounds still playing, in the order of their ids.
    virtual std::vector<Effect> playingEffects() const = 0;

protected:
    // Hooks get the resolved path of a file that exists; a missing file never reaches them. The
    // path is empty for a file that lies in no folder (the phone's host serves it by name), and
    // for a file a streamed pack has yet to bring it is where that file will arrive.
    virtual void onPlayMusic(const std::string& path, bool loop) = 0;
    virtual void onStopMusic() = 0;
    virtual void onPauseMusic() = 0;
    virtual void onResumeMusic() = 0;
    virtual void onMusicVolume(float volume) = 0;
    virtual void onPlayEffect(const Effect& effect, const std::string& path) = 0;
    virtual void onStopEffect(unsigned id) = 0;
    virtual void onStopAllEffects() = 0;
    virtual void onEffectsVolume(float volume) = 0;

private:
    // Whether the file exists, with its path in a folder (empty when it lies in none), or is
    // on its way with the path it will have; false with one warning per missing name.
    bool findOrWarn(const std::string& file, std::string& path);
    static bool acceptVolume(float volume, const char* which, float& out);

    unsigned nextId_ = 1;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    std::string musicFile_;
    bool musicPaused_ = false;
    std::set<std::string> warnedMissing_;
};

// Plays nothing and keeps what would be playing. Without a device nothing takes time, so a
// one-shot effect is over as soon as it has started; a looping effect plays until it is stopped,
// and music plays until it is stopped or replaced. Missing files play nothing.
class RecordingAudio : public AudioEngine {
public:
    bool isBackgroundMusicPlaying() const override;
    bool isEffectPlaying(unsigned id) const override;
    std::vector<Effect> playingEffects() const override;

protected:
    void onPlayMusic(const std::string& path, bool loop) override;
    void onStopMusic() override;
    void onPauseMusic() override;
    void onResumeMusic() override;
    void onMusicVolume(float volume) override;
    void onPlayEffect(const Effect& effect, const std::string& path) override;
    void onStopEffect(unsigned id) override;
    void onStopAllEffects() override;
    void onEffectsVolume(float volume) override;

private:
    bool musicLoaded_ = false;
    bool musicPaused_ = false;
    std::map<unsigned, Effect> loops_;
};

}  // namespace engine
