/*
 * Builds a popup layer for picking the language and acts on the tap that ends it. Every button
 * reports to one callback, which tells them apart by tag alone, so tags must stay distinct. Setup
 * hides the ad, and both ways out show it again: closing moves the layer out of view, while
 * choosing a language stores it and replaces the scene with a new main screen.
 */
#include "scenes/menus/LanguageSelection.h"

#include <cstdio>

#include "app/AdmobHelper.h"
#include "app/Effects.h"
#include "app/GameState.h"
#include "app/PersistedKeys.h"
#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "scenes/menus/Mainscreen.h"

namespace {

// Where language number k sits (design points): three to a row, the last row with two.
constexpr engine::Vec2 kLanguageGrid[] = {
    {310, 620}, {510, 620}, {710, 620},  // Polish, Chinese, English
    {310, 450}, {510, 450}, {710, 450},  // French, German, Dutch
    {310, 280}, {510, 280}, {710, 280},  // Russian, Portuguese, Hungarian
    {310, 120}, {510, 120},              // Japanese, Spanish
};
// The button loop reads this grid at k - 1 for every language, so a missing entry would be read
// past its end.
static_assert(std::size(kLanguageGrid) == LanguageSelection::kLanguageCount);

constexpr engine::Vec2 kCloseStart{-815, 725};
constexpr engine::Vec2 kCloseRest{815, 725};
// Far outside the window: where a closed popup goes, out of sight and reach.
constexpr engine::Vec2 kClosedPosition{564654592, 56456456};
constexpr float kPanelSlide = 500;

}  // namespace

bool LanguageSelection::init() {
    using namespace engine::act;
    if (!Layer::init()) return false;
    WindowFactors win = WindowFactors::current();
    winSize_ = win.size;
    setAnchorPoint({0.5f, 1.0f});
    AdmobHelper::hideAd();
    scaleX_ = win.sx, scaleY_ = win.sy;
    auto callback = [this](engine::Node* sender) { Button_TouchMethod(sender); };

    backdrop_ = CreateBackdrop(callback);
    if (!backdrop_) return false;
    backdrop_->setScale(scaleX_, scaleY_);
    backdrop_->setTag(kBackdropTag);
    backdropMenu_ = engine::Menu::create({backdrop_});
    if (!backdropMenu_) return false;
    backdropMenu_->setPosition(winSize_.width / 2, winSize_.height / 2);
    addChild(backdropMenu_, 0);

    // The panel slides in from the left onto the backdrop's centre.
    engine::Size backdrop = backdrop_->getContentSize();
    auto* panel = engine::Sprite::create("popup_Duskfell.png");
    // Child positions are in the backdrop's own unscaled space, so the window factors are left out
    // here; the backdrop's scale already applies them.
    panel->setPosition(backdrop.width / 2 - kPanelSlide, backdrop.height / 2);
    panel->runAction(moveTo(1, {backdrop.width / 2, backdrop.height / 2}));
    backdrop_->addChild(panel);

    closeButton_ = engine::MenuItemImage::create("PopUp_Close_Duskfell.png",
                                                 "PopUp_Close_Duskfell.png", callback);
    if (!closeButton_) return false;
    closeButton_->setScale(win.mean());
    closeButton_->setTag(kCloseTag);
    closeMenu_ = engine::Menu::create({closeButton_});
    if (!closeMenu_) return false;
    closeMenu_->setPosition(kCloseStart.x * scaleX_, kCloseStart.y * scaleY_);
    closeMenu_->setVisible(false);
    // The button travels unseen and appears after two seconds, one for the move and one for the
    // delay, so a second after the panel has arrived.
    closeMenu_->runAction(
        sequence(moveTo(1, {kCloseRest.x * scaleX_, kCloseRest.y * scaleY_}), delay(1), show()));
    addChild(closeMenu_, 0);

    for (int k = 1; k <= kLanguageCount; ++k) {
        std::string picture = PictureName("Language_%d_Duskfell.png", k);
        auto* item = engine::MenuItemImage::create(picture, picture, callback);
        if (!item) return false;
        item->setScale(win.mean() * 0.6f);
        // Tags count from 0 while pictures count from 1: Language_1 carries tag 0 and Language_11
        // tag 10.
        item->setTag(k - 1);
        item->setVisible(false);
        item->runAction(sequence(delay(1), show()));
        // The pulse never ends, so it runs as an action of its own beside the delayed show.
        item->runAction(repeatForever(sequence(scaleTo(1, 0.6f), scaleTo(1, 0.5f))));
        auto* holder = engine::Menu::create({item});
        if (!holder) return false;
        holder->setPosition(kLanguageGrid[k - 1].x * scaleX_, kLanguageGrid[k - 1].y * scaleY_);
        addChild(holder, 0);
        languageButtons_[k - 1] = item;
        languageMenus_[k - 1] = holder;
    }
    return true;
}

void LanguageSelection::Button_TouchMethod(engine::Node* sender) {
    if (!sender) return;
    int tag = sender->getTag();
    if (tag == kCloseTag) {
        AdmobHelper::showAd();
        engine::AudioEngine::shared().playEffect("click_Duskfell.mp3");
        // The layer is only moved, not removed: its nodes and their repeating actions live on.
        setPosition(kClosedPosition);
        return;
    }
    if (tag >= 0 && tag < kLanguageCount) chooseLanguage(tag);
}

void LanguageSelection::chooseLanguage(int tag) {
    LanguageID = tag;
    // The stored number is one above LanguageID, so tag 0 is saved as 1; whoever reads the key
    // must subtract one.
    WriteKey(PersistedKeys::set_language, LanguageID + 1);
    AdmobHelper::showAd();
    engine::Director::instance().replaceScene(Mainscreen::createScene(),
                                              engine::TransitionKind::None, 0);
}
