// The two loading screens that frame every activity. Each is a layer put over the current
// scene: the title, a bar that fills by 3 every 0.2 s and a rectangular banner. When the
// bar is full, the entry screen starts the activity of the stored level; the exit screen
// asks for a full-screen advertisement and goes back to a new level screen. Where the pack
// streams in (the browser), the entry screen's bar goes no further than the level's files
// have arrived, and fills on as usual once they all have.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Screen.h"
#include "engine/event.h"
#include "engine/label.h"
#include "engine/loading_bar.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/texture.h"

class PlayAreaLoading : public engine::Layer {
public:
    static constexpr float kStepSeconds = 0.2f;
    static constexpr float kStepPercent = 3;
    static constexpr float kBannerDelay = 0.5f;

    bool init() override;
    // The pictures a loading screen shows, for the screens that put one up to ask for ahead.
    static std::vector<std::string> Pictures();
    // One loading step: the bar and the label grow by 3 until the bar passes 98.
    void LoaindBar_Percentage(float);
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onKeyReleased(engine::KeyCode key, engine::Event* event);
    void keyBackClicked1(float) {}

    engine::LoadingBar* loadingBar() const { return loadingBar_; }
    engine::Label* percentageLabel() const { return percentage_; }

protected:
    // What happens once the bar is full.
    virtual void barFull() = 0;
    // How far the bar may fill for now: 100 when nothing is awaited.
    virtual float barCeiling() { return 100; }

private:
    // True while the scene under this layer is already on its way out.
    bool sceneLeaving();

    engine::Size winSize_;
    engine::Layer* inner_ = nullptr;
    engine::Menu* coverMenu_ = nullptr;
    engine::Sprite* title_ = nullptr;
    engine::Sprite* barFrame_ = nullptr;
    engine::LoadingBar* loadingBar_ = nullptr;
    engine::Label* percentage_ = nullptr;
};

class PlayArea_Enter_Loading : public PlayAreaLoading {
public:
    static PlayArea_Enter_Loading* create() { return engine::makeRef<PlayArea_Enter_Loading>(); }
    std::string className() const override { return "PlayArea_Enter_Loading"; }
    bool init() override;

protected:
    void barFull() override;
    float barCeiling() override;

private:
    // The chosen level's first pictures, decoded while the bar fills.
    std::vector<std::shared_ptr<engine::Texture>> levelPictures_;
    // The level whose files were last asked for first, and whether they have all arrived.
    int awaited_ = 0;
    bool arrived_ = false;
};

class PlayArea_Exit_Loading : public PlayAreaLoading {
public:
    static PlayArea_Exit_Loading* create() { return engine::makeRef<PlayArea_Exit_Loading>(); }
    std::string className() const override { return "PlayArea_Exit_Loading"; }
    bool init() override;

protected:
    void barFull() override;

private:
    // The level screen's pictures, decoded while the bar fills.
    std::vector<std::shared_ptr<engine::Texture>> levelPictures_;
};
