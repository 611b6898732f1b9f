// The host the game's bridge talks to: on the phone the host activity reached through the
// platform's native interface, on the desktop a simulation, in tests a recorder. Header-only
// and free of JNI, so the game library includes it without linking any backend. The one
// current host is chosen by the front-end (or the phone library's load hook) at start-up.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

class Host {
public:
    // A static method found on a host class. Holds whatever the look-up had to create (the
    // class reference on the phone) and releases it when destroyed, right after the call.
    class Method {
    public:
        virtual ~Method() = default;
        virtual void call() = 0;
        virtual void call(const std::string& argument) = 0;
        virtual void call(int argument) = 0;
        virtual float callFloat() = 0;
        // For "()Z" methods; false where a host has none that answers.
        virtual bool callBool() { return false; }
    };

    virtual ~Host() = default;

    // The static method `name` with the platform signature `signature` ("()V", "(I)V",
    // "(Ljava/lang/String;)V", "()F") of the class at `classPath`, or null when the host has
    // none. Called on the game's thread.
    std::unique_ptr<Method> findStaticMethod(std::string_view classPath, std::string_view name,
                                             std::string_view signature) {
        if (lacks(name)) return nullptr;
        return lookUp(classPath, name, signature);
    }

    // From now on the look-up of `name` fails, as on a host built without it.
    void lackMethod(std::string name) { lacked_.insert(std::move(name)); }
    bool lacks(std::string_view name) const { return lacked_.find(name) != lacked_.end(); }

    // Called by the driver once a frame with the game time in seconds, on the game's thread.
    virtual void frame(double gameTime) { static_cast<void>(gameTime); }

    // The process-wide host; null until a front-end sets one. Set it before the game starts
    // and not while a frame runs: the game's thread reads it without a lock.
    static Host* current() { return slot().get(); }
    static void setCurrent(std::unique_ptr<Host> host) { slot() = std::move(host); }

protected:
    virtual std::unique_ptr<Method> lookUp(std::string_view classPath, std::string_view name,
                                           std::string_view signature) = 0;

private:
    static std::unique_ptr<Host>& slot() {
        static std::unique_ptr<Host> host;
        return host;
    }

    std::set<std::string, std::less<>> lacked_;
};
