// The room cleaning's room, tool bar and five steps. Steps 1 to 3 are dragged by the player,
// steps 4 and 5 are timed sequences started by the pick alone.
#include "scenes/spa/Room_Cleaning.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/audio.h"

namespace {

// The bar holds all five tools at once, so the frame's sets and rest slots are unused here.
constexpr SpaFrameLayout kFrame = {
    .toolPattern = "Room_Cleaning_Panel_Item_%d_Duskfell.png",
    .toolCount = Room_Cleaning::kToolCount,
    .rest = {},
    .parked = {{{245, 968}, {352, 968}, {522, 968}, {687, 968}, {789, 968}}},
    .leaveX = 1224,
    .panelPosition = {512, 968},
    .handSide = -1,
    .handRotation = 180,
    .sets = {},
};

// The barX values match the x values parked in kFrame, so a slide changes only a tool's height.
// Change both tables together, or the tools will travel diagonally.
struct RoomTool {
    float barX;           // the tool's x on the bar, in and out
    engine::Vec2 workAt;  // where its working picture flies when it is picked
};

// clang-format off
constexpr RoomTool kTools[] = {
    {245, {248, 194}},  // 1 basket for the clothes
    {352, {248, 194}},  // 2 duster for the webs
    {522, {248, 384}},  // 3 broom for the dust
    {687, {300, 524}},  // 4 spray for the window
    {789, {190, 434}},  // 5 jug for the plants
};
// clang-format on
static_assert(std::size(kTools) == Room_Cleaning::kToolCount);

// kOutY is also the parked height in kFrame, so a bar that has left stands exactly where it was
// built and can enter again.
constexpr float kBarInY = 701, kToolInY = 702, kOutY = 968;
constexpr float kBarX = 512;
constexpr float kBarSlide = 1;

// kClothes and kBasket are paired by index: the piece starting at (920, 279) ends at (274, 248),
// and collectClothes accepts it nowhere else.
constexpr engine::Vec2 kClothes[] = {{920, 279}, {221, 361}, {465, 262}, {590, 418}, {907, 389}};
constexpr engine::Vec2 kBasket[] = {{274, 248}, {272, 258}, {215, 206}, {310, 247}, {259, 230}};
constexpr engine::Vec2 kWebs[] = {{115, 625}, {601, 338}, {499, 641}, {484, 507}, {791, 513}};
constexpr engine::Vec2 kBroomDust[] = {{122, 186}, {494, 198}, {742, 175}};
constexpr engine::Vec2 kGlassDust[] = {{253, 587}, {368, 587}};
constexpr engine::Vec2 kPlants[] = {{105, 430}, {113, 485}};
static_assert(std::size(kClothes) == 5 && std::size(kBasket) == 5 && std::size(kWebs) == 5);
static_assert(std::size(kBroomDust) == 3 && std::size(kGlassDust) == 2 && std::size(kPlants) == 2);
constexpr engine::Vec2 kWorkParked{-200, 384};
// Clothes and their basket copies are drawn above the working pictures, so the basket lies behind
// what is put into it.
constexpr int kWorkZ = 100, kClothesZ = 200;

constexpr const char* kPickSound = "tap_sound_Duskfell.mp3";
constexpr const char* kThrowSound = "throw_Duskfell.mp3";
constexpr const char* kWipeSound = "towel_playing_Duskfell.mp3";
constexpr const char* kBroomResting = "Room_Cleaning_Tool_3_USE_Duskfell.png";
constexpr const char* kBroomFrames = "Room_Cleaning_jadu_%d_Duskfell.png";
constexpr const char* kSprayFrames = "Room_Cleaning_spray_%d_Duskfell.png";
constexpr const char* kJugFrames = "Room_Cleaning_juganimation_%d_Duskfell.png";

// The duster and the broom work a little below and left of the finger.
constexpr engine::Vec2 kWipeOffset{-30, 30};
// Dirt at or below this opacity is removed by the next contact. From 255 in steps of 5, 49
// contacts bring it to 10 and the 50th clears it.
constexpr int kWipedFrom = 10;
constexpr float kWorkFlight = 1;
constexpr float kLeaveTime = 1.5f, kNextStepDelay = 1.5f;
constexpr float kHandRaise = 50, kHandFar = 130, kHandNear = 100, kHandStroke = 1;
constexpr float kWipeHandRotation = 90;

// The spray's and the jug's timelines, in seconds from the pick.
constexpr float kAnimStart = 1;
constexpr float kSprayFrameTime = 0.2f, kJugFrameTime = 0.3f;
// The glass fade runs from 5.5 s to 9 s, while the step ends at 8.5 s, so the bar is already
// returning during the last half second of the fade.
constexpr float kGlassFadeAt = 5.5f, kGlassFade = 3.5f, kSprayDoneAt = 8.5f;
constexpr float kPlantFadeAt = 5.5f, kPlantFade = 3.5f, kJugDoneAt = 6.5f;

}  // namespace

// The base keeps a reference to kFrame, not a copy, so the layout must have static storage.
Room_Cleaning::Room_Cleaning() : SpaScene(14, kFrame) {}

// Replaces the frame's build and does not call it, so this scene has no bottom strip and no hit
// marker. The panel has to be created before the entry effect, which slides whatever toolPanel_
// and tool() return at that moment. The entry called here is this class's own version, which hides
// the frame's set-based one.
void Room_Cleaning::buildContent() {
    currentStep_ = 1;
    activeTool_ = kActiveNone;
    Create_Char(0);
    Create_tool_Panel(0);
    Tool_entry_Effect(0);
    hintHand_ = addSprite("Hint_hand_Duskfell.png", {134, 216}, 1000, 1.2f);
    if (hintHand_) {
        hintHand_->setRotation(layout_.handRotation);
        hintHand_->setVisible(false);
    }
}

void Room_Cleaning::Create_world(int) {
    // A piece of dirt carries its own state: the tag tells whether it is still to be treated, and
    // for webs and dust heaps the opacity tells how much is left.
    auto pending = [](engine::Sprite* s) {
        if (s) {
            s->setTag(kPending);
            s->setOpacity(255);
        }
        return s;
    };
    // One loop serves arrays of 5, 3 and 2 entries, so the shorter ones are guarded by their size.
    // Index i holds picture number i + 1.
    for (size_t i = 0; i < 5; ++i) {
        int k = int(i) + 1;
        if (i < broomDust_.size())
            broomDust_[i] = pending(
                addSprite(format("Room_Cleaning_JaduDust_%d_Duskfell.png", k), kBroomDust[i]));
        // This bound covers plants_ as well, which has the same size as glassDust_.
        if (i < glassDust_.size()) {
            glassDust_[i] =
                addSprite(format("Room_Cleaning_GlassDust_%d_Duskfell.png", k), kGlassDust[i]);
            plants_[i] =
                addSprite(format("Room_Cleaning_Tool_5_Plant_%d_Duskfell.png", k), kPlants[i]);
            // The second plant picture is transparent rather than hidden, so that the fade-in of
            // step 5 can bring it up.
            if (plants_[i]) plants_[i]->setOpacity(i == 0 ? 255 : 0);
        }
        workPictures_[i] =
            addSprite(format("Room_Cleaning_Tool_%d_USE_Duskfell.png", k), kWorkParked, kWorkZ);
        std::string piece = format("Room_Cleaning_Tool_1_Clothes_%d_Duskfell.png", k);
        clothes_[i] = pending(addSprite(piece, kClothes[i], kClothesZ));
        basketCopies_[i] = addSprite(piece, kBasket[i], kClothesZ);
        // The hidden copy still matters before it is shown: its box is the drop target and its
        // position is the end of the hand's hint stroke.
        if (basketCopies_[i]) basketCopies_[i]->setVisible(false);
        webs_[i] = pending(
            addSprite(format("Room_Cleaning_Tool_2_SpiderWeb_%d_Duskfell.png", k), kWebs[i]));
    }
}

void Room_Cleaning::Create_tool_Panel(int) {
    toolPanel_ = addSprite("Room_Cleaning_panel_Duskfell.png", layout_.panelPosition);
    for (int k = 1; k <= kToolCount; ++k) {
        tools_[size_t(k)] =
            addSprite(format(layout_.toolPattern, k), layout_.parked[size_t(k - 1)], 101);
        // Full opacity is what onTouchBegan tests for, so a tool with any other value could not be
        // picked.
        if (tools_[size_t(k)]) tools_[size_t(k)]->setOpacity(kResting);
    }
}

void Room_Cleaning::Tool_entry_Effect(int) {
    auto slide = [this](engine::Node* n, engine::Vec2 to) {
        if (!n) return;
        // A tool can be picked while the bar is still sliding in. Stopping the old slide first
        // keeps two moves from pulling the same node in opposite directions.
        n->stopAllActions();
        n->runAction(engine::act::easeBackIn(engine::act::moveTo(kBarSlide, toWindow(to))));
    };
    slide(toolPanel_, {kBarX, kBarInY});
    for (int k = 1; k <= kToolCount; ++k) slide(tool(k), {kTools[k - 1].barX, kToolInY});
}

void Room_Cleaning::Tool_Exit_Effect(int) {
    auto slide = [this](engine::Node* n, engine::Vec2 to) {
        if (!n) return;
        n->stopAllActions();
        n->runAction(engine::act::easeBackIn(engine::act::moveTo(kBarSlide, toWindow(to))));
    };
    slide(toolPanel_, {kBarX, kOutY});
    for (int k = 1; k <= kToolCount; ++k) slide(tool(k), {kTools[k - 1].barX, kOutY});
}

// Unlike the frame's version, this one neither attaches the tool to the finger nor marks it
// picked: the tool leaves with the bar and its working picture takes over. activeTool_ is set
// before prepareTool, and from then on the frame passes drags to dragTool.
bool Room_Cleaning::onTouchBegan(engine::Touch* touch, engine::Event*) {
    engine::Vec2 local = convertToNodeSpace(touch->getLocation());
    engine::Sprite* t = tool(currentStep_);
    // The tools keep their opacity: a touch on the step's tool while the bar is still leaving
    // picks it again and starts its work afresh.
    if (t && t->getOpacity() == kResting && t->getBoundingBox().containsPoint(local)) {
        engine::AudioEngine::shared().playEffect(kPickSound);
        activeTool_ = currentStep_;
        Tool_Exit_Effect(0);
        stopHand();
        prepareTool(activeTool_, toDesign(local));
    }
    return true;
}

// Sends the working picture in, then either starts the hint for a dragged step or the timers of a
// self-running one. The pick point is not used.
void Room_Cleaning::prepareTool(int k, engine::Vec2) {
    if (k < 1 || k > kToolCount) return;
    if (engine::Sprite* w = workPicture(k))
        w->runAction(engine::act::moveTo(kWorkFlight, toWindow(kTools[k - 1].workAt)));
    switch (k) {
        case 1:
            pointAtClothes();
            break;
        case 2:
            // The turned hand also serves the broom in step 3, since nothing turns it back.
            if (hintHand_) hintHand_->setRotation(kWipeHandRotation);
            pointAtFirstPending(webs_);
            break;
        case 3:
            pointAtFirstPending(broomDust_);
            break;
        case 4:
            startSpray();
            break;
        case 5:
            startWatering();
            break;
        default:
            break;
    }
}

// Looks for the first piece still pending and loops the hand from it to its basket copy. For the
// first piece that is from (920, 329) to (274, 298), both raised by 50. With nothing pending the
// hand is left as it is.
void Room_Cleaning::pointAtClothes() {
    if (!hintHand_) return;
    for (size_t j = 0; j < clothes_.size(); ++j) {
        if (!clothes_[j] || clothes_[j]->getTag() != kPending) continue;
        engine::Vec2 from = designPosition(clothes_[j]) + engine::Vec2{0, kHandRaise};
        engine::Vec2 to = designPosition(basketCopies_[j]) + engine::Vec2{0, kHandRaise};
        hintHand_->stopAllActions();
        // The zero-length move puts the hand back on the piece at the start of every cycle, so it
        // only ever strokes towards the basket.
        hintHand_->runAction(engine::act::repeatForever(engine::act::sequence(
            engine::act::show(), engine::act::moveTo(0, toWindow(from)), engine::act::show(),
            engine::act::moveTo(kHandStroke, toWindow(to)))));
        return;
    }
}

template <size_t N>
void Room_Cleaning::pointAtFirstPending(const std::array<engine::Sprite*, N>& targets) {
    if (!hintHand_) return;
    for (engine::Sprite* s : targets) {
        if (!s || s->getTag() != kPending) continue;
        engine::Vec2 at = designPosition(s);
        // For the web at (601, 338) the hand swings between x 471 and x 501, always left of the
        // target.
        engine::Vec2 far = at - engine::Vec2{kHandFar, 0}, near = at - engine::Vec2{kHandNear, 0};
        hintHand_->stopAllActions();
        // Starting at the far point keeps the first stroke from crossing the room from wherever
        // the hand last stood.
        placeHandAt(far);
        hintHand_->runAction(engine::act::repeatForever(engine::act::sequence(
            engine::act::show(), engine::act::moveTo(kHandStroke, toWindow(far)),
            engine::act::show(), engine::act::moveTo(kHandStroke, toWindow(near)))));
        return;
    }
}

// Reached only while a tool is active and not blocked, so completing a step cuts off the drags
// that follow. Step 1 reports its own completion from collectClothes.
void Room_Cleaning::dragTool(int k, engine::Vec2 p) {
    switch (k) {
        case 1:
            collectClothes(p);
            break;
        case 2:
            if (wipe(2, webs_, webCount_, p)) completeRoomStep(2);
            break;
        case 3:
            if (wipe(3, broomDust_, dustCount_, p)) completeRoomStep(3);
            break;
        default:  // the spray and the jug work by themselves
            break;
    }
}

// A move either picks up the first pending piece under the finger or carries on with the one
// already held. carrying_ is not reset when the finger lifts, so the next drag moves the same
// piece on, wherever it begins.
void Room_Cleaning::collectClothes(engine::Vec2 p) {
    engine::Vec2 local = toWindow(p);
    for (size_t j = 0; j < clothes_.size(); ++j) {
        engine::Sprite* piece = clothes_[j];
        if (!carrying_ && piece && piece->getTag() == kPending &&
            piece->getBoundingBox().containsPoint(local)) {
            stopHand();
            carrying_ = true;
            carriedPiece_ = int(j) + 1;
        }
        if (!carrying_) continue;
        // Only the carried piece moves, and only its own basket copy takes it.
        engine::Sprite* held = clothes(carriedPiece_);
        engine::Sprite* copy = basketCopy(carriedPiece_);
        if (!held || !copy) continue;
        place(held, p);
        // Touching boxes are enough for a drop; the piece need not be released or centred. It
        // vanishes and its copy appears at the fixed place in the basket.
        if (!held->getBoundingBox().intersectsRect(copy->getBoundingBox())) continue;
        held->setTag(kTreated);
        held->setVisible(false);
        copy->setVisible(true);
        carrying_ = false;
        ++clothesCount_;
        engine::AudioEngine::shared().playEffect(kThrowSound);
        // Called after the tag has changed, so the hint goes to the next piece. After the fifth
        // piece nothing is pending and the hand stays hidden.
        pointAtClothes();
    }
    if (clothesCount_ == int(clothes_.size())) completeRoomStep(1);
}

template <size_t N>
bool Room_Cleaning::wipe(int k, std::array<engine::Sprite*, N>& targets, int& count,
                         engine::Vec2 p) {
    engine::Sprite* w = workPicture(k);
    if (!w) return false;
    place(w, p + kWipeOffset);
    // Targets are tested one by one, so a single move can wear down several that overlap the tool.
    // The hint stays until the first contact.
    for (engine::Sprite* s : targets) {
        if (!s || s->getTag() != kPending ||
            !w->getBoundingBox().intersectsRect(s->getBoundingBox()))
            continue;
        stopHand();
        if (s->getOpacity() <= kWipedFrom) {
            if (k == 3) {
                // The sweep loops forever, so it has to be stopped before the resting picture is
                // set, or its next frame would replace it.
                w->stopAllActions();
                w->setTexture(kBroomResting);
            }
            s->setOpacity(0);
            s->setTag(kTreated);
            ++count;
            stopLoop();
            pointAtFirstPending(targets);
        } else {
            s->setOpacity(s->getOpacity() - kFadeAmount);
            if (k == 3) {
                // The sweep restarts from its first frame on every stroke.
                w->stopAllActions();
                w->runAction(engine::act::repeatForever(
                    engine::act::animate(PictureSequence(kBroomFrames, 2, 18), 0.1f)));
            }
            // Called on every rubbing move, but startLoop ignores calls while a loop is running,
            // so the sound does not stack.
            startLoop(kWipeSound);
        }
    }
    return count == int(N);
}

void Room_Cleaning::leaveRoom(engine::Node* n) {
    if (!n) return;
    engine::Vec2 to{1224, designPosition(n).y};
    n->runAction(engine::act::easeBackInOut(engine::act::moveTo(kLeaveTime, toWindow(to))));
}

// Ends steps 1 to 3. Input is blocked first, so later moves of the same drag cannot count the step
// twice. currentStep_ advances only when the bar comes back, after 1.5 s, the same time the
// working picture takes to leave.
void Room_Cleaning::completeRoomStep(int k) {
    activeTool_ = kActiveBlocked;
    stopLoop();
    celebrationPoint_ = {512, 384};
    RequestCelebration<SpaScene>(this, &SpaScene::Particle);
    leaveRoom(workPicture(k));
    // The copies are separate sprites, so they must be sent out along with the basket or they
    // would stay hanging in the room.
    if (k == 1)
        for (engine::Sprite* copy : basketCopies_) leaveRoom(copy);
    after(kNextStepDelay, [this, k] {
        Tool_entry_Effect(0);
        currentStep_ = k + 1;
    });
}

// The three timers are independent and all count from the pick. Without a working picture none is
// set, and the room stays at step 4.
void Room_Cleaning::startSpray() {
    engine::Sprite* w = workPicture(4);
    if (!w) return;
    after(kAnimStart, [w] {
        // kAnimStart equals kWorkFlight, so the flight is over by now. With a shorter start time
        // this stop would freeze the picture on its way in.
        w->stopAllActions();
        w->runAction(engine::act::animate(PictureSequence(kSprayFrames, 2, 32), kSprayFrameTime));
    });
    after(kGlassFadeAt, [this] {
        for (engine::Sprite* g : glassDust_)
            if (g) g->runAction(engine::act::fadeOut(kGlassFade));
    });
    after(kSprayDoneAt, [this, w] {
        // A second run of a doubled pick must not call the bar back over a jug at work.
        if (activeTool_ == 5) return;
        currentStep_ = 5;
        leaveRoom(w);
        Tool_entry_Effect(0);
    });
}

// Built like startSpray, but as the last step it neither advances currentStep_ nor recalls the
// bar.
void Room_Cleaning::startWatering() {
    engine::Sprite* w = workPicture(5);
    if (!w) return;
    after(kAnimStart, [w] {
        w->stopAllActions();
        w->runAction(engine::act::animate(PictureSequence(kJugFrames, 2, 19), kJugFrameTime));
    });
    after(kPlantFadeAt, [this] {
        // Both plant pictures change over the same 3.5 s, so one dissolves into the other. The jug
        // leaves at 6.5 s, while the fade goes on until 9 s.
        if (plants_[0]) plants_[0]->runAction(engine::act::fadeOut(kPlantFade));
        if (plants_[1]) plants_[1]->runAction(engine::act::fadeIn(kPlantFade));
    });
    after(kJugDoneAt, [this, w] { leaveRoom(w); });
}
