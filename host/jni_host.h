// The phone's host: static calls into the host activity class through JNI, and (in
// jni_host.cpp) the exported natives the activity calls into the game. Loading the library
// stores the Java VM and makes this the current host.
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/Host.h"

class JniHost : public Host {
public:
    // `activityClass` is a global reference to the host activity class, taken while the
    // library was loaded (a thread the platform started later may not see the app's classes
    // through FindClass); it may be null, and the JniHost takes ownership of it.
    JniHost(JavaVM* vm, jclass activityClass);
    ~JniHost() override;

protected:
    std::unique_ptr<Method> lookUp(std::string_view classPath, std::string_view name,
                                   std::string_view signature) override;

private:
    // The calling thread's environment, attaching the thread when it is not yet attached.
    JNIEnv* env();

    JavaVM* vm_;
    jclass activityClass_;
};

// The VM that loaded the library, or null before JNI_OnLoad.
JavaVM* DuskfellJavaVM();
// What the library's JNI_OnLoad does for the host activity: stores the VM, binds the six
// natives to the activity class and makes the JNI host current. Returns the JNI version the
// library needs, or JNI_ERR.
jint LoadJniHost(JavaVM* vm);
// The calling thread's environment, attaching a thread of the library's own (it leaves the VM
// when it ends); null before the library was loaded.
JNIEnv* DuskfellJniEnv();
// True, with the exception described, cleared and a `warn` line naming `method`, when a call
// into Java threw.
bool JavaThrew(JNIEnv* env, std::string_view method);
// A Java string of any text: modified UTF-8 where it is safe, else through UTF-16 with U+FFFD
// for malformed bytes. Null (with an exception pending) only when the VM is out of memory.
jstring NewJavaString(JNIEnv* env, const std::string& text);
// A Java string's text as UTF-8 (modified: a character beyond the BMP as two surrogates); empty
// for null.
std::string StringFromJava(JNIEnv* env, jstring text);

// True when `symbol` is the JNI name of the native `method` of the class at `classPath`
// ("com/a/B", "run" -> "Java_com_a_B_run"), so the exported names can be checked against the
// one class-path constant at compile time.
constexpr bool IsJniSymbolFor(const char* classPath, const char* method, const char* symbol) {
    auto expect = [&symbol](char c) { return *symbol++ == c; };
    for (const char* p = "Java_"; *p; ++p) {
        if (!expect(*p)) return false;
    }
    auto mangle = [&expect](const char* text, bool isPath) {
        for (; *text; ++text) {
            if (isPath && *text == '/') {
                if (!expect('_')) return false;
            } else if (*text == '_') {
                if (!expect('_') || !expect('1')) return false;
            } else if (*text == ';') {
                if (!expect('_') || !expect('2')) return false;
            } else if (*text == '[') {
                if (!expect('_') || !expect('3')) return false;
            } else if (!expect(*text)) {
                return false;
            }
        }
        return true;
    };
    return mangle(classPath, true) && expect('_') && mangle(method, false) && *symbol == '\0';
}
