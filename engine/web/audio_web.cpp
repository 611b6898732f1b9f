// The C++ side of the browser's audio: the game's calls go to the page's functions in
// audio_web.js, which keep the sounds; ids and volumes stay the engine's.
#include "engine/web/audio_web.h"

#include <algorithm>

#include "engine/log.h"

extern "C" {
// C linkage keeps these names unmangled, so the page's script can supply them under the same
// names. Truth values cross as int, with 0 for no.
int duskfell_audio_open();
void duskfell_audio_close();
void duskfell_music_play(const char* path, int loop, float volume);
void duskfell_music_stop();
void duskfell_music_pause(int paused);
void duskfell_music_volume(float volume);
int duskfell_music_playing();
void duskfell_effect_play(unsigned id, const char* path, int loop, float pitch, float pan,
                          float gain);
void duskfell_effect_stop(unsigned id);
void duskfell_effect_stop_all();
int duskfell_effect_playing(unsigned id);
void duskfell_effects_volume(float volume);
}

namespace engine {

WebAudio::WebAudio() {
    // Decides the mode for the object's whole life: with device_ false, the overrides below hand
    // their work to RecordingAudio and the page is not called again.
    device_ = duskfell_audio_open() != 0;
    if (!device_) EventLog::warn("no WebAudio in this browser; sounds are not heard");
}

WebAudio::~WebAudio() {
    if (device_) duskfell_audio_close();
}

bool WebAudio::isBackgroundMusicPlaying() const {
    if (!device_) return RecordingAudio::isBackgroundMusicPlaying();
    return duskfell_music_playing() != 0;
}

bool WebAudio::isEffectPlaying(unsigned id) const {
    if (!device_) return RecordingAudio::isEffectPlaying(id);
    // The map is checked first, so the page is asked just about ids recorded here; id 0 counts as
    // not playing.
    return id != 0 && effects_.count(id) && duskfell_effect_playing(id) != 0;
}

std::vector<AudioEngine::Effect> WebAudio::playingEffects() const {
    if (!device_) return RecordingAudio::playingEffects();
    std::vector<Effect> out;
    for (const auto& [id, effect] : effects_) {
        // effects_ can still hold sounds that ended since the last effect started, so the page has
        // the final word on each.
        if (duskfell_effect_playing(id)) out.push_back(effect);
    }
    return out;
}

void WebAudio::onPlayMusic(const std::string& path, bool loop) {
    if (!device_) return RecordingAudio::onPlayMusic(path, loop);
    // The current volume goes along with the start, so the new music does not depend on an earlier
    // volume call.
    duskfell_music_play(path.c_str(), loop ? 1 : 0, backgroundMusicVolume());
}

void WebAudio::onStopMusic() {
    if (!device_) return RecordingAudio::onStopMusic();
    duskfell_music_stop();
}

void WebAudio::onPauseMusic() {
    if (!device_) return RecordingAudio::onPauseMusic();
    duskfell_music_pause(1);
}

void WebAudio::onResumeMusic() {
    if (!device_) return RecordingAudio::onResumeMusic();
    duskfell_music_pause(0);
}

void WebAudio::onMusicVolume(float volume) {
    if (!device_) return RecordingAudio::onMusicVolume(volume);
    duskfell_music_volume(volume);
}

void WebAudio::onPlayEffect(const Effect& effect, const std::string& path) {
    if (!device_) return RecordingAudio::onPlayEffect(effect, path);
    // Ended sounds are dropped here, which keeps the map from growing over a long game. If 4 and 5
    // have ended when 6 starts, only 6 can remain.
    std::erase_if(effects_,
                  [](const auto& entry) { return !duskfell_effect_playing(entry.first); });
    duskfell_effect_play(effect.id, path.c_str(), effect.loop ? 1 : 0, effect.pitch, effect.pan,
                         effect.gain);
    // Recorded only once the page reports it playing, so an effect the page skipped is not listed
    // as started.
    if (duskfell_effect_playing(effect.id)) effects_[effect.id] = effect;
}

void WebAudio::onStopEffect(unsigned id) {
    if (!device_) return RecordingAudio::onStopEffect(id);
    // Forgotten at once, so isEffectPlaying answers false whatever the page still reports. An id
    // not in the map is still passed on.
    effects_.erase(id);
    duskfell_effect_stop(id);
}

void WebAudio::onStopAllEffects() {
    if (!device_) return RecordingAudio::onStopAllEffects();
    effects_.clear();
    duskfell_effect_stop_all();
}

void WebAudio::onEffectsVolume(float volume) {
    if (!device_) return RecordingAudio::onEffectsVolume(volume);
    duskfell_effects_volume(volume);
}

}  // namespace engine
