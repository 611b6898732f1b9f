// The load hook of a library that is the JNI host alone (the bridge's JVM test); the phone's
// own library has one of its own in phone/, which also binds the engine's natives.
#include "host/jni_host.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    return LoadJniHost(vm);
}
