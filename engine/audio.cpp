// The audio engine's log lines, id counter, volume rules and missing-file handling, shared by
// every backend, and the recording backend used without a sound device.
#include "engine/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/files.h"
#include "engine/log.h"

namespace engine {
namespace {

// Returns the owning pointer by reference, so that shared() can fill it and setShared() can
// replace it. As a function-local static it is created on first use, whatever the order in which
// other globals are initialised.
std::unique_ptr<AudioEngine>& sharedEngine() {
    static std::unique_ptr<AudioEngine> engine;
    return engine;
}

// For log lines only: 0.75 reads as 0.8, while the engine keeps the exact value.
std::string oneDecimal(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

// NaN needs its own test, because it fails every comparison and std::clamp would hand it back.
// Infinities are clamped to lo or hi.
float clampOr(float value, float lo, float hi, float fallback) {
    if (std::isnan(value)) return fallback;
    return std::clamp(value, lo, hi);
}

}  // namespace

AudioEngine& AudioEngine::shared() {
    auto& engine = sharedEngine();
    if (!engine) engine = std::make_unique<RecordingAudio>();
    return *engine;
}

void AudioEngine::setShared(std::unique_ptr<AudioEngine> engine) {
    // Destroys the previous engine, so references obtained from shared() before this call are no
    // longer valid.
    sharedEngine() = std::move(engine);
}

// Returns true with an empty path for a file that exists but has no folder, so callers must go by
// the result and not by the path.
bool AudioEngine::findOrWarn(const std::string& file, std::string& path) {
    path = Files::resolve(file);
    if (!path.empty() || Files::exists(file)) return true;
    // Still on its way (a streamed pack): the backend plays it once it has arrived.
    path = Files::arrivingAt(file);
    if (!path.empty()) return true;
    // insert() reports true only for a name not seen before, which limits the warning to one per
    // file.
    if (warnedMissing_.insert(file).second) EventLog::warn("sound file not found: " + file);
    return false;
}

// On NaN, out keeps its old value. Otherwise it is clamped: -0.5 becomes 0 and 1.7 becomes 1.
bool AudioEngine::acceptVolume(float volume, const char* which, float& out) {
    if (std::isnan(volume)) {
        EventLog::warn(std::string("volume ") + which + " is not a number; kept " +
                       oneDecimal(out));
        return false;
    }
    out = std::clamp(volume, 0.0f, 1.0f);
    return true;
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    EventLog::write("music", "play " + file + (loop ? " loop" : ""));
    // Recorded before the file is looked up, so backgroundMusic() names the requested file even
    // when it is missing.
    musicFile_ = file;
    musicPaused_ = false;
    std::string path;
    if (!findOrWarn(file, path)) {
        // The old music is replaced even when the new one cannot be found.
        onStopMusic();
        return;
    }
    onPlayMusic(path, loop);
}

void AudioEngine::stopBackgroundMusic() {
    EventLog::write("music", "stop");
    musicFile_.clear();
    musicPaused_ = false;
    onStopMusic();
}

void AudioEngine::pauseBackgroundMusic() {
    EventLog::write("music", "pause");
    // Without music there is nothing to pause, and a flag set now would be wrong.
    if (!musicFile_.empty()) musicPaused_ = true;
    onPauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    EventLog::write("music", "resume");
    musicPaused_ = false;
    onResumeMusic();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    // A refused value changes nothing: no volume line is logged and the backend isn't told.
    if (!acceptVolume(volume, "music", musicVolume_)) return;
    EventLog::write("volume", "music " + oneDecimal(musicVolume_));
    onMusicVolume(musicVolume_);
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) {
    Effect effect;
    effect.id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;  // 0 means "no sound" to the game; never hand it out
    effect.file = file;
    effect.loop = loop;
    // Zero, negative, infinite and NaN pitches all fall back to normal speed.
    effect.pitch = std::isfinite(pitch) && pitch > 0.0f ? pitch : 1.0f;
    // A NaN pan becomes centred, and a NaN gain below becomes full.
    effect.pan = clampOr(pan, -1.0f, 1.0f, 0.0f);
    effect.gain = clampOr(gain, 0.0f, 1.0f, 1.0f);
    EventLog::write("sound",
                    "play " + file + " id=" + std::to_string(effect.id) + (loop ? " loop" : ""));
    if (std::string path; findOrWarn(file, path)) onPlayEffect(effect, path);
    return effect.id;
}

void AudioEngine::stopEffect(unsigned id) {
    EventLog::write("sound", "stop id=" + std::to_string(id));
    // Stopping id 0 is still logged, but doesn't reach the backend.
    if (id != 0) onStopEffect(id);
}

void AudioEngine::stopAllEffects() {
    EventLog::write("sound", "stopall");
    onStopAllEffects();
}

void AudioEngine::setEffectsVolume(float volume) {
    if (!acceptVolume(volume, "effects", effectsVolume_)) return;
    EventLog::write("volume", "effects " + oneDecimal(effectsVolume_));
    onEffectsVolume(effectsVolume_);
}

// This class has its own musicPaused_, since the base's is private. They can differ: after a
// missing file and a pause, the base flag is set and this one is not.
bool RecordingAudio::isBackgroundMusicPlaying() const {
    return musicLoaded_ && !musicPaused_;
}

bool RecordingAudio::isEffectPlaying(unsigned id) const {
    // Only looping effects are stored, so a one-shot is never reported as playing.
    return loops_.count(id) != 0;
}

std::vector<AudioEngine::Effect> RecordingAudio::playingEffects() const {
    std::vector<Effect> out;
    out.reserve(loops_.size());
    // The map is sorted by key, which gives the order of ids.
    for (const auto& [id, effect] : loops_) out.push_back(effect);
    return out;
}

void RecordingAudio::onPlayMusic(const std::string&, bool) {
    musicLoaded_ = true;
    musicPaused_ = false;
}

void RecordingAudio::onStopMusic() {
    musicLoaded_ = false;
    musicPaused_ = false;
}

void RecordingAudio::onPauseMusic() {
    // A pause with nothing loaded leaves the flag false.
    musicPaused_ = musicLoaded_;
}
void RecordingAudio::onResumeMusic() {
    musicPaused_ = false;
}
void RecordingAudio::onMusicVolume(float) {}

void RecordingAudio::onPlayEffect(const Effect& effect, const std::string&) {
    if (effect.loop) loops_[effect.id] = effect;
}

void RecordingAudio::onStopEffect(unsigned id) {
    // Erasing an id that isn't there does nothing, which covers one-shots and unknown ids.
    loops_.erase(id);
}
void RecordingAudio::onStopAllEffects() {
    loops_.clear();
}
void RecordingAudio::onEffectsVolume(float) {}

}  // namespace engine
