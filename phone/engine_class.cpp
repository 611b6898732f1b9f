/*
 * Keeps a global reference to one Java class and a cache of its static method IDs, so that callers
 * on any thread can reach it without FindClass. set replaces the class and empties the cache, and
 * method fills the cache as names are asked for.
 */
#include "phone/engine_class.h"

#include <atomic>

#include "engine/log.h"

namespace {
std::atomic<jclass> gEngineClass{nullptr};
}  // namespace

void EngineClass::set(JNIEnv* env, jclass engineClass) {
    std::lock_guard lock(mutex());
    if (jclass old = gEngineClass.exchange(nullptr)) env->DeleteGlobalRef(old);
    // Method IDs belong to the class they came from, so they go when it is replaced.
    found().clear();
    if (engineClass) gEngineClass = static_cast<jclass>(env->NewGlobalRef(engineClass));
}

jclass EngineClass::get() {
    return gEngineClass.load();
}

std::mutex& EngineClass::mutex() {
    static std::mutex m;
    return m;
}

std::unordered_map<std::string, jmethodID>& EngineClass::found() {
    static std::unordered_map<std::string, jmethodID> methods;
    return methods;
}

jmethodID EngineClass::method(JNIEnv* env, const char* name, const char* signature) {
    jclass owner = get();
    if (!env || !owner) return nullptr;
    std::string key = std::string(name) + signature;
    {
        std::lock_guard lock(mutex());
        auto it = found().find(key);
        if (it != found().end()) return it->second;
    }
    jmethodID id = env->GetStaticMethodID(owner, name, signature);
    if (!id) {
        env->ExceptionClear();  // NoSuchMethodError: the host's class was built without it
        engine::EventLog::warn(std::string("phone: the host's ") + DUSKFELL_ENGINE_CLASS +
                               " has no static " + name + signature + "; it is skipped");
    }
    std::lock_guard lock(mutex());
    // A null ID is stored too, so a missing method is not looked up again. If another thread added
    // the key meanwhile, emplace keeps that entry.
    found().emplace(std::move(key), id);
    return id;
}
