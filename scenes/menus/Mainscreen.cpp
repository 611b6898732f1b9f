/*
 * Builds the main screen and routes its taps to the level screen, the album, the language popup or
 * the gated game link. The title follows the stored language number when it lies in 1 to 11, else
 * the device language, and the loading screens use the same choice through TitleLanguageNumber.
 * Menu buttons call their own handlers, but the play button is a plain animated sprite that
 * onTouchBegan tests by hand. At its end init asks for the level screen's pictures, ahead of the
 * play tap.
 */
#include "scenes/menus/Mainscreen.h"
#include "scenes/menus/AlbumScreen.h"

#include <cstdio>
#include <string_view>

#include "app/AdmobHelper.h"
#include "app/Effects.h"
#include "app/Faces.h"
#include "app/GameState.h"
#include "app/ParentalGate.h"
#include "app/PersistedKeys.h"
#include "app/Pictures.h"
#include "app/ViewScaling.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "scenes/menus/LanguageSelection.h"
#include "scenes/menus/LevelScreen.h"
#include "scenes/menus/SettingsPanels.h"

namespace {

struct DeviceTitle {
    std::string_view language;
    int number;
};
// The numbers are those in the title pictures' file names. Codes are compared whole: "de" gives 5,
// while a code with a region attached would match no row.
constexpr DeviceTitle kDeviceTitles[] = {
    {"pl", 1}, {"zh", 2}, {"en", 3}, {"fr", 4},  {"de", 5},  {"nl", 6},
    {"ru", 7}, {"pt", 8}, {"hu", 9}, {"ja", 10}, {"es", 11},
};
static_assert(std::size(kDeviceTitles) == 11);
// The same number as the "en" row, so a device language without a title of its own gets the
// English one.
constexpr int kAnyOtherLanguage = 3;

constexpr FaceLooks kGirlLooks{
    "Face_MainScreen_Girl_Blink_Duskfell.png", nullptr, nullptr, nullptr, {102, 82}};
constexpr FaceLooks kBoyLooks{
    "Face_MainScreen_Boy_Blink_Duskfell.png", nullptr, nullptr, nullptr, {70, 59}};

// The two stand on the grass, blinking and breathing about their feet (the middle of their
// pictures' lower edge).
void Live(engine::Sprite* character, const FaceLooks& looks) {
    if (Face* face = Face::attach(character, looks))
        face->breathe(character, {character->getContentSize().width / 2, 0});
}

// Wait, squeeze, hop twice in place, then (for the play button) spin, and grow back.
std::unique_ptr<engine::RepeatForever> IdleAnimation(bool spin) {
    using namespace engine::act;
    // One round takes 2 + 1 + 1 + 1 + 1 = 6 s with the spin of two full turns, and 5 s without it.
    // The hop's offset is {0, 0}, so the sprite lands where it started and the endless repeat does
    // not drift.
    if (spin)
        return repeatForever(sequence(delay(2), scaleTo(1, 0.9f), jumpBy(1, {0, 0}, 20, 2),
                                      rotateBy(1, 720), scaleTo(1, 1.0f)));
    return repeatForever(
        sequence(delay(2), scaleTo(1, 0.9f), jumpBy(1, {0, 0}, 20, 2), scaleTo(1, 1.0f)));
}

}  // namespace

std::string TitlePicture(int n) {
    return PictureName("Language_title_%d_Duskfell.png", n);
}

int TitleLanguageNumber() {
    int stored = ReadKey(PersistedKeys::set_language);
    // A number outside 1 to 11 counts as no choice and falls through to the device language.
    if (stored >= 1 && stored <= 11) return stored;
    std::string device = engine::Device::getCurrentLanguageCode();
    for (const auto& row : kDeviceTitles)
        if (device == row.language) return row.number;
    return kAnyOtherLanguage;
}

bool Mainscreen::init() {
    if (!Layer::init()) return false;
    WindowFactors win = WindowFactors::current();
    winSize_ = win.size;
    setAnchorPoint({0.5f, 1.0f});

    Mainscreen_setting = Baby_setting_panel::create();
    if (Mainscreen_setting) {
        // This offset is not scaled by the window. The panel stacks its buttons at (700, 150), so
        // at factor 1 they sit at (60, 195) on the screen.
        Mainscreen_setting->setPosition(-640, 45);
        addChild(Mainscreen_setting, 100000);
        // The tap toggles, so it is sent only to a folded panel, which then unfolds with the usual
        // tap sound.
        if (!Mainscreen_setting->isOpen()) Mainscreen_setting->tapMainButton();
    }

    background_ = engine::Sprite::create("MainScreen_Bg_Duskfell.jpg");
    background_->setScale(win.sx, win.sy);
    background_->setPosition(512 * win.sx, 384 * win.sy);
    addChild(background_, 0);
    AddParticles(this, "Zintha_bg_Duskfell.plist", {384 * win.sx, 512 * win.sy}, 0);

    // Both branches must leave title_ set, since the lines below use it unchecked. IS_LANG_CHANGED
    // does not test the number's range, so it is tested here first.
    int stored = ReadKey(PersistedKeys::set_language);
    if (stored >= 1 && stored <= 11)
        IS_LANG_CHANGED(0);
    else
        title_ = engine::Sprite::create(TitlePicture(TitleLanguageNumber()));
    title_->setScale(win.sx, win.sy);
    title_->setPosition(512 * win.sx, 534 * win.sy);
    title_->setAnchorPoint({0.5f, 0});
    title_->runAction(IdleAnimation(false));
    addChild(title_, 0);

    character1_ = engine::Sprite::create("MainScreen_char_1_Duskfell.png");
    character1_->setScale(win.sx, win.sy);
    character1_->setPosition(202 * win.sx, 0);
    character1_->setAnchorPoint({0.5f, 0});
    addChild(character1_, 1);
    character2_ = engine::Sprite::create("MainScreen_char_2_Duskfell.png");
    character2_->setScale(win.sx, win.sy);
    character2_->setPosition(834 * win.sx, 0);
    character2_->setAnchorPoint({0.5f, 0});
    addChild(character2_, 1);
    Live(character1_, kGirlLooks);
    Live(character2_, kBoyLooks);

    playButton_ = engine::Sprite::create("Play_Button_Duskfell.png");
    playButton_->setPosition(512 * win.sx, 240 * win.sy);
    playButton_->runAction(IdleAnimation(true));
    addChild(playButton_, 100);

    languageMenu_ = AddButtonMenu(
        this, "Multi_Button_Duskfell.png", [this](engine::Node* s) { MultiLang_clicked(s); },
        {950.482422f * win.sx, 240.658859f * win.sy}, 500);

    ListenToTouches(this);
    ListenToKeys(this);
    StartBackKeyPoller(this, &Mainscreen::keyBackClicked1);

    moreGamesMenu_ = AddButtonMenu(
        this, "MoreGame_1.png", [this](engine::Node* s) { MoreGame_clicked(s); },
        {950.482422f * win.sx, 700 * win.sy}, 100);
    // The photo album, below the play button between the two characters.
    albumMenu_ = AddButtonMenu(
        this, "Album_Button_Duskfell.png", [this](engine::Node* s) { Album_clicked(s); },
        {512 * win.sx, 50 * win.sy}, 100);

    // After this screen's own pictures: the level screen's, which the play button leads to.
    levelPictures_ = engine::TextureCache::instance().prefetch(LevelScreen::Pictures());
    return true;
}

bool Mainscreen::onTouchBegan(engine::Touch* touch, engine::Event*) {
    // The touch is mapped through CompensateViewScale before it is compared with the button's box.
    // The box is taken at the moment of the touch, so it follows the idle hop and squeeze.
    engine::Vec2 p = CompensateViewScale(touch->getLocation());
    if (playButton_->getBoundingBox().containsPoint(p)) {
        engine::AudioEngine::shared().playEffect("tap_sound_Duskfell.mp3");
        engine::Director::instance().replaceScene(LevelScreen::createScene(),
                                                  engine::TransitionKind::Fade, 0.3f);
    }
    return true;
}

void Mainscreen::onTouchMoved(engine::Touch*, engine::Event*) {}
void Mainscreen::onTouchEnded(engine::Touch*, engine::Event*) {}

void Mainscreen::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (key == engine::KeyCode::Back) AdmobHelper::exitDialog();
}

void Mainscreen::MultiLang_clicked(engine::Node*) {
    engine::AudioEngine::shared().playEffect("tap_sound_Duskfell.mp3");
    // Above this screen's menus (100 and 500) but below the settings panel (100000).
    if (auto* popup = LanguageSelection::create()) addChild(popup, 5000);
}

void Mainscreen::MoreGame_clicked(engine::Node*) {
    engine::AudioEngine::shared().playEffect("click_Duskfell.mp3");
    AdmobHelper::SET_GAME_ANALITICS_METHOD("DuskfellMakeup_game1_link()");
    ParentalGate::Guard([] { AdmobHelper::game1_link(); });
}

void Mainscreen::Album_clicked(engine::Node*) {
    engine::AudioEngine::shared().playEffect("tap_sound_Duskfell.mp3");
    engine::Director::instance().replaceScene(AlbumScreen::createScene(),
                                              engine::TransitionKind::Fade, 0.3f);
}

void Mainscreen::IS_LANG_CHANGED(float) {
    // Only makes the sprite and overwrites the pointer. The caller adds it to the screen; a title
    // already added would stay there beside the new one.
    title_ = engine::Sprite::create(TitlePicture(ReadKey(PersistedKeys::set_language)));
}

// The host's back key on the main screen asks for the exit dialog once per press.
void Mainscreen::keyBackClicked1(float) {
    // Serves the host's flag, polled by StartBackKeyPoller; a back key that arrives as a key event
    // goes through onKeyReleased instead.
    if (!Is_keyBackClicked) return;
    Is_keyBackClicked = false;
    AdmobHelper::exitDialog();
}
