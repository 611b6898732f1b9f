// Sound through the host: every effect and the music go to static methods of the engine class,
// which an Android host answers with SoundPool and MediaPlayer. Ids, volumes and the log stay
// the engine's; the host's own stream ids are kept to stop what it plays. Without a sound
// method the call is silence with one `warn` line.
#pragma once

#include <deque>
#include <map>

#include "engine/audio.h"

class JniAudio : public engine::RecordingAudio {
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
    // The host's stream of each effect that may still play: every loop until it is stopped, and
    // the latest one-shots (a stop may still come for one while it sounds).
    static constexpr size_t kOneShotsKept = 64;
    std::map<unsigned, int> streams_;
    std::deque<unsigned> oneShots_;
};
