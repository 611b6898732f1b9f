// The back spa's cast, tools and steps. Its steps differ from one another too much for one
// rule: each has a row of numbers here and a few lines of its own below.
#include "scenes/spa/Girl_BackSpa.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/audio.h"

namespace {

// Treats a back in eight ordered steps, one tool each, driven by the rows of kTools. Picking a
// tool runs prepareTool, which places it and shows where to work. Each move then runs dragTool,
// which positions the tool and its hit marker and asks work() whether the step is finished. If so,
// complete() settles the pictures and hands the tool's return to the frame, whose callback,
// stepCallback, advances currentStep_ and leads to the next tool. Progress lives in the sprites'
// tags and four counters; the mask and water overlays carry state from step 6 through step 8.
constexpr SpaFrameLayout kFrame = {
    .toolPattern = "Girl_BackSpa_Panel_Tool_%d_Duskfell.png",
    .toolCount = 8,
    .rest = kRightPanelRest,
    .parked = kRightPanelParked,
    .leaveX = kRightPanelLeaveX,
    .panelPosition = kRightPanelAt,
    .handSide = -1,
    .handRotation = 90,
    .sets = {{
        {.enterFirst = 1, .enterLast = 4, .handDelay = 1.0f, .handTool = 1},  // set 1 comes in
        {.leaveFirst = 1,
         .leaveLast = 4,
         .enterFirst = 5,
         .enterLast = 8,
         .handDelay = 1.0f,
         .handTool = 5,
         .handRaise = 20},                  // set 1 leaves, set 2 comes in
        {.leaveFirst = 5, .leaveLast = 8},  // set 2 leaves at the end
    }},
};

// Names the set of hint markers that prepareTool pulses when the tool is picked; None suits the
// tools that work on a single target.
enum class Group { None, Pimples, BloodSpots, DeadSkin, Bumps };
// Names the single target the hint hand goes to on picking. Mask also serves the spray and the
// towel, which work over the same area.
enum class HandAt { None, Wound, Mask };

// One row per tool, read as kTools[k - 1]. All offsets are in design points and are added to the
// touch point, so the tool can sit beside the finger while the marker sits at its working end.
struct BackTool {
    // picking
    engine::Vec2 pickOffset;
    std::optional<engine::Vec2> pickMarkerOffset;  // none: the hit marker stays put
    const char* pickPicture;
    Group pulse;
    HandAt hand;
    // dragging
    engine::Vec2 toolOffset, markerOffset;
    // Null for tool 5, whose branch in work() plays nothing.
    const char* sound;
    bool looping;  // started on a move that changes the overlay without completing
    // completion
    SpaReturn back;
};

// clang-format off
constexpr BackTool kTools[] = {
    {{0, 0},   std::nullopt,         nullptr,                                                  Group::Pimples,    HandAt::None,  {0, 0},   {-50, 45}, "pimple pop_Duskfell.mp3",     false, {0, 0.5f, 1.0f, 1.0f}},   // 1 pimples
    {{0, 0},   std::nullopt,         "Girl_BackSpa_BloodSkin_Using_animation_4_Duskfell.png",  Group::BloodSpots, HandAt::None,  {0, 0},   {0, 50},   "Lazer_Playing_Duskfell.mp3",  false, {1, 0.5f, 1.0f, 1.0f}},   // 2 laser
    {{0, 0},   std::nullopt,         nullptr,                                                  Group::DeadSkin,   HandAt::None,  {0, 0},   {0, 0},    "razer_Duskfell.mp3",          false, {2, 0.5f, 1.0f, 1.5f}},   // 3 scraper
    {{-30, 0}, engine::Vec2{-135, 15}, nullptr,                                                Group::Bumps,      HandAt::None,  {-30, 10}, {-80, 40}, "tube_Duskfell.mp3",          false, {3, 0.0f, 0.5f, 1.0f}},   // 4 tweezers
    {{-30, 0}, engine::Vec2{-135, 15}, nullptr,                                                Group::None,       HandAt::Wound, {0, 20},  {-50, 35}, nullptr,                       false, {-1, 0.0f, 0.0f, 4.0f}},  // 5 healing
    {{0, 30},  engine::Vec2{0, 70},  "Girl_BackSpa_Tool_6_Move_Duskfell.png",                  Group::None,       HandAt::Mask,  {0, 30},  {0, 70},   "Cream_playing_Duskfell.mp3",  true,  {1, 0.0f, 1.0f, 1.0f}},   // 6 cream mask
    {{0, 30},  engine::Vec2{0, 70},  nullptr,                                                  Group::None,       HandAt::Mask,  {0, 30},  {0, 70},   "Spray_Duskfell.mp3",          true,  {2, 0.0f, 1.0f, 1.0f}},   // 7 water spray
    {{0, 30},  engine::Vec2{0, 70},  nullptr,                                                  Group::None,       HandAt::Mask,  {0, 0},   {0, 0},    "towel_playing_Duskfell.mp3",  true,  {3, 0.0f, 1.0f, 1.0f}},   // 8 towel
};
// clang-format on
static_assert(std::size(kTools) == 8);

constexpr engine::Vec2 kCharacterAt{512, 399};
constexpr engine::Vec2 kPimples[] = {{498, 424}, {583, 334}, {518, 493}, {450, 293}, {491, 213}};
constexpr engine::Vec2 kDeadSkins[] = {{493, 366}, {412, 474}, {632, 499}, {609, 299}, {470, 224}};
// Each position is used twice, for a bump and for the tube that pops out of it.
constexpr engine::Vec2 kBumps[] = {{431, 435}, {565, 452}, {539, 282}, {482, 194}, {451, 357}};
constexpr engine::Vec2 kBloodSpots[] = {{460, 286}, {611, 400}, {533, 223}};
constexpr engine::Vec2 kWoundAt{542, 331};
// Both overlays share one centre, which lets step 8 test the mask's box while it dries the water.
constexpr engine::Vec2 kMaskAt{524, 301}, kWaterAt{524, 301};
static_assert(std::size(kPimples) == 5 && std::size(kDeadSkins) == 5 && std::size(kBumps) == 5);
static_assert(std::size(kBloodSpots) == 3);

// Picture 4 of the series whose pictures 1 to 3 make up the firing animation.
constexpr const char* kLaserResting = "Girl_BackSpa_BloodSkin_Using_animation_4_Duskfell.png";
constexpr const char* kLaserFiring = "Girl_BackSpa_BloodSkin_Using_animation_%d_Duskfell.png";
constexpr int kLaserFrames = 3;
constexpr float kLaserFrameTime = 0.03f;
// Subtracted from the spot's y, so the tool is placed 80 points lower than the spot: for the first
// one, at y 286, the laser goes to y 206.
constexpr float kLaserAbove = 80;
constexpr float kLaserMarkerScale = 2;
constexpr const char* kWaterFrames = "Girl_BackSpa_Water_Animation_%d_Duskfell.png";
constexpr int kWaterFrameCount = 5;
constexpr float kWaterFrameTime = 0.1f;
constexpr const char* kWoundFrames = "Girl_BackSpa_Chiro_Animation_%d_Duskfell.png";
constexpr int kWoundFrameCount = 41;
constexpr float kWoundFrameTime = 0.1f;
constexpr const char* kTool6Resting = "Girl_BackSpa_Panel_Tool_6_Duskfell.png";
constexpr float kShrinkTime = 0.3f, kPimpleShrunk = 0.2f;
// The cream, the spray and the towel cover a wide stroke of the back.
constexpr OverlayBrush kBackBrush{130, 130, {0, 0}};
// Dead skin falls off the back: one jump down and away while it fades.
constexpr engine::Vec2 kSkinFall{0, -700};
// The fade is shorter than the jump, so a piece is already invisible for the last half second of
// its fall.
constexpr float kSkinFallTime = 2, kSkinFallHeight = 50, kSkinFadeTime = 1.5f;
// Four pop steps of 0.2 s take 0.8 s, so the tube stands still for about 0.2 s before it is
// hidden.
constexpr float kTubePopStep = 0.2f, kTubeHideAfter = 1.0f;
// The towel completes from this opacity down: 48 moves from a full water overlay.
constexpr int kDryFrom = 20;
// Compared before the opacity is raised, so the spray finishes on the first move that finds the
// water at 245 or more.
constexpr int kFullFrom = 245;
// Third state of the water's tag: pending until fully sprayed, treated while the towel may work on
// it, dried afterwards.
constexpr int kDried = 3;

}  // namespace

Girl_BackSpa::Girl_BackSpa() : SpaScene(7, kFrame) {}

// Builds the back with its targets and puts each tag and scale in the state the first use of a
// tool expects. The int argument is ignored.
void Girl_BackSpa::Create_Char(int) {
    character_ = addSprite("Girl_BackSpa_Char_Duskfell.png", kCharacterAt);
    // Sets the tag that work() tests and returns the sprite, so it can wrap the call that creates
    // it.
    auto pending = [](engine::Sprite* s) {
        if (s) s->setTag(kPending);
        return s;
    };
    for (size_t i = 0; i < 5; ++i) {
        int k = int(i) + 1;
        pimples_[i] = pending(addMark("Girl_Face_Spa_Char_Pimple_Duskfell.png", kPimples[i]));
        pimpleMarkers_[i] = addHintMarker(pimples_[i]);
        deadSkins_[i] = pending(
            addSprite(format("Girl_BackSpa_Char_DeadSkin_%d_Duskfell.png", k), kDeadSkins[i]));
        deadSkinMarkers_[i] = addHintMarker(deadSkins_[i]);
        bumps_[i] = addSprite(format("Girl_BackSpa_Char_Gumdu_%d_Duskfell.png", k), kBumps[i]);
        // Only the tube is tagged, not its bump: step 4 reads the pair's state from the tube. At
        // scale 0 the tube covers no area, so the bump's box is what the tool has to meet.
        tubes_[i] = pending(addSprite(format("Girl_BackSpa_Tube_%d_Duskfell.png", k), kBumps[i]));
        if (tubes_[i]) tubes_[i]->setScale(0);
        bumpMarkers_[i] = addHintMarker(bumps_[i]);
        // The blood arrays have three entries, not five, and this test keeps the shared loop
        // inside them.
        if (i < 3) {
            bloodSpots_[i] = pending(
                addSprite(format("Girl_BackSpa_Blood_Skin_%d_Duskfell.png", k), kBloodSpots[i]));
            bloodMarkers_[i] = addHintMarker(bloodSpots_[i]);
        }
    }
    wound_ = pending(addSprite("Girl_BackSpa_Char_Chiro_Duskfell.png", kWoundAt));
    // The cream mask and the water show only where the tools pass, inside the back's outline.
    mask_ = addOverlay("Girl_BackSpa_Char_Mask_Duskfell.png", kMaskAt, character_);
    water_ = addOverlay("Girl_BackSpa_Char_Water_Duskfell.png", kWaterAt, character_);
    // Both start fully transparent; steps 6 and 7 bring them up as the tool passes.
    for (StrokeOverlay* o : {mask_, water_}) {
        pending(o);
        if (o) o->setOpacity(0);
    }
}

// Sets the scene for a tool just picked up at p: its place, its picture and the hints for its
// targets. It changes no tag or counter, so picking the same tool again loses no progress.
void Girl_BackSpa::prepareTool(int k, engine::Vec2 p) {
    if (k < 1 || k > 8) return;
    const BackTool& row = kTools[k - 1];
    engine::Sprite* t = tool(k);
    place(t, p + row.pickOffset);
    // Tools 1 to 3 have no offset here; their marker is first placed by dragTool on the first
    // move.
    if (row.pickMarkerOffset) place(hitMarker_, p + *row.pickMarkerOffset);
    if (row.pickPicture) t->setTexture(row.pickPicture);
    auto pulseAll = [this](auto& markers) {
        for (engine::Sprite* m : markers) pulseMarker(m);
    };
    switch (row.pulse) {
        case Group::Pimples:
            pulseAll(pimpleMarkers_);
            break;
        case Group::BloodSpots:
            pulseAll(bloodMarkers_);
            break;
        case Group::DeadSkin:
            pulseAll(deadSkinMarkers_);
            break;
        case Group::Bumps:
            pulseAll(bumpMarkers_);
            break;
        case Group::None:
            break;
    }
    // The mask can serve as a target while still transparent, because only its position is used.
    engine::Sprite* target = row.hand == HandAt::Wound  ? wound_
                             : row.hand == HandAt::Mask ? mask_
                                                        : nullptr;
    if (target) {
        placeHandAt(designPosition(target));
        pointHandAt(designPosition(target));
    }
}

// Moves tool and marker before calling work(), so the targets are tested at this move's position.
// With tool 6 and a touch at (500, 300), the tool goes to (500, 330) and the marker, which is also
// the stroke's end, to (500, 370).
void Girl_BackSpa::dragTool(int k, engine::Vec2 p) {
    if (k < 1 || k > 8) return;
    const BackTool& row = kTools[k - 1];
    place(tool(k), p + row.toolOffset);
    place(hitMarker_, p + row.markerOffset);
    strokeTo_ = p + row.markerOffset;
    strokeFrom_ = strokeStart(strokeTo_);
    // setScale replaces the whole scale, so the window factors have to be multiplied in again.
    if (k == 2) hitMarker_->setScale(kLaserMarkerScale * win_.sx, kLaserMarkerScale * win_.sy);
    if (work(k)) complete(k);
}

// Tags guard every branch: a target is worked on only in the state its step expects, and is
// retagged as it is counted, so repeated moves over it cannot count it twice. Steps 1 to 4 finish
// by count, step 5 on contact, steps 6 to 8 by the opacity of an overlay.
bool Girl_BackSpa::work(int k) {
    auto& audio = engine::AudioEngine::shared();
    const BackTool& row = kTools[k - 1];
    engine::Sprite* t = tool(k);
    switch (k) {
        case 1:  // pimples pop
            for (size_t i = 0; i < pimples_.size(); ++i) {
                engine::Sprite* s = pimples_[i];
                if (s->getTag() != kPending || !hits(s)) continue;
                stopMarker(pimpleMarkers_[i]);
                audio.playEffect(row.sound);
                s->setTag(kTreated);
                shrinkMark(s, kPimpleShrunk, kShrinkTime);
                stopHand();
                // One move may pop several pimples; the fifth ends the step at once, and the count
                // carries over if the tool is put down in between.
                if (++pimpleCount_ == 5) return true;
            }
            return false;
        case 2: {  // the laser: every spot is looked at on every move
            bool fired = false;
            for (size_t j = 0; j < bloodSpots_.size(); ++j) {
                engine::Sprite* s = bloodSpots_[j];
                if (s->getTag() == kPending && hits(s)) {
                    stopMarker(bloodMarkers_[j]);
                    // Overrides the position dragTool has just set, so the laser snaps to the spot
                    // for this move; the next move puts it back at the finger.
                    place(t, designPosition(s) - engine::Vec2{0, kLaserAbove});
                    audio.playEffect(row.sound);
                    s->setTag(kTreated);
                    s->runAction(engine::act::scaleTo(kShrinkTime, 0));
                    stopHand();
                    ++bloodCount_;
                    fired = true;
                    t->runAction(engine::act::animate(
                        PictureSequence(kLaserFiring, 1, kLaserFrames), kLaserFrameTime));
                } else {
                    // Runs for each spot not hit on this move, even after another one was. If the
                    // first spot is hit, the other two set the resting picture, and the animation
                    // started on the tool then replaces it.
                    t->setTexture(kLaserResting);
                }
            }
            // The count stays at 3 once reached, so fired limits completion to the move that
            // treats the last spot.
            return fired && bloodCount_ == 3;
        }
        case 3:  // dead skin scraped off
            for (size_t i = 0; i < deadSkins_.size(); ++i) {
                engine::Sprite* s = deadSkins_[i];
                if (s->getTag() != kPending || !hits(s)) continue;
                stopMarker(deadSkinMarkers_[i]);
                // Tagged before it starts to fall, so a piece passing under the scraper on its way
                // down is not scraped again.
                s->setTag(kTreated);
                s->runAction(
                    engine::act::spawn(engine::act::jumpBy(kSkinFallTime, toWindow(kSkinFall),
                                                           kSkinFallHeight * win_.sy, 1),
                                       engine::act::fadeOut(kSkinFadeTime)));
                stopHand();
                audio.playEffect(row.sound);
                if (++deadSkinCount_ == 5) return true;
            }
            return false;
        case 4:  // tubes pulled out: the bump's box, the tube's state
            for (size_t i = 0; i < bumps_.size(); ++i) {
                engine::Sprite* tb = tubes_[i];
                if (tb->getTag() != kPending || !hits(bumps_[i])) continue;
                stopMarker(bumpMarkers_[i]);
                tb->setTag(kTreated);
                ++tubeCount_;
                audio.playEffect(row.sound);
                // Grows the tube from nothing to full size, stretches it by a tenth in height,
                // then in width, and settles it at its normal scale.
                tb->runAction(engine::act::sequence(
                    engine::act::scaleTo(kTubePopStep, win_.sx, win_.sy),
                    engine::act::scaleTo(kTubePopStep, win_.sx, 1.1f * win_.sy),
                    engine::act::scaleTo(kTubePopStep, 1.1f * win_.sx, win_.sy),
                    engine::act::scaleTo(kTubePopStep, win_.sx, win_.sy)));
                engine::Sprite* bp = bumps_[i];
                // The pointers are captured by value because the loop's variables are gone when
                // this runs a second later.
                after(kTubeHideAfter, [tb, bp] {
                    tb->setVisible(false);
                    bp->setVisible(false);
                });
                stopHand();
                if (tubeCount_ == 5) return true;
            }
            return false;
        case 5:  // the wound: done at the first touch
            // Leaves the tag alone: dragTool calls complete(5) straight after, and that marks the
            // wound as treated.
            return wound_->getTag() == kPending && hits(wound_);
        case 6:  // the cream mask
            if (mask_->getTag() != kPending || !hits(mask_)) return false;
            stopHand();
            strokeOverlay(mask_, strokeFrom_, strokeTo_, kBackBrush, true);
            // The sound loop starts only on moves that leave the step unfinished, so the
            // completing move does not start it.
            if (fillMove(mask_)) return true;
            startLoop(row.sound);
            return false;
        case 7:  // water sprayed on, the mask washed off
            if (water_->getTag() != kPending || !hits(water_)) return false;
            stopHand();
            // The same stroke is laid on the water and taken off the mask, so the cream disappears
            // just where the spray passes.
            strokeOverlay(water_, strokeFrom_, strokeTo_, kBackBrush, true);
            strokeOverlay(mask_, strokeFrom_, strokeTo_, kBackBrush, false);
            if (water_->getOpacity() >= kFullFrom) {
                water_->setOpacity(255);
                water_->setTag(kTreated);
                mask_->setOpacity(0);
                return true;
            }
            water_->setOpacity(water_->getOpacity() + kFadeAmount);
            // Clamped at 0 because the mask may run out of opacity before the water is full.
            mask_->setOpacity(std::max(0, mask_->getOpacity() - kFadeAmount));
            t->runAction(engine::act::repeatForever(engine::act::make<engine::Animate>(
                PictureSequence(kWaterFrames, 1, kWaterFrameCount), kWaterFrameTime)));
            startLoop(row.sound);
            return false;
        case 8:  // the towel dries the water, tested on the mask's box
            // The water must have been marked as treated by step 7, and kDried below ends the
            // towel's work for good.
            if (water_->getTag() != kTreated || !hits(mask_)) return false;
            stopHand();
            strokeOverlay(water_, strokeFrom_, strokeTo_, kBackBrush, false);
            if (fadeMove(water_, kDryFrom)) {
                water_->setTag(kDried);
                return true;
            }
            startLoop(row.sound);
            return false;
        default:
            return false;
    }
}

// Puts the finished step's pictures in their final state, then lets the frame send the tool back.
// The work of the next step is not opened here but in stepCallback, after the row's delay.
void Girl_BackSpa::complete(int k) {
    engine::Sprite* t = tool(k);
    if (k >= 6) settleOverlays({mask_, water_});
    switch (k) {
        case 2:
            // The firing animation has to stop first, or its next frame would replace the resting
            // picture.
            t->stopAllActions();
            t->setTexture(kLaserResting);
            break;
        case 5:
            t->setVisible(false);
            wound_->setTag(kTreated);
            stopHand();
            // 41 frames of 0.1 s last 4.1 s; the tool's row holds a callback delay of 4.0 s, so
            // the next step waits for nearly the whole healing.
            wound_->runAction(engine::act::animate(
                PictureSequence(kWoundFrames, 1, kWoundFrameCount), kWoundFrameTime));
            break;
        case 6:
            mask_->setOpacity(255);
            mask_->setTag(kTreated);
            break;
        case 7:
            // Ends the endless spray animation started in work(), which would otherwise go on
            // changing the tool's picture.
            t->stopAllActions();
            t->setTexture(format(kWaterFrames, 1));
            break;
        default:
            break;
    }
    // The row's first number is the rest slot: tools 3 and 7 both use slot 2, since the second set
    // takes the places of the first. Tool 5 has -1, no slot, and is put back by stepCallback. k is
    // captured by value because the callback runs later.
    completeStep(k, kTools[k - 1].back, [this, k] { stepCallback(k); });
}

// Opens the next step once the finished one has played out. currentStep_ moves on first, and
// becomes 9 after the last tool.
void Girl_BackSpa::stepCallback(int k) {
    currentStep_ = k + 1;
    switch (k) {
        case 3:
            hintHand_->setRotation(90);
            pointHandAtTool(4);
            break;
        case 4:
            // No hand is pointed here: the set's entry in kFrame names tool 5 for the hand, with
            // its own delay.
            Tool_entry_Effect(2);
            break;
        case 5:
            // Returns the tool that complete() hid over the wound; it is moved before it is shown,
            // so it reappears in its slot.
            place(tool(5), layout_.rest[0]);
            tool(5)->setVisible(true);
            stopHand();
            pointHandAtTool(6);
            break;
        case 6:
            // Undoes the picture prepareTool gave the tool while it was in use.
            tool(6)->setTexture(kTool6Resting);
            stopHand();
            pointHandAtTool(7);
            break;
        case 7:
            stopHand();
            pointHandAtTool(8);
            break;
        case 8:
            stopHand();
            // Set 2 leaves as the activity ends, and there is no next tool to point at.
            Tool_entry_Effect(3);
            finishActivity();
            break;
        default:
            // Reached after steps 1 and 2, whose next tool is already resting in the panel.
            pointHandAtTool(k + 1);
            break;
    }
}
