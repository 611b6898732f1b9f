// The level screen: a horizontally scrolling row of the eighteen level buttons. A released
// button records its level and puts the entry loading screen over the screen; the row
// opens scrolled to the activity last played. Home goes back to the main screen.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GameState.h"
#include "app/Screen.h"
#include "app/ViewScaling.h"
#include "engine/event.h"
#include "engine/list_view.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui_button.h"

class LevelScreen : public engine::Layer, public ViewScalingChain<LevelScreen> {
    DUSKFELL_SCREEN(LevelScreen)
public:
    static constexpr int kLevelCount = ::kLevelCount;

    bool init() override;
    // The pictures the screen shows, for the screens that lead to it to ask for ahead.
    static std::vector<std::string> Pictures();

    // Builds the level row, scrolls it to the last activity and clears the activity flags.
    void Create_MainToolPanel(float);
    // Acts on the touch-ended event only: a press dragged off or scrolled away chooses nothing.
    void Main_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type);
    void Home_clicked(engine::Node* sender);
    void MoreGame_clicked(engine::Node* sender);
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onKeyReleased(engine::KeyCode key, engine::Event* event);
    // While the host reports a back-key press, go back to the main screen.
    void keyBackClicked1(float);

    engine::ui::ListView* levelList() const { return levelList_; }
    engine::ui::Button* levelButton(int level) const {
        return level >= 1 && level <= kLevelCount ? levelButtons_[level] : nullptr;
    }

private:
    WindowFactors win_;
    engine::Sprite* background_ = nullptr;
    engine::ui::ListView* levelList_ = nullptr;
    std::array<engine::ui::Button*, kLevelCount + 1> levelButtons_{};
    engine::Menu* homeMenu_ = nullptr;
    engine::Menu* moreGamesMenu_ = nullptr;
    // The entry loading screen's pictures, decoded ahead of a level tap.
    std::vector<std::shared_ptr<engine::Texture>> loadingPictures_;
};

// Where the row scrolls to after an activity: the ratio of the view's width at which the
// second button's centre is aimed, for the first activity flag found set; none when no flag
// is set.
std::optional<float> LevelScreenScrollRatio();
