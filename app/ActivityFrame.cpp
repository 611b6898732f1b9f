#include "app/ActivityFrame.h"

#include <algorithm>
#include <span>
#include <string>

#include "app/AdmobHelper.h"
#include "app/Album.h"
#include "app/Effects.h"
#include "app/ParentalGate.h"
#include "app/ScreenRegistry.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/render_texture.h"

namespace {

using G = ActivityGroup;
constexpr const char* kCameraPicture = "Camera_Button_Duskfell.png";
constexpr const char* kShutterSound = "camera_shutter_Duskfell.mp3";
constexpr const char* kNoPhotoSound = "camera_no_Duskfell.mp3";  // a soft "uh-uh"
constexpr float kShakePoints = 9;                                // the camera's "no" shake
constexpr int kCameraZ = 1500;  // above the completion cover (100) and the panels
// The box under each of the decorations' more-games and rate buttons (z 100): its lid meets
// their 80-point pictures' feet at y 210. It stands above the character (z 1) and behind
// the panels (z 10 and 12), which it reaches under at its ends.
constexpr const char* kStorePictureStand = "Store_Stand_Duskfell.png";
constexpr float kStoreStandY = 182;
constexpr int kStoreStandZ = 9;
constexpr int kFlashZ = 19000;  // above everything but a parents' gate
constexpr float kFlashSeconds = 0.35f;

// The happiest face of the character of an activity that shows no face: a sticker that pops up
// from below the lower edge beside the camera button and hops there now and then. The puzzle
// is everyone's, so both come.
constexpr const char* kGirlHappiest = "Face_Girl_Happiest_Duskfell.png";
constexpr const char* kBoyHappiest = "Face_Boy_Happiest_Duskfell.png";
struct HappiestSticker {
    const char* picture;
    engine::Vec2 at;  // where it hops, design points
};
constexpr HappiestSticker kOneSticker[] = {{kGirlHappiest, {880, 140}}};
constexpr HappiestSticker kPuzzleStickers[] = {{kGirlHappiest, {150, 140}},
                                               {kBoyHappiest, {880, 140}}};
constexpr float kStickerRise = 0.45f, kStickerFrom = -160;
constexpr float kStickerHop = 0.5f, kStickerHopHeight = 22, kStickerEvery = 3.2f;
constexpr int kStickerZ = kCameraZ - 1;  // above the cover and the balloons, under the camera

}  // namespace

ActivityScene::ActivityScene(const LevelEntry& entry) : info_(entry) {}

bool ActivityScene::init() {
    if (!Layer::init()) return false;
    setAnchorPoint({0.5f, 1.0f});
    win_ = WindowFactors::current();
    if (const DressUpState* tools = info_.state->dressUp()) *tools->mainTool = 1;

    setting_panel_open_mode = info_.openMode;
    // The panel is built by the scenes; this frame knows it only as the child it adds.
    std::vector<engine::Node*> before(getChildren().begin(), getChildren().end());
    *info_.state->panel = Screens().addSettingPanel(this, info_.panelPosition, info_.panelZ);
    for (engine::Node* child : getChildren())
        if (std::find(before.begin(), before.end(), child) == before.end())
            settingPanelNode_ = child;
    *info_.state->flag = true;

    if (info_.group != G::Decoration)
        completionPictures_ = engine::TextureCache::instance().prefetch(CompletionViewPictures());

    if (info_.background) {
        background_ = engine::Sprite::create(info_.background);
        background_->setScale(win_.sx, win_.sy);
        background_->setPosition(512 * win_.sx, 384 * win_.sy);
        addChild(background_, 0);
    }
    backgroundParticles_ =
        AddParticles(this, "Zintha_bg_Duskfell.plist",
                     {info_.particlePosition.x * win_.sx, info_.particlePosition.y * win_.sy}, 0);

    buildContent();

    ListenToTouches(this);
    ListenToKeys(this);
    StartBackKeyPoller(this, &ActivityScene::keyBackClicked1);

    if (info_.lockCheck) schedule(&ActivityScene::Lock_Open);
    if (info_.decorationButtons) {
        // Each stands on a low box, so it looks put down in the room rather than floating in
        // the middle of the play; the box goes with the buttons out of a photo.
        for (float x : {185.0f, 830.0f}) {
            auto* stand = engine::Sprite::create(kStorePictureStand);
            stand->setScale(win_.sx, win_.sy);
            stand->setPosition(x * win_.sx, kStoreStandY * win_.sy);
            addChild(stand, kStoreStandZ);
            storeStands_.push_back(stand);
        }
        moreGamesMenu_ = AddButtonMenu(
            this, "More_Duskfell.png", [this](engine::Node* s) { MoreGame_clicked(s); },
            {185 * win_.sx, 250 * win_.sy}, 100);
        rateMenu_ = AddButtonMenu(
            this, "Rate-Us_Duskfell.png", [this](engine::Node* s) { RateUs_clicked(s); },
            {830 * win_.sx, 250 * win_.sy}, 100);
    }

    finishBuild();
    if (info_.group == G::Decoration) addCameraButton();

    std::string event = std::string("DuskfellMakeup_") + info_.className;
    AdmobHelper::SET_GAME_ANALITICS_METHOD(event.c_str());
    return true;
}

// The sound plays at once, but the host call goes to the gate as a callback that captures nothing
// from the scene.
void ActivityScene::MoreGame_clicked(engine::Node*) {
    engine::AudioEngine::shared().playEffect("click_Duskfell.mp3");
    ParentalGate::Guard([] { AdmobHelper::moreGames(); });
}

void ActivityScene::RateUs_clicked(engine::Node*) {
    engine::AudioEngine::shared().playEffect("click_Duskfell.mp3");
    ParentalGate::Guard([] { AdmobHelper::showRatingBarDialog(); });
}

void ActivityScene::addCameraButton() {
    if (camera_ || (info_.camera.x == 0 && info_.camera.y == 0)) return;
    camera_ = engine::MenuItemImage::create(kCameraPicture, kCameraPicture,
                                            [this](engine::Node*) { takePhoto(); });
    if (!camera_) return;
    camera_->setScale(win_.mean());
    cameraRest_ = camera_->getPosition();
    auto* menu = engine::Menu::create({camera_});
    menu->setPosition(info_.camera.x * win_.sx, info_.camera.y * win_.sy);
    addChild(menu, kCameraZ);
    cameraMenu_ = menu;
}

void ActivityScene::showCompletionView(engine::MenuItem::Callback onCoverTap) {
    CompletionView view = ShowCompletionView(this, std::move(onCoverTap), info_.panelZ);
    completionCover_ = view.cover;
    completionCelebration_ = view.celebration;
    addCameraButton();
    celebrateCharacter();
}

Face* ActivityScene::addFace(engine::Sprite* picture, const FaceLooks& looks) {
    Face* face = Face::attach(picture, looks);
    if (face) faces_.push_back(face);
    return face;
}

void ActivityScene::cheerFaces() {
    for (Face* face : faces_) face->cheer();
}

void ActivityScene::celebrateCharacter() {
    if (!faces_.empty()) {
        // Beaming at once, and hopping as the star that popped up over the finished look
        // leaves for its corner.
        for (Face* face : faces_) face->beHappiest(kStarGoneSeconds);
        return;
    }
    if (!Face::enabled() || !happiestStickers_.empty()) return;
    std::span<const HappiestSticker> stickers = kOneSticker;
    if (info_.group == G::Puzzle) stickers = kPuzzleStickers;
    using namespace engine::act;
    for (const HappiestSticker& s : stickers) {
        engine::Sprite* sticker = engine::Sprite::create(s.picture);
        if (!sticker) continue;
        sticker->setScale(win_.mean());
        sticker->setPosition(s.at.x * win_.sx, kStickerFrom * win_.sy);
        addChild(sticker, kStickerZ);
        happiestStickers_.push_back(sticker);
        engine::Vec2 at{s.at.x * win_.sx, s.at.y * win_.sy};
        sticker->runAction(
            sequence(easeBackOut(moveTo(kStickerRise, at)), callFunc([sticker, this] {
                         sticker->runAction(repeatForever(
                             sequence(jumpBy(kStickerHop, {0, 0}, kStickerHopHeight * win_.sy, 1),
                                      delay(kStickerEvery))));
                     })));
    }
}

std::string ActivityScene::takePhoto() {
    // The interface is hidden for the photo only: everything is shown again before the
    // frame is drawn.
    std::vector<engine::Node*> interface = {settingPanelNode_, moreGamesMenu_,
                                            rateMenu_,         cameraMenu_,
                                            completionCover_,  completionCelebration_};
    interface.insert(interface.end(), storeStands_.begin(), storeStands_.end());
    interface.insert(interface.end(), happiestStickers_.begin(), happiestStickers_.end());
    addPhotoInterface(interface);
    // A photo keeps the character's eyes open.
    for (Face* face : faces_) face->holdEyesOpen(true);
    for (engine::Node* child : getChildren())
        if (std::string(child->kind()) == "ParticleSystem") interface.push_back(child);
    std::vector<std::pair<engine::Node*, bool>> shown;
    for (engine::Node* n : interface) {
        if (!n) continue;
        shown.emplace_back(n, n->isVisible());
        n->setVisible(false);
    }
    const int w = Album::kPhotoWidth, h = Album::kPhotoHeight;
    engine::RenderTexture* film = engine::RenderTexture::create(w, h);
    std::string file;
    if (film) {
        film->beginWithClear({255, 255, 255, 255});
        engine::AffineTransform fit{float(w) / win_.size.width,  0, 0,
                                    float(h) / win_.size.height, 0, 0};
        film->visit(this, fit);
        film->end();
        file = Album::shared().add(film->pixels().data(), w, h, info_.className);
    } else {
        engine::EventLog::warn("album: no picture could be made for a photo");
    }
    for (auto& [n, visible] : shown) n->setVisible(visible);
    for (Face* face : faces_) face->holdEyesOpen(false);

    if (file.empty()) {
        // Nothing was kept, so nothing says it was: no shutter, no flash, but a shake of the
        // camera and a soft sound, the way a toy says "not now".
        engine::AudioEngine::shared().playEffect(kNoPhotoSound);
        if (camera_) {
            camera_->stopAllActions();
            camera_->setPosition(cameraRest_);
            auto to = [this](float dx) {
                return engine::act::moveTo(0.06f, {cameraRest_.x + dx, cameraRest_.y});
            };
            camera_->runAction(engine::act::sequence(to(-kShakePoints), to(kShakePoints),
                                                     to(-kShakePoints * 0.6f),
                                                     to(kShakePoints * 0.6f), to(0)));
        }
        return file;
    }
    engine::AudioEngine::shared().playEffect(kShutterSound);
    auto* flash = engine::makeRef<engine::LayerColor>(engine::Color4B{255, 255, 255, 255});
    if (flash) {
        flash->setContentSize({win_.size.width, win_.size.height});
        addChild(flash, kFlashZ);
        flash->runAction(
            engine::act::sequence(engine::act::fadeOut(kFlashSeconds),
                                  engine::act::callFunc([flash] { flash->removeFromParent(); })));
    }
    engine::EventLog::write("photo", file);
    return file;
}

// Polled rather than called by the key event. The flag is cleared before the scene is replaced, so
// one press starts one transition.
void ActivityScene::keyBackClicked1(float) {
    if (!Is_keyBackClicked) return;
    Is_keyBackClicked = false;
    engine::Director::instance().replaceScene(Screens().levelScreen(), engine::TransitionKind::Fade,
                                              0.3f);
}

// The pointer is read from the row's shared variable, and nothing happens while it is null.
void ActivityScene::unfoldSettingPanel() {
    if (Setting_Playarea* panel = settingPanel()) Screens().unfoldSettingPanel(panel);
}
