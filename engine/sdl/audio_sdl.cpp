// SDL2_mixer behind the audio engine: one Mix_Music streamed at a time, effects as cached
// Mix_Chunks on mixer channels, each playing effect known by the id the game was given.
#include "engine/sdl/audio_sdl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <set>

#include "engine/log.h"

namespace engine {
namespace {

constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;

// The id playing on each mixer channel, 0 when the channel is free. The mixer reports a
// finished channel from its audio thread (or from inside a halt), so the slots are atomics: the
// game thread fills a slot before it starts the sound, the finished callback empties it. A
// channel counts as free only once its last sound's callback has run, so a stale id can never
// be matched to the next sound on that channel.
std::array<std::atomic<unsigned>, kMaxChannels> gChannelIds{};
std::atomic<bool> gDeviceTaken{false};

void SDLCALL onChannelFinished(int channel) {
    if (channel >= 0 && channel < kMaxChannels) {
        gChannelIds[static_cast<size_t>(channel)].store(0, std::memory_order_release);
    }
}

unsigned channelId(int channel) {
    return gChannelIds[static_cast<size_t>(channel)].load(std::memory_order_acquire);
}

int mixVolume(float volume) {
    return std::clamp(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

// Two starts of one sound closer than this count as one repeat.
constexpr Uint32 kRepeatMs = 60;

}  // namespace

struct SdlAudio::Device {
    int channels = 0;
    std::map<std::string, Mix_Chunk*> chunks;  // by path; nullptr when it could not be decoded
    std::set<std::string> undecodable;
    Mix_Music* music = nullptr;
    std::map<unsigned, Effect> effects;  // what was started; entries outlive their sound a while
    std::map<std::string, Uint32> lastStart;  // by path: when the sound last started (ms)

    int channelOf(unsigned id) const {
        for (int c = 0; c < channels; ++c) {
            if (channelId(c) == id) return c;
        }
        return -1;
    }

    int freeChannel() {
        for (int c = 0; c < channels; ++c) {
            if (channelId(c) == 0) return c;
        }
        if (channels >= kMaxChannels) return -1;
        int first = channels;
        channels = Mix_AllocateChannels(std::min(channels * 2, kMaxChannels));
        return channels > first ? first : -1;
    }

    void forgetFinished() {
        std::set<unsigned> live;
        for (int c = 0; c < channels; ++c) {
            if (unsigned id = channelId(c)) live.insert(id);
        }
        std::erase_if(effects, [&](const auto& entry) { return !live.count(entry.first); });
    }

    Mix_Chunk* chunk(const std::string& path) {
        auto found = chunks.find(path);
        if (found != chunks.end()) return found->second;
        // The file is opened and closed here rather than by Mix_LoadWAV: this SDL2_mixer
        // forgets to free its reader when a file cannot be decoded.
        Mix_Chunk* loaded = nullptr;
        if (SDL_RWops* reader = SDL_RWFromFile(path.c_str(), "rb")) {
            loaded = Mix_LoadWAV_RW(reader, 0);
            SDL_RWclose(reader);
        }
        if (!loaded) EventLog::warn("cannot decode sound " + path + ": " + Mix_GetError());
        chunks.emplace(path, loaded);
        return loaded;
    }

    void freeMusic() {
        if (!music) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
    }
};

SdlAudio::SdlAudio() {
    if (gDeviceTaken.exchange(true)) {
        EventLog::warn("audio device already held by another audio engine; sounds are not heard");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        EventLog::warn(std::string("no audio: ") + SDL_GetError() + "; sounds are not heard");
        gDeviceTaken = false;
        return;
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        EventLog::warn(std::string("MP3 decoding unavailable: ") + Mix_GetError());
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        EventLog::warn(std::string("cannot open the audio device: ") + Mix_GetError() +
                       "; sounds are not heard");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gDeviceTaken = false;
        return;
    }
    for (auto& slot : gChannelIds) slot.store(0);
    device_ = std::make_unique<Device>();
    device_->channels = Mix_AllocateChannels(kFirstChannels);
    Mix_ChannelFinished(onChannelFinished);
}

SdlAudio::~SdlAudio() {
    if (!device_) return;
    Mix_HaltChannel(-1);
    Mix_ChannelFinished(nullptr);
    device_->freeMusic();
    for (auto& [path, chunk] : device_->chunks) {
        if (chunk) Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    for (auto& slot : gChannelIds) slot.store(0);
    gDeviceTaken = false;
}

bool SdlAudio::isBackgroundMusicPlaying() const {
    if (!device_) return RecordingAudio::isBackgroundMusicPlaying();
    return device_->music && Mix_PlayingMusic() && !Mix_PausedMusic();
}

bool SdlAudio::isEffectPlaying(unsigned id) const {
    if (!device_) return RecordingAudio::isEffectPlaying(id);
    return id != 0 && device_->channelOf(id) >= 0;
}

std::vector<AudioEngine::Effect> SdlAudio::playingEffects() const {
    if (!device_) return RecordingAudio::playingEffects();
    std::vector<Effect> out;
    for (const auto& [id, effect] : device_->effects) {
        if (device_->channelOf(id) >= 0) out.push_back(effect);
    }
    return out;
}

void SdlAudio::onPlayMusic(const std::string& path, bool loop) {
    if (!device_) return RecordingAudio::onPlayMusic(path, loop);
    device_->freeMusic();
    device_->music = Mix_LoadMUS(path.c_str());
    if (!device_->music) {
        EventLog::warn("cannot decode music " + path + ": " + Mix_GetError());
        return;
    }
    Mix_VolumeMusic(mixVolume(backgroundMusicVolume()));
    // -1 loops for ever; 0 plays once.
    if (Mix_PlayMusic(device_->music, loop ? -1 : 0) != 0) {
        EventLog::warn("cannot play music " + path + ": " + Mix_GetError());
        return;
    }
    Mix_ResumeMusic();  // a pause belongs to the music it paused
}

void SdlAudio::onStopMusic() {
    if (!device_) return RecordingAudio::onStopMusic();
    device_->freeMusic();
}

void SdlAudio::onPauseMusic() {
    if (!device_) return RecordingAudio::onPauseMusic();
    if (device_->music) Mix_PauseMusic();
}

void SdlAudio::onResumeMusic() {
    if (!device_) return RecordingAudio::onResumeMusic();
    if (device_->music) Mix_ResumeMusic();
}

void SdlAudio::onMusicVolume(float volume) {
    if (!device_) return RecordingAudio::onMusicVolume(volume);
    Mix_VolumeMusic(mixVolume(volume));
}

void SdlAudio::onPlayEffect(const Effect& effect, const std::string& path) {
    if (!device_) return RecordingAudio::onPlayEffect(effect, path);
    Mix_Chunk* chunk = device_->chunk(path);
    if (!chunk) return;
    device_->forgetFinished();
    int channel = device_->freeChannel();
    if (channel < 0) {
        EventLog::warn("all " + std::to_string(kMaxChannels) + " sound channels busy; " +
                       effect.file + " not played");
        return;
    }
    // The same sound started again at once (two taps in one frame, two steps finishing
    // together) plays at half gain, so the two together never clip.
    Effect started = effect;
    Uint32 now = SDL_GetTicks();
    auto last = device_->lastStart.find(path);
    if (last != device_->lastStart.end() && now - last->second < kRepeatMs) started.gain *= 0.5f;
    device_->lastStart[path] = now;
    Mix_Volume(channel, mixVolume(effectsVolume() * started.gain));
    // The mixer drops a channel's panning when its sound ends, so every play sets it afresh;
    // 255 on both sides is no panning at all.
    auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - effect.pan)));
    auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + effect.pan)));
    Mix_SetPanning(channel, left, right);
    // The slot is filled before the sound starts, so even a sound that ends at once is seen
    // ending by the finished callback.
    gChannelIds[static_cast<size_t>(channel)].store(effect.id, std::memory_order_release);
    if (Mix_PlayChannel(channel, chunk, effect.loop ? -1 : 0) < 0) {
        gChannelIds[static_cast<size_t>(channel)].store(0, std::memory_order_release);
        Mix_SetPanning(channel, 255, 255);
        EventLog::warn("cannot play sound " + effect.file + ": " + Mix_GetError());
        return;
    }
    device_->effects[effect.id] = started;
}

void SdlAudio::onStopEffect(unsigned id) {
    if (!device_) return RecordingAudio::onStopEffect(id);
    device_->effects.erase(id);
    int channel = device_->channelOf(id);
    if (channel < 0) return;
    // Only this thread starts sounds, so the channel holds this id or has just gone quiet;
    // halting a quiet channel does nothing.
    Mix_HaltChannel(channel);
    unsigned expected = id;
    gChannelIds[static_cast<size_t>(channel)].compare_exchange_strong(expected, 0);
}

void SdlAudio::onStopAllEffects() {
    if (!device_) return RecordingAudio::onStopAllEffects();
    Mix_HaltChannel(-1);
    device_->effects.clear();
}

void SdlAudio::onEffectsVolume(float volume) {
    if (!device_) return RecordingAudio::onEffectsVolume(volume);
    for (int c = 0; c < device_->channels; ++c) {
        unsigned id = channelId(c);
        if (id == 0) continue;
        auto found = device_->effects.find(id);
        float gain = found != device_->effects.end() ? found->second.gain : 1.0f;
        Mix_Volume(c, mixVolume(volume * gain));
    }
}

}  // namespace engine
