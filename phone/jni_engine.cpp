// The phone library's JNI side: its load hook, the engine class's natives (bound by table and
// by name), and the event log handed to the engine class's static log method. Each native
// passes its call to the one PhoneEngine and then hands the host the log lines written since
// the last one, on the thread it was called on.
//
// Sections: the log · natives · exported names and the load hook
#include <jni.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "engine/log.h"
#include "host/jni_host.h"
#include "phone/engine_class.h"
#include "phone/jni_assets.h"
#include "phone/jni_audio.h"
#include "phone/phone_engine.h"

namespace {

// [SECTION] the log
// Lines may be written on any thread, the host's and the decode workers' too; they wait here
// until a native hands them over, so the host's log method is only ever called from a thread
// of its own, one at a time and in order.
class LogQueue {
public:
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        if (lines_.size() > kMostWaiting) lines_.pop_front();
    }
    void deliver(JNIEnv* env) {
        std::lock_guard delivering(delivering_);
        for (;;) {
            std::deque<std::string> lines;
            {
                std::lock_guard lock(mutex_);
                lines.swap(lines_);
            }
            if (lines.empty()) return;
            for (const std::string& line : lines) send(env, line);
        }
    }

private:
    static constexpr size_t kMostWaiting = 10000;
    static void send(JNIEnv* env, const std::string& line) {
        jmethodID id = EngineClass::method(env, "log", "(Ljava/lang/String;)V");
        jstring text = id ? NewJavaString(env, line) : nullptr;
        if (!text) {
            env->ExceptionClear();
            std::fprintf(stderr, "%s\n", line.c_str());
            return;
        }
        env->CallStaticVoidMethod(EngineClass::get(), id, text);
        // Not JavaThrew: its warn line would come back here.
        if (env->ExceptionCheck()) env->ExceptionClear();
        env->DeleteLocalRef(text);
    }

    std::mutex mutex_, delivering_;
    std::deque<std::string> lines_;
};

LogQueue& logQueue() {
    static LogQueue* queue = new LogQueue;
    return *queue;
}

// Never destroyed: the VM unloads a library only as the process ends.
PhoneEngine& phone() {
    static PhoneEngine* engine =
        new PhoneEngine([](const std::string& line) { logQueue().add(line); });
    return *engine;
}

template <typename T>
T delivered(JNIEnv* env, T result) {
    logQueue().deliver(env);
    return result;
}

jboolean toJava(bool value) {
    return value ? JNI_TRUE : JNI_FALSE;
}

// [SECTION] natives
jboolean nativeStart(JNIEnv* env, jclass, jstring pack, jstring storeFolder, jstring language,
                     jint width, jint height, jlong seed) {
    PhoneStart start;
    start.packFolder = StringFromJava(env, pack);
    start.storeFolder = StringFromJava(env, storeFolder);
    start.language = StringFromJava(env, language);
    start.width = width;
    start.height = height;
    start.seed = uint32_t(uint64_t(seed));
    PhoneBackends backends;
    backends.audio = std::make_unique<JniAudio>();
    if (start.packFolder.empty()) backends.pack = std::make_shared<JniAssets>();
    return delivered(env, toJava(phone().start(start, std::move(backends))));
}

jboolean nativeSurfaceChanged(JNIEnv* env, jclass, jint width, jint height) {
    return delivered(env, toJava(phone().surfaceChanged(width, height)));
}

jint nativeFrameWidth(JNIEnv*, jclass) {
    return phone().frameWidth();
}

jint nativeFrameHeight(JNIEnv*, jclass) {
    return phone().frameHeight();
}

jint nativeFrame(JNIEnv* env, jclass, jobject pixels, jlong frameTimeNanos) {
    auto* bytes = pixels ? static_cast<uint8_t*>(env->GetDirectBufferAddress(pixels)) : nullptr;
    jlong capacity = bytes ? env->GetDirectBufferCapacity(pixels) : 0;
    if (pixels && !bytes) {
        engine::EventLog::warn("phone: frame refused: the pixel buffer is not a direct ByteBuffer");
        return delivered(env, jint(PhoneEngine::kRefused));
    }
    return delivered(
        env, jint(phone().frame(frameTimeNanos, bytes, capacity > 0 ? size_t(capacity) : 0)));
}

jboolean nativeTouch(JNIEnv* env, jclass, jint action, jfloat x, jfloat y) {
    return delivered(env, toJava(phone().touch(action, x, y)));
}

jboolean nativeBack(JNIEnv* env, jclass) {
    return delivered(env, toJava(phone().back()));
}

jboolean nativePause(JNIEnv* env, jclass) {
    return delivered(env, toJava(phone().pause()));
}

jboolean nativeResume(JNIEnv* env, jclass) {
    return delivered(env, toJava(phone().resume()));
}

jboolean nativeLowMemory(JNIEnv* env, jclass) {
    return delivered(env, toJava(phone().lowMemory()));
}

jboolean nativeStop(JNIEnv* env, jclass) {
    return delivered(env, toJava(phone().stop()));
}

}  // namespace

// [SECTION] exported names and the load hook
// Each native once: its name, its signature, its function. The exported JNI names come from it,
// checked against the engine class's path at compile time.
#define DUSKFELL_ENGINE_NATIVES(X)                                                                \
    X(nativeStart, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;IIJ)Z", jboolean,      \
      (JNIEnv * e, jclass c, jstring a, jstring b, jstring d, jint w, jint h, jlong s),           \
      (e, c, a, b, d, w, h, s))                                                                   \
    X(nativeSurfaceChanged, "(II)Z", jboolean, (JNIEnv * e, jclass c, jint w, jint h),            \
      (e, c, w, h))                                                                               \
    X(nativeFrameWidth, "()I", jint, (JNIEnv * e, jclass c), (e, c))                              \
    X(nativeFrameHeight, "()I", jint, (JNIEnv * e, jclass c), (e, c))                             \
    X(nativeFrame, "(Ljava/nio/ByteBuffer;J)I", jint, (JNIEnv * e, jclass c, jobject p, jlong t), \
      (e, c, p, t))                                                                               \
    X(nativeTouch, "(IFF)Z", jboolean, (JNIEnv * e, jclass c, jint a, jfloat x, jfloat y),        \
      (e, c, a, x, y))                                                                            \
    X(nativeBack, "()Z", jboolean, (JNIEnv * e, jclass c), (e, c))                                \
    X(nativePause, "()Z", jboolean, (JNIEnv * e, jclass c), (e, c))                               \
    X(nativeResume, "()Z", jboolean, (JNIEnv * e, jclass c), (e, c))                              \
    X(nativeLowMemory, "()Z", jboolean, (JNIEnv * e, jclass c), (e, c))                           \
    X(nativeStop, "()Z", jboolean, (JNIEnv * e, jclass c), (e, c))

#define DUSKFELL_ENGINE_PREFIX Java_com_duskfell_makeover_DuskfellEngine_
#define DUSKFELL_ENGINE_PASTE2(a, b) a##b
#define DUSKFELL_ENGINE_PASTE(a, b) DUSKFELL_ENGINE_PASTE2(a, b)
#define DUSKFELL_ENGINE_STRING2(a) #a
#define DUSKFELL_ENGINE_STRING(a) DUSKFELL_ENGINE_STRING2(a)
#define DUSKFELL_ENGINE_JNI_NAME(native) DUSKFELL_ENGINE_PASTE(DUSKFELL_ENGINE_PREFIX, native)

#define DUSKFELL_ENGINE_EXPORT(native, signature, result, parameters, arguments)            \
    static_assert(IsJniSymbolFor(DUSKFELL_ENGINE_CLASS, #native,                            \
                                 DUSKFELL_ENGINE_STRING(DUSKFELL_ENGINE_JNI_NAME(native))), \
                  "the exported name does not match the engine class");                     \
    extern "C" JNIEXPORT result JNICALL DUSKFELL_ENGINE_JNI_NAME(native) parameters {       \
        return native arguments;                                                            \
    }

DUSKFELL_ENGINE_NATIVES(DUSKFELL_ENGINE_EXPORT)

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    phone();  // the log has somewhere to go from the first line on
    const jint version = LoadJniHost(vm);
    JNIEnv* env = nullptr;
    if (version == JNI_ERR || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK)
        return JNI_ERR;
    if (jclass engineClass = env->FindClass(DUSKFELL_ENGINE_CLASS)) {
        EngineClass::set(env, engineClass);
#define DUSKFELL_ENGINE_METHOD(native, signature, result, parameters, arguments) \
    {const_cast<char*>(#native), const_cast<char*>(signature),                   \
     reinterpret_cast<void*>(&DUSKFELL_ENGINE_JNI_NAME(native))},
        static const JNINativeMethod kNatives[] = {DUSKFELL_ENGINE_NATIVES(DUSKFELL_ENGINE_METHOD)};
#undef DUSKFELL_ENGINE_METHOD
        if (env->RegisterNatives(engineClass, kNatives, sizeof kNatives / sizeof kNatives[0]) !=
            JNI_OK) {
            env->ExceptionClear();
            engine::EventLog::warn("could not bind the natives of " DUSKFELL_ENGINE_CLASS);
        }
        env->DeleteLocalRef(engineClass);
    } else {
        env->ExceptionClear();
        engine::EventLog::warn("engine class " DUSKFELL_ENGINE_CLASS
                               " not found; the game cannot be started");
    }
    logQueue().deliver(env);
    return version;
}
