// Recording of host calls for tests.
#include "host/recording_host.h"

#include "host/host_activity.h"

// A method handle that calls no Java: it holds a Call filled in by lookUp and appends a copy to
// the host's list each time it is called. It refers to the host, so it must not outlive it.
class RecordingHost::RecordedMethod : public Host::Method {
public:
    RecordedMethod(RecordingHost& host, Call call) : host_(host), call_(std::move(call)) {}

    void call() override { host_.record(call_); }
    void call(const std::string& argument) override {
        // The argument goes into a copy, so call_ stays without one and the handle can be called
        // again.
        Call made = call_;
        made.argument = Call::Argument::String;
        made.stringArgument = argument;
        host_.record(std::move(made));
    }
    void call(int argument) override {
        Call made = call_;
        made.argument = Call::Argument::Int;
        made.intArgument = argument;
        host_.record(std::move(made));
    }
    float callFloat() override {
        // record and scaleLevel each take the lock themselves; the mutex is not recursive, so
        // neither may be called with it held.
        host_.record(call_);
        return host_.scaleLevel();
    }
    // A question, not a command: answered without being recorded among the calls.
    bool callBool() override { return host_.answer(call_.method); }

private:
    RecordingHost& host_;
    Call call_;
};

std::unique_ptr<Host::Method> RecordingHost::lookUp(std::string_view classPath,
                                                    std::string_view name,
                                                    std::string_view signature) {
    // An unknown name or signature gives null, as a failed look-up on the JNI host does.
    if (!HostActivityHas(classPath, name, signature)) return nullptr;
    Call call;
    call.classPath = classPath;
    call.method = name;
    call.signature = signature;
    return std::make_unique<RecordedMethod>(*this, std::move(call));
}

std::vector<RecordingHost::Call> RecordingHost::calls() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so a test can walk it while other threads go on
    // recording.
    return calls_;
}

std::vector<std::string> RecordingHost::methodNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Call& call : calls_) names.push_back(call.method);
    return names;
}

void RecordingHost::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void RecordingHost::setScaleLevel(float scale) {
    std::lock_guard lock(mutex_);
    scaleLevel_ = scale;
}

void RecordingHost::record(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

bool RecordingHost::answer(const std::string& method) const {
    std::lock_guard lock(mutex_);
    // Every method other than the keep-aspect one gets the parental gate's answer, so a new
    // yes-or-no method needs a case here.
    return method == GameApplication::kKeepAspectMethod ? keepAspect_ : parentalGate_;
}

float RecordingHost::scaleLevel() const {
    std::lock_guard lock(mutex_);
    return scaleLevel_;
}
