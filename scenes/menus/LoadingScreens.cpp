#include "scenes/menus/LoadingScreens.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/files.h"

#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "engine/action.h"
#include "engine/log.h"
#include "scenes/Levels.h"
#include "scenes/menus/LevelScreen.h"
#include "scenes/menus/Mainscreen.h"

namespace {

constexpr float kFullAbove = 98;
// While the level's files are on their way the bar stands for what has arrived, short of the
// last step: 96 is the last percentage before full that the steps of 3 reach.
constexpr float kAwaitingAtMost = 96;
constexpr float kSceneFade = 0.3f;
constexpr float kWipeSeconds = 1.0f;
constexpr const char* kCover = "Girl_Purse_Decoration_Bg_Duskfell.jpg";
constexpr const char* kBarFrame = "Level_Change_Loading_Bar_Back.png";
constexpr const char* kBarInside = "Level_Change_Loadnig_line_inside.png";

}  // namespace

bool PlayAreaLoading::init() {
    using namespace engine::act;
    if (!Layer::init()) return false;
    runAction(sequence(delay(kBannerDelay), callFunc([] {
                           AdmobHelper::Show_RectAngleBannerAd(AdmobHelper::BOTTOM_CENTER);
                       })));
    WindowFactors win = WindowFactors::current();
    winSize_ = win.size;
    // No key listener: keyboard input stays off on the loading screens.

    inner_ = engine::makeRef<engine::Layer>();
    if (!inner_) return false;
    inner_->setScale(1);
    addChild(inner_, 50000);

    // Covers the whole screen and takes every tap, so nothing underneath can be reached.
    auto* cover = engine::MenuItemImage::create(kCover, kCover, [](engine::Node*) {});
    if (!cover) return false;
    cover->setScale(win.sx, win.sy);
    coverMenu_ = engine::Menu::create({cover});
    if (!coverMenu_) return false;
    coverMenu_->setPosition(512 * win.sx, 384 * win.sy);
    inner_->addChild(coverMenu_, 0);

    title_ = engine::Sprite::create(TitlePicture(TitleLanguageNumber()));
    title_->setScale(win.sx, win.sy);
    title_->setPosition(742 * win.sx, 534 * win.sy);
    // Swings the title between -3 and 3 degrees, half a second each way, for as long as the layer
    // lives.
    title_->runAction(repeatForever(sequence(rotateTo(0.5f, -3), rotateTo(0.5f, 3))));
    inner_->addChild(title_, 0);

    barFrame_ = engine::Sprite::create(kBarFrame);
    barFrame_->setScale(win.sx, win.sy);
    // With the anchor on the left edge, the frame and the bar can share one position and line up
    // at their left ends, whatever their widths.
    barFrame_->setAnchorPoint({0, 0.5f});
    barFrame_->setPosition(492 * win.sx, 284 * win.sy);
    inner_->addChild(barFrame_, 0);

    loadingBar_ = engine::LoadingBar::create(kBarInside, 0);
    if (!loadingBar_) return false;
    loadingBar_->setDirection(engine::LoadingBar::Direction::Left);
    loadingBar_->setScale(win.sx, win.sy);
    loadingBar_->setAnchorPoint({0, 0.5f});
    loadingBar_->setPosition(492 * win.sx, 284 * win.sy);
    loadingBar_->setPercent(0);
    inner_->addChild(loadingBar_, 0);

    percentage_ = engine::Label::createWithTTF("0%", "Marker Felt.ttf", 30);
    if (!percentage_) return false;
    percentage_->setHorizontalAlignment(engine::TextHAlignment::Center);
    percentage_->setTextColor({255, 255, 255, 255});
    percentage_->setPosition(982 * win.sx, 284 * win.sy);
    inner_->addChild(percentage_, 100);

    // Scheduled only after the bar and the label exist, because the step uses both without
    // checking them.
    schedule(&PlayAreaLoading::LoaindBar_Percentage, kStepSeconds);

    ListenToTouches(this);
    return true;
}

// Must name the same pictures init loads. The title depends on the language at the moment of the
// call.
std::vector<std::string> PlayAreaLoading::Pictures() {
    return {kCover, TitlePicture(TitleLanguageNumber()), kBarFrame, kBarInside};
}

void PlayAreaLoading::LoaindBar_Percentage(float) {
    float p = loadingBar_->getPercent();
    if (p > kFullAbove) {
        unschedule(&PlayAreaLoading::LoaindBar_Percentage);
        // Two loading layers over one screen: the first one full leaves, the other stays put.
        if (sceneLeaving()) return;
        barFull();
        return;
    }
    // A step the files have not caught up with waits for them, so the steps stay those of a
    // pack that was all there.
    if (p + kStepPercent > barCeiling()) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ", double(p + kStepPercent));
    percentage_->setString(text);
    loadingBar_->setPercent(p + kStepPercent);
}

// A running transition alone is not enough: the root of this layer's tree must also be the running
// scene. A layer in any other scene gets false and may still finish.
bool PlayAreaLoading::sceneLeaving() {
    auto& director = engine::Director::instance();
    return director.isTransitioning() && rootNode() == director.getRunningScene();
}

bool PlayAreaLoading::onTouchBegan(engine::Touch*, engine::Event*) {
    return true;
}
void PlayAreaLoading::onTouchMoved(engine::Touch*, engine::Event*) {}
void PlayAreaLoading::onTouchEnded(engine::Touch*, engine::Event*) {}
void PlayAreaLoading::onKeyReleased(engine::KeyCode, engine::Event*) {}

bool PlayArea_Enter_Loading::init() {
    if (!PlayAreaLoading::init()) return false;
    // The level stored now is most likely the one read when the bar is full; another tap
    // puts up another loading layer, which asks for its own level's pictures.
    barCeiling();
    return true;
}

float PlayArea_Enter_Loading::barCeiling() {
    // The level is read at every step: the one stored last is the one the bar leads to.
    int level = LevelScreen_View_clicked;
    std::string part = LevelPackPart(level);
    if (level != awaited_) {
        awaited_ = level;
        arrived_ = false;
        engine::Files::hurry(part);
    }
    double share = engine::Files::arrived(part);
    if (share < 1) return float(kAwaitingAtMost * std::max(share, 0.0));
    if (!arrived_) {
        // Asked for ahead once they can be read.
        arrived_ = true;
        levelPictures_ = engine::TextureCache::instance().prefetch(LevelFirstPictures(level));
    }
    return 100;
}

void PlayArea_Enter_Loading::barFull() {
    AdmobHelper::Hide_RectAngleBannerAd();
    // Read now, not when the layer was built: the level stored last wins.
    int level = LevelScreen_View_clicked;
    // A null scene means the stored level has no activity. The level screen then takes its place,
    // so the player is not left on a full bar.
    engine::Scene* next = CreateLevelScene(level);
    if (!next) {
        engine::EventLog::warn("no activity for level " + std::to_string(level) +
                               "; back to the level screen");
        next = LevelScreen::createScene();
    }
    engine::Director::instance().replaceScene(next, engine::TransitionKind::Fade, kSceneFade);
}

bool PlayArea_Exit_Loading::init() {
    if (!PlayAreaLoading::init()) return false;
    // The layer holds the returned textures in a member, which keeps them alive until the level
    // screen that needs them is created in barFull.
    levelPictures_ = engine::TextureCache::instance().prefetch(LevelScreen::Pictures());
    return true;
}

void PlayArea_Exit_Loading::barFull() {
    AdmobHelper::Hide_RectAngleBannerAd();
    // The scene change below follows as soon as this call returns; nothing here waits for the
    // advertisement to be closed.
    AdmobHelper::showAdFullScreen();
    engine::Director::instance().replaceScene(
        LevelScreen::createScene(), engine::TransitionKind::RadialClockwise, kWipeSeconds);
}
