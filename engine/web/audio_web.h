// The audio engine of the browser build: WebAudio through the page (engine/web/audio_web.js).
// Music streams from a media element, effects are decoded once and played as buffer sources,
// each known by the id the game was given. Without WebAudio it says so once and goes on as
// the recording engine, so the game's bookkeeping of ids and volumes is the same either way.
// Browsers start sound only after a gesture: the page unlocks it on the first tap, and until
// then one-shot effects are skipped rather than held back to sound late.
#pragma once

#include <map>

#include "engine/audio.h"

namespace engine {

class WebAudio : public RecordingAudio {
public:
    WebAudio();
    ~WebAudio() override;

    // False when the page has no WebAudio and nothing is heard.
    bool hasDevice() const { return device_; }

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
    bool device_ = false;
    std::map<unsigned, Effect> effects_;  // what was started; pruned as sounds end
};

}  // namespace engine
