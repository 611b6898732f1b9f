// The desktop's simulation of the host activity.
#include "host/desktop_host.h"

#include <string>
#include <thread>

#include "app/natives.h"
#include "host/desktop_screens.h"
#include "host/host_activity.h"

namespace {
// Frame times are sums of 1/60 s steps; allow their rounding when the due time is reached.
constexpr double kTimeSlack = 1e-6;
}  // namespace

class DesktopHost::DesktopMethod : public Host::Method {
public:
    DesktopMethod(DesktopHost& host, std::string name) : host_(host), name_(std::move(name)) {}

    void call() override { host_.invoke(name_); }
    void call(const std::string&) override { host_.invoke(name_); }
    void call(int) override { host_.invoke(name_); }
    float callFloat() override {
        host_.invoke(name_);
        return host_.scaleLevel_;
    }
    bool callBool() override {
        return name_ == GameApplication::kKeepAspectMethod ? host_.keepAspect_
                                                           : host_.parentalGate_;
    }

private:
    DesktopHost& host_;
    std::string name_;
};

std::unique_ptr<Host::Method> DesktopHost::lookUp(std::string_view classPath, std::string_view name,
                                                  std::string_view signature) {
    if (!HostActivityHas(classPath, name, signature)) return nullptr;
    // Without --parental-gate this host is one built without the gate's method; with
    // --stretch, one built without the question of the shape.
    if (name == "isParentalGateRequired" && !parentalGate_) return nullptr;
    if (name == GameApplication::kKeepAspectMethod && !keepAspect_) return nullptr;
    return std::make_unique<DesktopMethod>(*this, std::string(name));
}

void DesktopHost::invoke(std::string_view name) {
    if (name == "callRewardedVideo") {
        if (rewardDue_) return;
        // Counted from the last frame's time: asked for at 10.0 with a delay of 1, the reward is
        // due at 11.0, and a second request at 10.5 leaves that unchanged.
        rewardDue_ = gameTime_ + rewardDelay_;
        if (screens_) screens_->videoStarted(rewardDelay_);
    } else if (screens_) {
        screens_->hostCalled(name);
    }
}

void DesktopHost::frame(double gameTime) {
    gameTime_ = gameTime;
    if (screens_) screens_->update(gameTime);
    if (!rewardDue_ || gameTime + kTimeSlack < *rewardDue_) return;
    // Cleared before paying, so the next frame does not pay the same video again.
    rewardDue_.reset();
    grantReward();
    if (screens_) screens_->videoEnded();
}

void DesktopHost::grantReward() {
    // Joining at once means the game's thread waits while the native runs, so the two do not work
    // on the game's state together.
    std::thread hostThread([] { callCppMethod(); });
    hostThread.join();
}
