// The audio engine of the window build: music streamed and effects mixed by SDL2_mixer. Without
// a usable sound device it says so once and goes on as the recording engine, so the game's
// bookkeeping of ids and volumes is the same either way.
#pragma once

#include <memory>

#include "engine/audio.h"

namespace engine {

class SdlAudio : public RecordingAudio {
public:
    // Opens the default output device. SDL's mixer has one finished-sound callback for the
    // whole process, so only one SdlAudio holds the device at a time; a second one records.
    SdlAudio();
    ~SdlAudio() override;

    // False when the device could not be opened and nothing is heard.
    bool hasDevice() const { return device_ != nullptr; }

    bool isBackgroundMusicPlaying() const override;
    bool isEffectPlaying(unsigned id) const override;
    std::vector<Effect> playingEffects() const override;

protected:
    void onPlayMusic(const std::string& path, bool loop) override;
    void onStopMusic() override;
    void onPauseMusic() override;
    void onResumeMusic() override;
    void onMusicVolume(float volume) override;
    // Pitch is recorded but not applied: SDL2_mixer has no resampling per channel, and the
    // game only ever plays at pitch 1.
    void onPlayEffect(const Effect& effect, const std::string& path) override;
    void onStopEffect(unsigned id) override;
    void onStopAllEffects() override;
    void onEffectsVolume(float volume) override;

private:
    struct Device;
    std::unique_ptr<Device> device_;
};

}  // namespace engine
