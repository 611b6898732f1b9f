/*
 * Shows the row of level buttons and turns a released one into a stored level number and an entry
 * loading layer. init reads the window factors first, since the row and the menus are placed with
 * them. The chosen number is not handed to the loading layer: it travels in the shared
 * LevelScreen_View_clicked, which that layer reads again at each step and when its bar is full.
 * Home and the back key both replace the scene with a new main screen.
 */
#include "scenes/menus/LevelScreen.h"

#include <cstdio>
#include <optional>

#include "app/AdmobHelper.h"
#include "app/Effects.h"
#include "app/GameState.h"
#include "app/ParentalGate.h"
#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "scenes/Levels.h"
#include "scenes/menus/LoadingScreens.h"
#include "scenes/menus/Mainscreen.h"

namespace {

constexpr engine::Size kListSize{1024, 500};
constexpr engine::Vec2 kListCorner{0, 164};
// Passed to the list unscaled, unlike the size and corner above, which are multiplied by the
// window factors.
constexpr float kItemsMargin = 90;
constexpr const char* kTapSound = "tap_sound_Duskfell.mp3";
constexpr const char* kBackground = "LevelScreen_Bg_Duskfell.jpg";
constexpr const char* kButtonPattern = "LevelScreen_Button_%d_Duskfell.png";
constexpr const char* kHome = "Home_Button.png";
constexpr const char* kHomePressed = "Home_Button.png.png";
constexpr const char* kMoreGames = "MoreGame_2.png";

}  // namespace

std::optional<float> LevelScreenScrollRatio() {
    // Tested in level order; the first flag set decides.
    for (const LevelEntry& level : Levels())
        if (level.state->flag->load()) return level.scrollRatio;
    return std::nullopt;
}

bool LevelScreen::init() {
    if (!Layer::init()) return false;
    setAnchorPoint({0.5f, 1.0f});
    win_ = WindowFactors::current();

    // A looping tool sound may still run from the activity just left.
    Is_Effect_Sound_Playing = false;
    engine::AudioEngine::shared().stopEffect(Effect_sound);

    // Held in a member so that the textures asked for here live at least as long as this screen.
    loadingPictures_ = engine::TextureCache::instance().prefetch(PlayAreaLoading::Pictures());

    background_ = engine::Sprite::create(kBackground);
    background_->setScale(win_.sx, win_.sy);
    background_->setPosition(512 * win_.sx, 384 * win_.sy);
    addChild(background_, 0);
    AddParticles(this, "Zintha_bg_Duskfell.plist", {384 * win_.sx, 512 * win_.sy}, 10);

    Create_MainToolPanel(0);

    homeMenu_ = AddButtonMenu(
        this, kHome, [this](engine::Node* s) { Home_clicked(s); }, {100 * win_.sx, 700 * win_.sy},
        100, kHomePressed);

    ListenToTouches(this);
    ListenToKeys(this);
    StartBackKeyPoller(this, &LevelScreen::keyBackClicked1);

    moreGamesMenu_ = AddButtonMenu(
        this, kMoreGames, [this](engine::Node* s) { MoreGame_clicked(s); },
        {950.482422f * win_.sx, 700 * win_.sy}, 100);
    return true;
}

// Static, so the main screen and the exit loading screen can ask for these before a level screen
// exists. The home button's pressed picture is included too.
std::vector<std::string> LevelScreen::Pictures() {
    std::vector<std::string> names = PictureSequence(kButtonPattern, 1, kLevelCount);
    names.insert(names.begin(), kBackground);
    names.insert(names.end(), {kHome, kHomePressed, kMoreGames});
    return names;
}

void LevelScreen::Create_MainToolPanel(float) {
    levelList_ = engine::ui::ListView::create();
    levelList_->setDirection(engine::ui::ListView::Direction::Horizontal);
    levelList_->setContentSize({kListSize.width * win_.sx, kListSize.height * win_.sy});
    levelList_->setBounceEnabled(true);
    levelList_->setScrollBarEnabled(true);
    levelList_->setScrollBarColor(engine::Color3B::red());
    levelList_->setTouchEnabled(true);
    levelList_->setItemsMargin(kItemsMargin);
    levelList_->setPosition(kListCorner.x * win_.sx, kListCorner.y * win_.sy);
    addChild(levelList_, 12);

    // The number n picks the picture and comes back in Main_Button_clicked as the sender's tag.
    // Slot 0 of levelButtons_ stays null, so a level number indexes the array directly.
    for (int n = 1; n <= kLevelCount; ++n) {
        levelButtons_[n] =
            AddListButton(levelList_, PictureName(kButtonPattern, n), n,
                          [this](engine::Node* sender, engine::ui::TouchEventType t) {
                              Main_Button_clicked(sender, t);
                          });
    }

    // Index 1 is the second button, counting from 0. With no flag set, the row is not scrolled.
    if (std::optional<float> ratio = LevelScreenScrollRatio())
        levelList_->scrollToItem(1, {*ratio, 0}, {0.5f, 0.5f}, 1.0f);

    // Must come after the ratio is read: clearing first would leave no flag to find, and the row
    // would not scroll.
    for (const ActivityState& activity : kActivityStates) *activity.flag = false;
}

void LevelScreen::Main_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type) {
    using namespace engine::act;
    if (type != engine::ui::TouchEventType::Ended || !sender) return;
    engine::AudioEngine::shared().playEffect(kTapSound);
    LevelScreen_View_clicked = sender->getTag();
    sender->runAction(sequence(scaleTo(0.3f, 0.8f), scaleTo(0.3f, 1.0f)));
    // Runs on the screen after 0.5 s, just before the button's bounce of 0.3 + 0.3 = 0.6 s ends. A
    // second button released in that time overwrites the stored level and queues a second layer;
    // both then lead to the level stored last.
    runAction(sequence(delay(0.5f), callFunc([this] {
                           if (auto* loading = PlayArea_Enter_Loading::create())
                               addChild(loading, 100000);
                       })));
}

void LevelScreen::Home_clicked(engine::Node*) {
    engine::AudioEngine::shared().playEffect(kTapSound);
    engine::Director::instance().replaceScene(Mainscreen::createScene(),
                                              engine::TransitionKind::Fade, 0.3f);
}

void LevelScreen::MoreGame_clicked(engine::Node*) {
    engine::AudioEngine::shared().playEffect("click_Duskfell.mp3");
    // Reported before the gate, so a tap is recorded even if the link is not opened afterwards.
    AdmobHelper::SET_GAME_ANALITICS_METHOD("DuskfellMakeup_game2_link()");
    ParentalGate::Guard([] { AdmobHelper::game2_link(); });
}

// The list and the buttons take their touches themselves.
bool LevelScreen::onTouchBegan(engine::Touch*, engine::Event*) {
    return true;
}

void LevelScreen::onTouchMoved(engine::Touch*, engine::Event*) {}
void LevelScreen::onTouchEnded(engine::Touch*, engine::Event*) {}
void LevelScreen::onKeyReleased(engine::KeyCode, engine::Event*) {}

void LevelScreen::keyBackClicked1(float) {
    if (!Is_keyBackClicked) return;
    Is_keyBackClicked = false;
    engine::Director::instance().replaceScene(Mainscreen::createScene(),
                                              engine::TransitionKind::Fade, 0.3f);
}
