// The two fold-out settings columns: Baby_setting_panel on the main screen and
// Setting_Playarea in every activity. Five buttons lie stacked under the settings button;
// a tap on it unfolds the other four in a line (and folds them back). They switch the sound,
// share the game, open more games, and rate the game (main screen) or leave the activity
// for the level screen. The panels own the sound switch: is_music_on and the volumes.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/action.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"

// What both panels share: the stack of five one-item menus, the fold state, the one-second
// lock after every tap and the sound switch.
class SettingsPanelBase : public engine::Layer {
public:
    static constexpr int kButtonCount = 5;
    static constexpr float kLockSeconds = 1.0f;
    static constexpr float kStepPoints = 120;

    bool isOpen() const { return open_; }
    // Passes a tap of the settings button to the panel's tap handler.
    void tapMainButton();
    virtual void panel_clicked(engine::Node* sender) = 0;
    // Makes all five buttons take taps again.
    void panel_enable(float);

    engine::MenuItemImage* button(int tag) const;
    engine::Menu* menu(int tag) const;
    // The direction the buttons unfold in now: 1 down, 2 up, 3 right, 4 left, else none.
    virtual int openDirection() const = 0;
    // How far unfolding moves button `tag` for `direction`; folding moves it back by as much.
    static engine::Vec2 UnfoldOffset(int direction, int tag, float sx, float sy);

protected:
    struct Look {
        const char* button2;
        engine::Vec2 stack;  // design point of the stacked menus, in the panel
    };
    bool build(const Look& look);
    // The steps every tap starts with: lock all buttons for a second, the tap sound.
    void beginTap();
    // Folds or unfolds, depending on the open flag; returns the new state.
    bool toggleFold();
    // Pulse button `tag` through the scales (each a fraction of s) in the durations given.
    void pulse(int tag, std::initializer_list<std::pair<float, float>> steps);
    void switchSound();
    void showSoundState();

    float sx_ = 1, sy_ = 1, s_ = 1;
    int buttonCount_ = kButtonCount;

private:
    std::array<engine::MenuItemImage*, kButtonCount + 1> buttons_{};
    std::array<engine::Menu*, kButtonCount + 1> menus_{};
    engine::Sprite* backing_ = nullptr;  // the tray behind the unfolded buttons
    engine::Vec2 stack_{};
    bool open_ = false;
};

class Baby_setting_panel : public SettingsPanelBase {
public:
    static Baby_setting_panel* create() { return engine::makeRef<Baby_setting_panel>(); }
    std::string className() const override { return "Baby_setting_panel"; }
    bool init() override;
    void panel_clicked(engine::Node* sender) override;
    int openDirection() const override { return openDirection_; }

private:
    int openDirection_ = 2;
};

class Setting_Playarea : public SettingsPanelBase {
public:
    static Setting_Playarea* create() { return engine::makeRef<Setting_Playarea>(); }
    std::string className() const override { return "Setting_Playarea"; }
    bool init() override;
    void panel_clicked(engine::Node* sender) override;
    // Puts the exit loading screen over the activity half a second later.
    void goto_levelScreen(float);
    // Read at every tap, so the running activity's value applies.
    int openDirection() const override;

private:
    // The exit loading screen's pictures, decoded ahead of the home tap.
    std::vector<std::shared_ptr<engine::Texture>> loadingPictures_;
};
