// The engine class of the phone side: the Java class whose static natives run the game
// (phone/jni_engine.cpp) and whose static methods give the game the host's assets, sounds and
// log (phone/java/com/duskfell/makeover/DuskfellEngine.java). Its methods are looked up once
// each; one the host's copy of the class lacks is silence with one `warn` line, as the other
// host calls are.
#pragma once

#include <jni.h>

#include <mutex>
#include <string>
#include <unordered_map>

// The engine class as a JNI class path: the natives' exported names are checked against it.
#define DUSKFELL_ENGINE_CLASS "com/duskfell/makeover/DuskfellEngine"

class EngineClass {
public:
    // The class found while the library loaded (a thread started later may not see the app's
    // classes through FindClass); takes a global reference of its own.
    static void set(JNIEnv* env, jclass engineClass);
    static jclass get();

    // The static method, or null (warned once a name) when the class has none of that name and
    // signature. Any thread.
    static jmethodID method(JNIEnv* env, const char* name, const char* signature);

private:
    static std::mutex& mutex();
    static std::unordered_map<std::string, jmethodID>& found();
};
