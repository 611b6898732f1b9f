// The phone bridge: JNI look-ups and calls on the host activity class, the exported natives,
// and the library's load hook. JNI exceptions never escape into the game: a failed look-up
// or a throwing host method is cleared here and reported as a missing method or a warn line.
#include "host/jni_host.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include "app/AdmobHelper.h"
#include "app/natives.h"
#include "engine/log.h"

namespace {

// Set by LoadJniHost and read by any thread that asks for an environment, so it is atomic; null
// means the library has not been loaded.
std::atomic<JavaVM*> gJavaVM{nullptr};

// Clears a pending exception; true when there was one.
bool clearException(JNIEnv* env) {
    // Few JNI functions may be called while an exception is pending, so a failed look-up has to
    // pass through here before the next JNI call.
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

void warnIfThrew(JNIEnv* env, std::string_view method) {
    JavaThrew(env, method);
}

// NewStringUTF takes modified UTF-8 and may abort on anything else; plain ASCII and
// BMP-only UTF-8 without NUL bytes are the same in both, everything else goes through
// UTF-16, with U+FFFD for malformed bytes.
bool isModifiedUtf8Safe(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 0x6, so two bytes; 0xE2 >> 4 is 0xE, so
        // three. A four-byte lead such as 0xF0, or a stray continuation byte, gives 0 and sends
        // the whole text through UTF-16.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 0;
        if (c == 0 || length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        if (length == 2 && c < 0xC2) return false;  // overlong
        if (length == 3) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            // E0 9F BF would decode to 0x7FF, which fits in two bytes.
            if (c == 0xE0 && c1 < 0xA0) return false;   // overlong
            // ED A0 80 would decode to 0xD800, the first surrogate.
            if (c == 0xED && c1 >= 0xA0) return false;  // surrogate
        }
        i += length;
    }
    return true;
}

// Decodes one sequence per turn: the lead byte sets how many continuation bytes must follow, its
// payload bits and the smallest value that length may carry, which is how overlong forms are
// caught.
std::u16string toUtf16(const std::string& text) {
    std::u16string out;
    auto byteAt = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = byteAt(i);
        size_t need = 0;
        char32_t value = lead;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            need = 1, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            need = 2, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            need = 3, value = lead & 0x07, minimum = 0x10000;
        } else if (lead >= 0x80) {
            need = 4;  // a stray continuation byte or an invalid lead
        }
        // A need of 4 marks a bad lead and always fails here; the second test stops a sequence cut
        // off by the end of the text before its missing bytes are read.
        bool ok = need < 4 && i + need < text.size();
        for (size_t k = 1; ok && k <= need; ++k) {
            ok = (byteAt(i + k) & 0xC0) == 0x80;
            value = (value << 6) | (byteAt(i + k) & 0x3F);
        }
        if (!ok || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            // Only one byte is skipped, so decoding picks up again at the next possible lead. A
            // text ending in the cut-off pair E2 82 yields two U+FFFD, one for each byte.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (value >= 0x10000) {
            // A surrogate pair carries 20 bits: U+1F600 becomes 0xF600, whose top bits 0x3D give
            // D83D and low bits 0x200 give DE00.
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        i += need + 1;
    }
    return out;
}

jstring newJavaString(JNIEnv* env, const std::string& text) {
    return NewJavaString(env, text);
}

// One looked-up static method, ready to call. It keeps the JNIEnv of the thread that looked it up
// and owns a local class reference, both valid on that thread alone, so it must be used and
// destroyed there, before the native call that created it returns to Java.
class JniMethod : public Host::Method {
public:
    JniMethod(JNIEnv* env, jclass owner, jmethodID id, std::string name)
        : env_(env), class_(owner), id_(id), name_(std::move(name)) {}
    ~JniMethod() override { env_->DeleteLocalRef(class_); }
    JniMethod(const JniMethod&) = delete;
    JniMethod& operator=(const JniMethod&) = delete;

    void call() override {
        env_->CallStaticVoidMethod(class_, id_);
        warnIfThrew(env_, name_);
    }
    void call(const std::string& argument) override {
        jstring text = newJavaString(env_, argument);
        if (!text) {
            // A null string comes with an exception pending, which must go before any further JNI
            // call.
            clearException(env_);
            engine::EventLog::warn("no Java string for the argument of " + name_ + "; not called");
            return;
        }
        env_->CallStaticVoidMethod(class_, id_, text);
        warnIfThrew(env_, name_);
        // Freed at once, since a thread that stays in native code for long would otherwise pile up
        // local references.
        env_->DeleteLocalRef(text);
    }
    void call(int argument) override {
        env_->CallStaticVoidMethod(class_, id_, static_cast<jint>(argument));
        warnIfThrew(env_, name_);
    }
    bool callBool() override {
        const jboolean result = env_->CallStaticBooleanMethod(class_, id_);
        if (env_->ExceptionCheck()) {
            warnIfThrew(env_, name_);
            // After a throw the returned value means nothing, so a question counts as answered no.
            return false;
        }
        return result == JNI_TRUE;
    }
    float callFloat() override {
        const jfloat result = env_->CallStaticFloatMethod(class_, id_);
        if (env_->ExceptionCheck()) {
            warnIfThrew(env_, name_);
            // NaN cannot be mistaken for a real answer, but it compares unequal even to itself, so
            // a caller has to test for it with isnan.
            return std::numeric_limits<float>::quiet_NaN();
        }
        return result;
    }

private:
    JNIEnv* env_;
    jclass class_;
    jmethodID id_;
    std::string name_;
};

// A thread this library attached leaves the VM when it ends.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};

}  // namespace

bool JavaThrew(JNIEnv* env, std::string_view method) {
    if (!env->ExceptionCheck()) return false;
    // Describing comes before clearing, because it prints the pending exception.
    env->ExceptionDescribe();
    env->ExceptionClear();
    engine::EventLog::warn("host method " + std::string(method) + " threw; the game goes on");
    return true;
}

jstring NewJavaString(JNIEnv* env, const std::string& text) {
    // The check has ruled out NUL bytes, so c_str() carries the whole text; the UTF-16 path passes
    // a length instead and keeps them.
    if (isModifiedUtf8Safe(text)) return env->NewStringUTF(text.c_str());
    const std::u16string utf16 = toUtf16(text);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    return env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                          static_cast<jsize>(utf16.size()));
}

std::string StringFromJava(JNIEnv* env, jstring text) {
    std::string out;
    if (!text) return out;
    if (const char* chars = env->GetStringUTFChars(text, nullptr)) {
        // Modified UTF-8 writes an inner NUL as C0 80, so this copy does not stop early. It must
        // be made before the characters are released.
        out = chars;
        env->ReleaseStringUTFChars(text, chars);
    }
    return out;
}

JNIEnv* DuskfellJniEnv() {
    JavaVM* vm = gJavaVM.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK) return env;
    if (state != JNI_EDETACHED) return nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        return nullptr;
    }
    // Reached only by a thread attached just above, so threads that Java itself started are never
    // detached from here. The destructor runs as the thread exits.
    thread_local AttachedThread attached;
    attached.vm = vm;
    return env;
}

JniHost::JniHost(JavaVM* vm, jclass activityClass) : vm_(vm), activityClass_(activityClass) {}

JniHost::~JniHost() {
    if (!activityClass_) return;
    JNIEnv* env = nullptr;
    // Asks the VM directly instead of through env(), so that destroying the host attaches no
    // thread.
    if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) {
        env->DeleteGlobalRef(activityClass_);
    }
}

JNIEnv* JniHost::env() {
    return DuskfellJniEnv();
}

std::unique_ptr<Host::Method> JniHost::lookUp(std::string_view classPath, std::string_view name,
                                              std::string_view signature) {
    JNIEnv* jni = env();
    if (!jni) {
        engine::EventLog::warn("no JNI environment on this thread");
        return nullptr;
    }
    jclass owner = nullptr;
    if (activityClass_ && classPath == AdmobHelper::kHostActivityClass) {
        // A local reference of its own, because JniMethod ends with DeleteLocalRef, which must not
        // be given the shared global one. Both branches thus hand over the same kind of reference.
        owner = static_cast<jclass>(jni->NewLocalRef(activityClass_));
    } else {
        owner = jni->FindClass(std::string(classPath).c_str());
        if (!owner) {
            clearException(jni);
            return nullptr;
        }
    }
    // The views are copied into strings because JNI needs NUL-terminated text, which a string_view
    // does not promise.
    jmethodID id =
        jni->GetStaticMethodID(owner, std::string(name).c_str(), std::string(signature).c_str());
    if (!id) {
        clearException(jni);  // NoSuchMethodError: the host was built without this method
        jni->DeleteLocalRef(owner);
        return nullptr;
    }
    return std::make_unique<JniMethod>(jni, owner, id, std::string(name));
}

JavaVM* DuskfellJavaVM() {
    return gJavaVM.load();
}

// The exported natives: JNI names built from one prefix, checked against the class path.
#define DUSKFELL_JNI_PREFIX Java_com_duskfell_makeover_AppActivity_
// Operands of ## are not macro-expanded, so the extra level is needed to turn the prefix macro
// into its text before pasting; the two string macros below do the same for #.
#define DUSKFELL_PASTE2(a, b) a##b
#define DUSKFELL_PASTE(a, b) DUSKFELL_PASTE2(a, b)
#define DUSKFELL_STRING2(a) #a
#define DUSKFELL_STRING(a) DUSKFELL_STRING2(a)
#define DUSKFELL_JNI_NAME(native) DUSKFELL_PASTE(DUSKFELL_JNI_PREFIX, native)

// Defines one exported C function that forwards to the game's native of the same name, and stops
// the build if its name and the class path drift apart.
#define DUSKFELL_JNI_EXPORT(native)                                                \
    static_assert(IsJniSymbolFor(DUSKFELL_HOST_ACTIVITY_CLASS, #native,            \
                                 DUSKFELL_STRING(DUSKFELL_JNI_NAME(native))),      \
                  "the exported name does not match the host activity class");     \
    extern "C" JNIEXPORT void JNICALL DUSKFELL_JNI_NAME(native)(JNIEnv*, jclass) { \
        native();                                                                  \
    }

DUSKFELL_NATIVES(DUSKFELL_JNI_EXPORT)

jint LoadJniHost(JavaVM* vm) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    // Stored before the host is made current, since look-ups through that host get their
    // environment from this VM.
    gJavaVM.store(vm);

    jclass activityClass = nullptr;
    if (jclass local = env->FindClass(DUSKFELL_HOST_ACTIVITY_CLASS)) {
        // The local reference dies when the load hook returns, while the host needs the class for
        // as long as it lives.
        activityClass = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        // Bound by table as well as by name, so the natives work whichever way the VM looks.
#define DUSKFELL_JNI_METHOD(native)                        \
    {const_cast<char*>(#native), const_cast<char*>("()V"), \
     reinterpret_cast<void*>(&DUSKFELL_JNI_NAME(native))},
        static const JNINativeMethod kNatives[] = {DUSKFELL_NATIVES(DUSKFELL_JNI_METHOD)};
#undef DUSKFELL_JNI_METHOD
        if (env->RegisterNatives(activityClass, kNatives, sizeof kNatives / sizeof kNatives[0]) !=
            JNI_OK) {
            clearException(env);
            engine::EventLog::warn("could not bind the natives of " DUSKFELL_HOST_ACTIVITY_CLASS);
        }
    } else {
        // Left pending, the exception would surface in the Java code that is loading the library.
        clearException(env);
        engine::EventLog::warn("host activity class " DUSKFELL_HOST_ACTIVITY_CLASS
                               " not found; host calls will look it up on use");
    }
    // With a null class the host is still installed, and lookUp falls back to FindClass.
    Host::setCurrent(std::make_unique<JniHost>(vm, activityClass));
    return JNI_VERSION_1_6;
}
