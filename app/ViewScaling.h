// The view-scaling chain every screen carries: once started (delay_5_second), it asks the
// host for a vertical scale every frame until the host answers something other than 1, then
// scales the screen's layer by it, anchored at its top centre. The game leaves the chain
// unstarted: the window is exact-fit, so scale_view stays 1 and nothing is scaled.
#pragma once

#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/node.h"

// Touch-began handlers of the screens that leave room below them lower a touch in the lower
// two thirds by 40 points while the view is scaled.
inline engine::Vec2 CompensateViewScale(engine::Vec2 p) {
    if (scale_view != 1.0f && p.y <= 512) p.y -= 40;
    return p;
}

template <class Screen>
class ViewScalingChain {
public:
    void delay_5_second(float) {
        self()->scheduleKeyed([this](float dt) { getscale_method(dt); }, "getscale_method", 0,
                              engine::kRepeatForever, 0);
    }
    void getscale_method(float) {
        if (scale_view == 1.0f) {
            AdmobHelper::getScale_View();
            return;
        }
        self()->unscheduleKeyed("getscale_method");
        self()->scheduleKeyed([this](float dt) { view_scale(dt); }, "view_scale", 0,
                              engine::kRepeatForever, 0);
    }
    void view_scale(float) {
        if (self()->getScaleY() != 1.0f) return;
        engine::Size win = engine::Director::instance().getWinSize();
        self()->runAction(engine::act::scaleTo(0, win.width / 1024, win.height / 768 * scale_view));
        self()->unscheduleKeyed("view_scale");
    }

private:
    Screen* self() { return static_cast<Screen*>(this); }
};

// Polls the host's back-key flag every frame with the screen's own keyBackClicked1.
template <class Screen>
void StartBackKeyPoller(Screen* screen, void (Screen::*poller)(float)) {
    screen->schedule(poller);
}
