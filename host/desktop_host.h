// The host for window and headless runs. It has every method of the host activity; the bridge
// already logs each call, so this host only adds what a player would see happen: a rewarded
// video pays out a while after it was asked for, and in a window each call that a phone
// answers with a screen of its own shows the desktop's version of that screen.
#pragma once

#include <optional>

#include "app/Host.h"

class DesktopScreens;

class DesktopHost : public Host {
public:
    // Game time between asking for a rewarded video and its reward, unless set otherwise.
    static constexpr double kRewardDelaySeconds = 1.0;

    // The window's screens (not owned; null in headless runs, where the calls are only
    // logged). They see every call and the video from its request to its reward.
    void setScreens(DesktopScreens* screens) { screens_ = screens; }
    void setRewardDelay(double seconds) { rewardDelay_ = seconds; }
    // What getScaleLevel answers; 1 until set.
    void setScaleLevel(float scale) { scaleLevel_ = scale; }
    // Whether this host asks for the parents' gate (the --parental-gate flag).
    void setParentalGate(bool on) { parentalGate_ = on; }
    // Whether this host asks for the game to keep its shape in a frame of another shape (on
    // unless --stretch).
    void setKeepAspect(bool on) { keepAspect_ = on; }
    bool rewardPending() const { return rewardDue_.has_value(); }

    // Call at the start of each frame. Grants a pending reward once its game time has come:
    // the reward native runs on a second thread, as the phone's host may do, and is joined
    // before the frame goes on, so headless runs stay repeatable.
    void frame(double gameTime) override;

protected:
    // Runs the reward native: on a second thread, joined before the frame goes on.
    virtual void grantReward();

    std::unique_ptr<Method> lookUp(std::string_view classPath, std::string_view name,
                                   std::string_view signature) override;

private:
    class DesktopMethod;
    void invoke(std::string_view name);

    DesktopScreens* screens_ = nullptr;
    double rewardDelay_ = kRewardDelaySeconds;
    float scaleLevel_ = 1.0f;
    bool parentalGate_ = false;
    bool keepAspect_ = false;
    double gameTime_ = 0.0;
    // A second request while a video is "playing" is the same video: one reward.
    std::optional<double> rewardDue_;
};
