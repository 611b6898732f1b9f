/*
 * Builds a stack of five buttons that unfolds into a line and folds back, and handles their taps
 * for the two panels. build gives each button its own menu, so that each can move by itself, and
 * sets the engine's volumes from the shared is_music_on. A tap reaches the panel's own
 * panel_clicked, which calls beginTap to lock the buttons and play the tap sound, then acts by the
 * sender's tag. Rating, sharing and more games are handed to the parental gate as callbacks.
 */
#include "scenes/menus/SettingsPanels.h"

#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "app/ParentalGate.h"
#include "app/Screen.h"
#include "engine/audio.h"
#include "scenes/menus/LoadingScreens.h"

namespace {

constexpr const char* kTapSound = "tap_sound_Duskfell.mp3";
constexpr const char* kSoundOn = "Sound-On_Duskfell.png";
constexpr const char* kSoundOff = "Sound-Off_Duskfell.png";
constexpr float kMusicVolume = 0.3f;
constexpr float kEffectsVolume = 1.0f;

// Pictures of buttons 1 and 3..5; button 2 differs by panel.
constexpr const char* kSettingsButton = "Setting-Button_Duskfell.png";
constexpr const char* kShareButton = "Share-Button_Duskfell.png";
constexpr const char* kMoreButton = "More_Duskfell.png";

// Created in this order so that the settings button lies on top of the stack.
constexpr int kCreationOrder[] = {2, 3, 4, 5, 1};
// Behind the unfolded line a soft tray gathers the five, so they read as one column (or
// row) rather than buttons scattered over the scene; it fades in as they unfold and out as
// they fold. Drawn upright, turned for a row.
constexpr const char* kBacking = "Setting_Panel_Backing_Duskfell.png";
constexpr int kBackingZ = 50;  // under the buttons' menus (100)
constexpr float kBackingFadeSeconds = 0.4f;
// Only the count is checked here. The list must also hold each tag from 1 to 5 once, because
// beginTap and toggleFold use those slots without a null test.
static_assert(std::size(kCreationOrder) == SettingsPanelBase::kButtonCount);

}  // namespace

// Direction 1 is down, 2 up, 3 right and 4 left; another value gives no offset, so the stack stays
// together. Tag 1 keeps its place and each next tag lies one step further: tag 4 in direction 3
// with sx = 0.5 moves 3 x 0.5 = 1.5 steps to the right.
engine::Vec2 SettingsPanelBase::UnfoldOffset(int direction, int tag, float sx, float sy) {
    float d = kStepPoints * float(tag - 1);
    switch (direction) {
        case 1:
            return {0, -d * sy};
        case 2:
            return {0, d * sy};
        case 3:
            return {d * sx, 0};
        case 4:
            return {-d * sx, 0};
        default:
            return {0, 0};
    }
}

engine::MenuItemImage* SettingsPanelBase::button(int tag) const {
    return tag >= 1 && tag <= kButtonCount ? buttons_[tag] : nullptr;
}

engine::Menu* SettingsPanelBase::menu(int tag) const {
    return tag >= 1 && tag <= kButtonCount ? menus_[tag] : nullptr;
}

bool SettingsPanelBase::build(const Look& look) {
    if (!Layer::init()) return false;
    WindowFactors win = WindowFactors::current();
    // Positions use the two factors separately, but the buttons are scaled by the mean alone, so a
    // window of other proportions does not stretch them.
    sx_ = win.sx, sy_ = win.sy, s_ = win.mean();
    buttonCount_ = kButtonCount;

    for (int tag : kCreationOrder) {
        const char* picture = tag == 1   ? kSettingsButton
                              : tag == 2 ? look.button2
                              : tag == 3 ? (is_music_on ? kSoundOn : kSoundOff)
                              : tag == 4 ? kShareButton
                                         : kMoreButton;
        auto* item = engine::MenuItemImage::create(
            picture, picture, [this](engine::Node* sender) { panel_clicked(sender); });
        if (!item) return false;
        item->setScale(tag == 1 ? 1.2f * s_ : s_);
        item->setTag(tag);
        auto* holder = engine::Menu::create({item});
        if (!holder) return false;
        holder->setPosition(look.stack.x * sx_, look.stack.y * sy_);
        addChild(holder, 100);
        buttons_[tag] = item;
        menus_[tag] = holder;
    }

    backing_ = engine::Sprite::create(kBacking);
    if (!backing_) return false;
    backing_->setScale(sx_, sy_);
    backing_->setPosition(look.stack.x * sx_, look.stack.y * sy_);
    backing_->setOpacity(0);
    backing_->setVisible(false);
    addChild(backing_, kBackingZ);
    stack_ = {look.stack.x * sx_, look.stack.y * sy_};

    // A panel built while sound is off mutes the engine again; with sound on it brings the
    // music back.
    auto& audio = engine::AudioEngine::shared();
    if (!is_music_on) {
        audio.setEffectsVolume(0);
        audio.setBackgroundMusicVolume(0);
    } else {
        audio.setBackgroundMusicVolume(kMusicVolume);
        audio.setEffectsVolume(kEffectsVolume);
        audio.resumeBackgroundMusic();
    }
    showSoundState();

    // The panel takes touches only through its menus; its own listener lets everything by.
    auto touch = engine::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(false);
    touch->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    addEventListener(touch);
    open_ = false;
    return true;
}

void SettingsPanelBase::tapMainButton() {
    // Takes the same path as a real tap, so the sound and the lock come with it. The lock disables
    // the menus only and does not hold back a call made here.
    if (buttons_[1]) panel_clicked(buttons_[1]);
}

void SettingsPanelBase::beginTap() {
    // With the menus disabled, further taps stay out until panel_enable runs kLockSeconds later.
    for (int tag = 1; tag <= buttonCount_; ++tag) menus_[tag]->setEnabled(false);
    scheduleOnce(&SettingsPanelBase::panel_enable, kLockSeconds);
    engine::AudioEngine::shared().playEffect(kTapSound);
}

void SettingsPanelBase::panel_enable(float) {
    for (int tag = 1; tag <= buttonCount_; ++tag) menus_[tag]->setEnabled(true);
}

bool SettingsPanelBase::toggleFold() {
    using namespace engine::act;
    open_ = !open_;
    // Read again at each toggle. The moves are relative, so folding must use the direction that
    // unfolding used; a change in between would leave the buttons away from the stack.
    int direction = openDirection();
    for (int tag = 1; tag <= buttonCount_; ++tag) {
        engine::Vec2 by = UnfoldOffset(direction, tag, sx_, sy_);
        if (!open_) by = by * -1;
        // Farther buttons take longer: 0.5 s for tag 1, and 0.5 + 0.2 x 4 = 1.3 s for tag 5.
        float seconds = 0.5f + 0.2f * float(tag - 1);
        menus_[tag]->runAction(easeBackOut(sequence(delay(0), moveBy(seconds, by))));
    }
    // The tray lies between the settings button and the last one's place.
    engine::Vec2 line = UnfoldOffset(direction, buttonCount_, sx_, sy_);
    // Ends a fade still running, so that the hide of an earlier fold cannot blank a tray that is
    // fading in again.
    backing_->stopAllActions();
    if (open_ && (line.x != 0 || line.y != 0)) {
        // The tray's centre is halfway along the line: tag 5 lies four steps out, so the tray sits
        // two steps from the stack.
        backing_->setPosition(stack_ + line * 0.5f);
        backing_->setRotation(line.x != 0 ? 90 : 0);
        backing_->setVisible(true);
        backing_->runAction(fadeTo(kBackingFadeSeconds, 255));
    } else {
        backing_->runAction(sequence(fadeTo(kBackingFadeSeconds, 0), hide()));
    }
    return open_;
}

void SettingsPanelBase::pulse(int tag, std::initializer_list<std::pair<float, float>> steps) {
    std::vector<engine::act::Ptr> parts;
    // The scales are relative to s_: 0.5 with s_ = 0.8 becomes 0.4. A last step of 1.0 brings
    // buttons 2 to 5 back to the size build gave them; button 1 was built at 1.2 and would end up
    // smaller.
    for (const auto& [seconds, scale] : steps)
        parts.push_back(engine::act::scaleTo(seconds, scale * s_));
    buttons_[tag]->runAction(std::make_unique<engine::Sequence>(std::move(parts)));
}

void SettingsPanelBase::showSoundState() {
    const char* picture = is_music_on ? kSoundOn : kSoundOff;
    buttons_[3]->setNormalImage(picture);
    // The selected picture changes too, or a pressed button would show the old state.
    buttons_[3]->setSelectedImage(picture);
}

void SettingsPanelBase::switchSound() {
    auto& audio = engine::AudioEngine::shared();
    if (is_music_on) {
        is_music_on = false;
        showSoundState();
        audio.setEffectsVolume(0);
        audio.setBackgroundMusicVolume(0);
    } else {
        is_music_on = true;
        showSoundState();
        audio.setEffectsVolume(kEffectsVolume);
        audio.setBackgroundMusicVolume(kMusicVolume);
        // beginTap played the tap sound while the effects volume was still 0, so it is played
        // again now that it can be heard.
        audio.playEffect(kTapSound);
    }
}

bool Baby_setting_panel::init() {
    openDirection_ = 2;
    return build({"Rate-Us_Duskfell.png", {700, 150}});
}

void Baby_setting_panel::panel_clicked(engine::Node* sender) {
    if (!sender) return;
    beginTap();
    switch (sender->getTag()) {
        case 1:
            toggleFold();
            break;
        case 2:
            pulse(2, {{0.3f, 0.5f}, {0.3f, 1.2f}, {0.2f, 1.0f}});
            ParentalGate::Guard([] { AdmobHelper::showRatingBarDialog(); });
            break;
        case 3:
            pulse(3, {{0.3f, 0.5f}, {0.3f, 1.2f}, {0.2f, 1.0f}});
            switchSound();
            break;
        case 4:
            engine::AudioEngine::shared().playEffect(kTapSound);
            pulse(4, {{0.2f, 0.5f}, {0.2f, 1.0f}});
            ParentalGate::Guard([] { AdmobHelper::shareApp(); });
            break;
        case 5:
            pulse(5, {{0.3f, 0.5f}, {0.3f, 1.2f}, {0.2f, 1.0f}});
            ParentalGate::Guard([] { AdmobHelper::moreGames(); });
            break;
        default:
            break;
    }
}

bool Setting_Playarea::init() {
    loadingPictures_ = engine::TextureCache::instance().prefetch(PlayAreaLoading::Pictures());
    return build({"Menu-Button_Duskfell.png", {60, 960}});
}

// Replaces the fixed direction with the shared setting, so the line's direction can be chosen
// outside the panel.
int Setting_Playarea::openDirection() const {
    return setting_panel_open_mode;
}

void Setting_Playarea::panel_clicked(engine::Node* sender) {
    if (!sender) return;
    beginTap();
    switch (sender->getTag()) {
        case 1: {
            using namespace engine::act;
            bool opened = toggleFold();
            // The turn is relative: 180 degrees on unfolding and -180 on folding bring the button
            // upright again.
            button(1)->runAction(sequence(delay(0), rotateBy(0.5f, opened ? 180.0f : -180.0f)));
            break;
        }
        case 2:
            pulse(2, {{0.2f, 0.9f}, {0.2f, 1.0f}});
            // The pulse lasts 0.2 + 0.2 = 0.4 s and is over before this fires. goto_levelScreen
            // then waits another 0.5 s, so the loading layer appears about 1 s after the tap.
            scheduleOnce(&Setting_Playarea::goto_levelScreen, 0.5f);
            break;
        case 3:
            switchSound();
            break;
        case 4:
            pulse(4, {{0.2f, 0.5f}, {0.2f, 1.0f}});
            ParentalGate::Guard([] { AdmobHelper::shareApp(); });
            break;
        case 5:
            pulse(5, {{0.3f, 0.5f}, {0.3f, 1.0f}, {0.2f, 1.0f}});
            ParentalGate::Guard([] { AdmobHelper::moreGames(); });
            break;
        default:
            break;
    }
}

void Setting_Playarea::goto_levelScreen(float) {
    using namespace engine::act;
    runAction(sequence(delay(0.5f), callFunc([this] {
                           // The layer goes on the panel's parent, so that it belongs to the
                           // activity and not to the panel. The parent is looked up when the wait
                           // is over; without one, nothing is shown.
                           engine::Node* activity = getParent();
                           if (!activity) return;
                           if (auto* loading = PlayArea_Exit_Loading::create())
                               activity->addChild(loading, 100000);
                       })));
}
