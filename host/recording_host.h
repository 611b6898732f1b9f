// The host for tests: has every method of the host activity and records each call made
// through it, in order, with its argument.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/Host.h"

class RecordingHost : public Host {
public:
    struct Call {
        enum class Argument { None, String, Int };
        std::string classPath;
        std::string method;
        std::string signature;
        Argument argument = Argument::None;
        std::string stringArgument;
        int intArgument = 0;
    };

    std::vector<Call> calls() const;
    // Names of the methods called, in order.
    std::vector<std::string> methodNames() const;
    void clearCalls();
    // What getScaleLevel answers; 1 until set.
    void setScaleLevel(float scale);
    // What isParentalGateRequired answers; false until set.
    void setParentalGate(bool on) {
        std::lock_guard lock(mutex_);
        parentalGate_ = on;
    }
    // What isKeepAspectRequired answers; false until set.
    void setKeepAspect(bool on) {
        std::lock_guard lock(mutex_);
        keepAspect_ = on;
    }

protected:
    std::unique_ptr<Method> lookUp(std::string_view classPath, std::string_view name,
                                   std::string_view signature) override;

private:
    class RecordedMethod;
    void record(Call call);
    float scaleLevel() const;
    bool answer(const std::string& method) const;

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    float scaleLevel_ = 1.0f;
    bool parentalGate_ = false;
    bool keepAspect_ = false;
};
