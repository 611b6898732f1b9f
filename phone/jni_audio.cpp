#include "phone/jni_audio.h"

#include <jni.h>

#include "host/jni_host.h"
#include "phone/engine_class.h"

namespace {

// A static void method of the engine class with the arguments given, if the class has it.
template <typename... Args>
void callVoid(const char* name, const char* signature, Args... args) {
    JNIEnv* env = DuskfellJniEnv();
    jmethodID id = EngineClass::method(env, name, signature);
    if (!id) return;
    env->CallStaticVoidMethod(EngineClass::get(), id, args...);
    JavaThrew(env, name);
}

}  // namespace

void JniAudio::onPlayMusic(const std::string& path, bool loop) {
    RecordingAudio::onPlayMusic(path, loop);
    JNIEnv* env = DuskfellJniEnv();
    jmethodID id = EngineClass::method(env, "playMusic", "(Ljava/lang/String;Z)V");
    if (!id) return;
    jstring name = NewJavaString(env, backgroundMusic());
    if (!name) {
        env->ExceptionClear();
        return;
    }
    env->CallStaticVoidMethod(EngineClass::get(), id, name, jboolean(loop ? JNI_TRUE : JNI_FALSE));
    JavaThrew(env, "playMusic");
    env->DeleteLocalRef(name);
    // The host's player starts at its own volume; the game's stands.
    onMusicVolume(backgroundMusicVolume());
}

void JniAudio::onStopMusic() {
    RecordingAudio::onStopMusic();
    callVoid("stopMusic", "()V");
}

void JniAudio::onPauseMusic() {
    RecordingAudio::onPauseMusic();
    callVoid("pauseMusic", "()V");
}

void JniAudio::onResumeMusic() {
    RecordingAudio::onResumeMusic();
    callVoid("resumeMusic", "()V");
}

void JniAudio::onMusicVolume(float volume) {
    RecordingAudio::onMusicVolume(volume);
    callVoid("setMusicVolume", "(F)V", jfloat(volume));
}

void JniAudio::onPlayEffect(const Effect& effect, const std::string& path) {
    RecordingAudio::onPlayEffect(effect, path);
    JNIEnv* env = DuskfellJniEnv();
    jmethodID id = EngineClass::method(env, "playEffect", "(Ljava/lang/String;ZFFF)I");
    if (!id) return;
    jstring name = NewJavaString(env, effect.file);
    if (!name) {
        env->ExceptionClear();
        return;
    }
    // The host is given the loudness itself: the effects volume times the effect's gain.
    jint stream = env->CallStaticIntMethod(
        EngineClass::get(), id, name, jboolean(effect.loop ? JNI_TRUE : JNI_FALSE),
        jfloat(effect.pitch), jfloat(effect.pan), jfloat(effectsVolume() * effect.gain));
    bool threw = JavaThrew(env, "playEffect");
    env->DeleteLocalRef(name);
    if (threw || stream <= 0) return;  // SoundPool's 0: nothing plays
    streams_[effect.id] = stream;
    if (effect.loop) return;
    oneShots_.push_back(effect.id);
    if (oneShots_.size() > kOneShotsKept) {
        streams_.erase(oneShots_.front());
        oneShots_.pop_front();
    }
}

void JniAudio::onStopEffect(unsigned id) {
    RecordingAudio::onStopEffect(id);
    auto it = streams_.find(id);
    if (it == streams_.end()) return;  // over long ago, or never reached the host
    int stream = it->second;
    streams_.erase(it);
    callVoid("stopEffect", "(I)V", jint(stream));
}

void JniAudio::onStopAllEffects() {
    RecordingAudio::onStopAllEffects();
    streams_.clear();
    oneShots_.clear();
    callVoid("stopAllEffects", "()V");
}

void JniAudio::onEffectsVolume(float volume) {
    // Each effect is given its loudness as it starts.
    RecordingAudio::onEffectsVolume(volume);
}
