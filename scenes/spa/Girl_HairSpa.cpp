// The hair spa's cast, its five tools and their steps. Steps 2 to 5 move the hair overlays by 1
// a move, described by one row each; combing and the shower's choice of what follows have a few
// lines of their own.
//
// Sections: tables · building · picking · dragging · completion
#include "scenes/spa/Girl_HairSpa.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "engine/action.h"
#include "engine/audio.h"

namespace {

using engine::Vec2;
using Overlay = Girl_HairSpa::Overlay;

// [SECTION] tables
constexpr SpaFrameLayout kFrame = {
    .toolPattern = "Girl_HairSpa_view_panel_tool_%d_Duskfell.png",
    .toolCount = Girl_HairSpa::kToolCount,
    .rest = {},
    .parked = {},
    .leaveX = 0,
    .panelPosition = {},
    .handSide = 0,
    .handRotation = 180,
    .sets = {},
};

constexpr Vec2 kCharacterAt{512, 465};
constexpr float kCharacterScale = 0.9f;
constexpr Vec2 kStripAt{512, 50};
constexpr Vec2 kTolas[] = {{399, 627}, {493, 571}, {602, 604}, {552, 469}, {435, 502}};
// Keeps the table as long as the tolas_ array that buildContent fills by the same index, and as
// the count at which comb() ends step 1.
static_assert(std::size(kTolas) == Girl_HairSpa::kTolaCount);
constexpr Vec2 kWaterAt{523, 562}, kShampooAt{519, 486}, kConditionerAt{519, 486};
constexpr Vec2 kHitMarkerAt{1200, 854.436462f};
constexpr int kPieceZ = 100, kToolZ = 1000, kHandZ = 1000, kHitZ = 100;

// Steps 2 to 5: each qualifying move raises `up` and lowers `down` by 1, until `up` is at 250
// or more, or (with no `up`) `down` is at 10 or less. The shower's `down` depends on the flags.
struct HairTool {
    // Design position where the tool is built and to which it glides back when its step completes;
    // the frame's own rest table is left empty.
    Vec2 rest;
    const char* pickPicture;  // while in use
    bool shower;              // the spray animation while in use
    // Where the hint hand points once the tool has been picked up.
    Overlay pointAt;          // None: the first tola
    // Added to the finger position on each drag: the comb is drawn 50 below the finger, and its
    // hit marker sits 100 below.
    Vec2 toolOffset, markerOffset;
    bool ownBox;  // tested with the tool's own box instead of the hit marker's
    // A move counts only while the probe box overlaps the box of `tested`; `up` and `down` are the
    // overlays whose opacity it then changes, either of which may be None.
    Overlay tested, up, down;
    const char* loop;
};
// clang-format off
constexpr HairTool kTools[] = {
    {{106, 236}, nullptr,                             false, Overlay::None,        {0, -50},   {0, -100}, false, Overlay::None,        Overlay::None,        Overlay::None,  nullptr},                        // 1 comb
    {{286, 238}, nullptr,                             true,  Overlay::Water,       {-80, -20}, {0, 0},    true,  Overlay::Water,       Overlay::Water,       Overlay::None,  "shower_Duskfell.mp3"},          // 2 shower
    {{918, 290}, nullptr,                             false, Overlay::Shampoo,     {0, 0},     {0, 0},    false, Overlay::Shampoo,     Overlay::Shampoo,     Overlay::Water, "Bubble_playing_Duskfell.mp3"},  // 3 shampoo
    {{754, 256}, nullptr,                             false, Overlay::Conditioner, {0, 0},     {0, 0},    false, Overlay::Conditioner, Overlay::Conditioner, Overlay::Water, "Bubble_playing_Duskfell.mp3"},  // 4 conditioner
    {{535, 221}, "Girl_HairSpa_use_Towel_Duskfell.png", false, Overlay::Water,     {0, 0},     {0, 0},    false, Overlay::Water,       Overlay::None,        Overlay::Water, "towel_playing_Duskfell.mp3"},   // 5 towel
};
// clang-format on
static_assert(std::size(kTools) == Girl_HairSpa::kToolCount);

constexpr float kShowerFrameTime = 0.25f;
constexpr int kShowerFrames = 4;
constexpr float kHandNear = 100, kHandFar = 130;
constexpr float kTolaPush = 10, kTolaPushTime = 0.2f, kTolaOutBelow = 384, kTolaFade = 0.2f;
constexpr int kTolaIn = 255, kTolaOut = 254;
constexpr float kHomeTime = 1;
constexpr int kCelebrationAt[] = {512, 384};
constexpr int kFullFrom = 250, kEmptyFrom = 10, kChange = 1;
// Bottles and the towel work a wide stroke of the hair; the shower's spray falls from the
// middle of its picture.
constexpr OverlayBrush kHairBrush{120, 120, {0, 0}};
constexpr OverlayBrush kHairSpray{140, 200, {0, -70}};

// Tools are numbered from 1 and rows from 0. There is no range check here, so k must already be
// within 1 to kToolCount.
const HairTool& Row(int k) {
    return kTools[size_t(k - 1)];
}

}  // namespace

// [SECTION] building
Girl_HairSpa::Girl_HairSpa() : SpaScene(4, kFrame) {}

void Girl_HairSpa::buildContent() {
    currentStep_ = 1;
    activeTool_ = kActiveNone;
    tolaCount_ = 0;
    shampooed_ = conditioned_ = false;
    Create_Char(0);
    bottomStrip_ = addSprite("Burger_Maker_panel_Duskfell.png", kStripAt, kPieceZ);
    for (size_t i = 0; i < std::size(kTolas); ++i) {
        tolas_[i] = addSprite("Girl_HairSpa_Tola_Duskfell.png", kTolas[i], kPieceZ);
        if (tolas_[i]) tolas_[i]->setOpacity(kTolaIn);
    }
    for (int k = 1; k <= kToolCount; ++k) {
        tools_[size_t(k)] = addSprite(format(layout_.toolPattern, k), Row(k).rest, kToolZ);
        if (tools_[size_t(k)]) tools_[size_t(k)]->setOpacity(kResting);
    }
    // The washes show only where the tools pass, inside the outline of her head.
    water_ = addOverlay("Girl_HairSpa_use_Water_Duskfell.png", kWaterAt, character_, kPieceZ);
    shampoo_ = addOverlay("Girl_HairSpa_use_Sampoo_Duskfell.png", kShampooAt, character_, kPieceZ);
    conditioner_ = addOverlay("Girl_HairSpa_use_Conditionar_Duskfell.png", kConditionerAt,
                              character_, kPieceZ);
    for (StrokeOverlay* o : {water_, shampoo_, conditioner_})
        if (o) o->setOpacity(0);
    hitMarker_ = addSprite("fire_Duskfell.png", kHitMarkerAt, kHitZ);
    if (hitMarker_) hitMarker_->setVisible(false);
    // Added after the tools at the same z, so it is drawn above them.
    hintHand_ = addSprite("Hint_hand_Duskfell.png", Row(1).rest, kHandZ, 1.2f);
    if (hintHand_) {
        hintHand_->setVisible(false);
        hintHand_->setRotation(layout_.handRotation);
    }
    pointAtTool(1);
}

void Girl_HairSpa::Create_Char(int) {
    character_ = addSprite("Girl_HairSpa_char_Duskfell.png", kCharacterAt, 0, kCharacterScale);
}

StrokeOverlay* Girl_HairSpa::overlay(Overlay o) const {
    switch (o) {
        case Overlay::Water:
            return water_;
        case Overlay::Shampoo:
            return shampoo_;
        case Overlay::Conditioner:
            return conditioner_;
        case Overlay::None:
            break;
    }
    return nullptr;
}

void Girl_HairSpa::pointFromAbove(Vec2 at) {
    stopHand();
    pointHand(at + Vec2{0, kHandFar}, at + Vec2{0, kHandNear});
}

// The tool's position is read once, at the call; the hand does not follow a tool that moves
// afterwards.
void Girl_HairSpa::pointAtTool(int k) {
    if (engine::Sprite* t = tool(k)) pointFromAbove(designPosition(t));
}

// [SECTION] picking
bool Girl_HairSpa::onTouchBegan(engine::Touch* touch, engine::Event*) {
    Vec2 p = CompensateViewScale(toDesign(convertToNodeSpace(touch->getLocation())));
    engine::Sprite* t = tool(currentStep_);
    // Only the current step's tool can be picked, and only at resting opacity. The point is kept
    // in design units, so it is converted back for the bounding box test.
    if (t && t->getOpacity() == kResting && t->getBoundingBox().containsPoint(toWindow(p))) {
        engine::AudioEngine::shared().playEffect("tap_sound_Duskfell.mp3");
        activeTool_ = currentStep_;
        place(t, p);
        t->setOpacity(kPicked);
        prepareTool(activeTool_, p);
    }
    // Every touch is claimed, so the drags of an attached tool reach the moved handler.
    return true;
}

void Girl_HairSpa::prepareTool(int k, Vec2) {
    if (k < 1 || k > kToolCount) return;
    const HairTool& row = Row(k);
    engine::Sprite* pointed = row.pointAt == Overlay::None ? tolas_[0] : overlay(row.pointAt);
    if (pointed) pointFromAbove(designPosition(pointed));
    engine::Sprite* t = tool(k);
    if (row.shower) {
        std::vector<std::string> frames;
        for (int i = 1; i <= kShowerFrames; ++i)
            frames.push_back(format("Girl_HairSpa_Shower_Anim_%d_Duskfell.png", i));
        t->runAction(
            engine::act::repeatForever(engine::act::animate(std::move(frames), kShowerFrameTime)));
    }
    // Picking the conditioner ends the shampoo round. If the flag stayed set, the next shower
    // would lead to step 4 again instead of going on to the towel.
    if (k == 4) shampooed_ = false;
    if (row.pickPicture) t->setTexture(row.pickPicture);
}

// [SECTION] dragging
void Girl_HairSpa::dragTool(int k, Vec2 p) {
    if (k < 1 || k > kToolCount) return;
    const HairTool& row = Row(k);
    place(tool(k), p + row.toolOffset);
    if (!row.ownBox) place(hitMarker_, p + row.markerOffset);
    strokeTo_ = p + (row.ownBox ? row.toolOffset : row.markerOffset);
    strokeFrom_ = strokeStart(strokeTo_);
    if (k == 1 ? comb() : wash(k)) complete(k);
}

// Returns true only on the move that takes out the last tola. One move can push several tolas if
// the comb touches them together.
bool Girl_HairSpa::comb() {
    for (engine::Sprite* tola : tolas_) {
        if (!tola || tola->getOpacity() != kTolaIn || !hits(tola)) continue;
        stopHand();
        // Read before the push below starts to move it.
        float y = designPosition(tola).y;
        tola->runAction(engine::act::moveBy(kTolaPushTime, toWindow({0, -kTolaPush})));
        // One comb stroke a drag, cut off when the finger lifts.
        if (!Is_Effect_Sound_Playing) {
            Is_Effect_Sound_Playing = true;
            Effect_sound = engine::AudioEngine::shared().playEffect("comb_hair_Duskfell.mp3");
        }
        if (y <= kTolaOutBelow) {
            // Leaving 255 at once, before the fade has run a frame, keeps the next move from
            // matching this tola and counting it twice.
            tola->setOpacity(kTolaOut);
            tola->runAction(engine::act::fadeOut(kTolaFade));
            if (++tolaCount_ == kTolaCount) return true;
        }
    }
    return false;
}

bool Girl_HairSpa::wash(int k) {
    const HairTool& row = Row(k);
    engine::Sprite* tested = overlay(row.tested);
    engine::Node* probe = row.ownBox ? static_cast<engine::Node*>(tool(k)) : hitMarker_;
    if (!tested || !probe || !probe->getBoundingBox().intersectsRect(tested->getBoundingBox()))
        return false;
    StrokeOverlay* up = overlay(row.up);
    StrokeOverlay* down = overlay(row.down);
    const OverlayBrush& brush = row.shower ? kHairSpray : kHairBrush;
    strokeOverlay(up, strokeFrom_, strokeTo_, brush, true);
    strokeOverlay(down, strokeFrom_, strokeTo_, brush, false);
    if (k == 2) {
        if (shampooed_) strokeOverlay(shampoo_, strokeFrom_, strokeTo_, brush, false);
        if (conditioned_) strokeOverlay(conditioner_, strokeFrom_, strokeTo_, brush, false);
    }
    bool finished = up ? up->getOpacity() >= kFullFrom : down && down->getOpacity() <= kEmptyFrom;
    if (finished) return true;
    auto lower = [](engine::Sprite* s) {
        if (s) s->setOpacity(std::max(0, s->getOpacity() - kChange));
    };
    if (up) up->setOpacity(std::min(255, up->getOpacity() + kChange));
    lower(down);
    // The shower rinses off what the last bottle put on.
    if (k == 2) {
        if (shampooed_) lower(shampoo_);
        if (conditioned_) lower(conditioner_);
    }
    startLoop(row.loop);
    return false;
}

// [SECTION] completion
void Girl_HairSpa::complete(int k) {
    activeTool_ = kActiveBlocked;
    settleOverlays({water_, shampoo_, conditioner_});
    stopLoop();
    celebrationPoint_ = {kCelebrationAt[0], kCelebrationAt[1]};
    RequestCelebration<SpaScene>(this, &SpaScene::Particle);
    engine::Sprite* t = tool(k);
    auto home = [this, t, k] {
        t->runAction(engine::act::moveTo(kHomeTime, toWindow(Row(k).rest)));
    };
    switch (k) {
        case 1:
            currentStep_ = 2;
            home();
            pointAtTool(2);
            break;
        case 2:
            water_->setOpacity(255);
            if (shampooed_) {
                currentStep_ = 4;
                shampoo_->setOpacity(0);
            } else if (conditioned_) {
                currentStep_ = 5;
                conditioner_->setOpacity(0);
            } else {
                currentStep_ = 3;
            }
            pointAtTool(currentStep_);
            t->stopAllActions();
            t->setTexture(format(layout_.toolPattern, 2));
            home();
            break;
        case 3:
        case 4:
            if (k == 3) {
                shampooed_ = true;
                shampoo_->setOpacity(255);
            } else {
                conditioned_ = true;
                conditioner_->setOpacity(255);
            }
            currentStep_ = 2;
            tool(2)->setOpacity(kResting);
            water_->setOpacity(0);
            home();
            pointAtTool(2);
            break;
        case 5:
            currentStep_ = kFinished;
            water_->setOpacity(0);
            t->setTexture(format(layout_.toolPattern, 5));
            home();
            finishActivity();
            break;
        default:
            break;
    }
}
