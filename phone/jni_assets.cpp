/*
 * Serves asset names and bytes by calling static Java methods on the engine class. The first
 * question fetches the host's list of names; with a list, contains answers from it and read
 * refuses names outside it. Without one, read tries the host and remembers whether each name was
 * there.
 */
#include "phone/jni_assets.h"

#include <jni.h>

#include "engine/log.h"
#include "host/jni_host.h"
#include "phone/engine_class.h"

void JniAssets::list() {
    // Set before anything can fail, so a host without a list is asked only once.
    listed_ = true;
    JNIEnv* env = DuskfellJniEnv();
    jmethodID id = EngineClass::method(env, "listAssets", "()[Ljava/lang/String;");
    if (!id) return;
    auto names = static_cast<jobjectArray>(env->CallStaticObjectMethod(EngineClass::get(), id));
    if (JavaThrew(env, "listAssets") || !names) return;
    // Even an empty array counts as a list, and then no name is found.
    haveList_ = true;
    const jsize count = env->GetArrayLength(names);
    for (jsize i = 0; i < count; ++i) {
        auto name = static_cast<jstring>(env->GetObjectArrayElement(names, i));
        if (!name) continue;
        names_.insert(StringFromJava(env, name));
        env->DeleteLocalRef(name);
    }
    env->DeleteLocalRef(names);
}

bool JniAssets::contains(const std::string& name) {
    if (!listed_) list();
    if (haveList_) return names_.count(name) != 0;
    if (auto it = known_.find(name); it != known_.end()) return it->second;
    std::string bytes;
    // With no list, the only way to know is to read the file; the bytes are dropped, but read
    // notes the result in known_.
    return read(name, bytes);
}

bool JniAssets::read(const std::string& name, std::string& out) {
    if (!listed_) list();
    if (haveList_ && names_.count(name) == 0) return false;
    JNIEnv* env = DuskfellJniEnv();
    jmethodID id = EngineClass::method(env, "readAsset", "(Ljava/lang/String;)[B");
    if (!id) return false;
    jstring javaName = NewJavaString(env, name);
    if (!javaName) {
        env->ExceptionClear();
        return false;
    }
    auto bytes =
        static_cast<jbyteArray>(env->CallStaticObjectMethod(EngineClass::get(), id, javaName));
    // Checked first, because the pending exception must be cleared before the calls below.
    bool threw = JavaThrew(env, "readAsset");
    env->DeleteLocalRef(javaName);
    bool ok = !threw && bytes;
    if (ok) {
        const jsize size = env->GetArrayLength(bytes);
        // An empty array is a success with empty output; on failure out keeps what it held.
        out.resize(size_t(size));
        env->GetByteArrayRegion(bytes, 0, size, reinterpret_cast<jbyte*>(out.data()));
    }
    if (bytes) env->DeleteLocalRef(bytes);
    if (!haveList_) known_[name] = ok;
    return ok;
}
