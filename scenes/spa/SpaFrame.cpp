// The spa frame's mechanics; the activities' numbers live in their own tables.
#include "scenes/spa/SpaFrame.h"

#include <algorithm>
#include <cstdio>

#include "app/Effects.h"
#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "scenes/Levels.h"
#include "scenes/spa/HealingMark.h"

namespace {

constexpr const char* kToolPanelPicture = "Room_Cleaning_panel_Duskfell.png";
constexpr const char* kBottomStripPicture = "Burger_Maker_panel_Duskfell.png";
constexpr const char* kHintHandPicture = "Hint_hand_Duskfell.png";
constexpr const char* kHitMarkerPicture = "fire_Duskfell.png";
constexpr const char* kHintMarkerPicture = "Girl_HandNail_Decoration_Hint_Duskfell.png";
constexpr const char* kPickSound = "tap_sound_Duskfell.mp3";

constexpr engine::Vec2 kBottomStripAt{512, -60};
constexpr float kBottomStripScaleX = 1.2f;
constexpr float kToolPanelScaleX = 0.8f;
constexpr float kToolPanelRotation = 90;
constexpr engine::Vec2 kHintHandAt{134, 216};
constexpr float kHintHandScale = 1.2f;
// Off-screen until the first step places it under the finger.
constexpr engine::Vec2 kHitMarkerAt{1200, 854.436462f};
// Tools lie one level above the markers so a dragged tool covers them, and the hint hand stays
// above both.
constexpr int kBottomStripZ = 100, kMarkerZ = 100, kToolZ = 101, kHandZ = 1000, kHitZ = 2000;

constexpr float kSlide = 1.0f;         // a tool set sliding in or out
// This is shorter than kSlide, so the entering set starts while the leaving one still has 0.2 s to
// travel.
constexpr float kNextSetDelay = 0.8f;  // from a set leaving to the next entering
constexpr float kHandNear = 100, kHandFar = 130, kHandStroke = 0.5f;
constexpr float kPulseLow = 0.5f, kPulseHigh = 0.7f, kPulseStroke = 0.5f;
constexpr engine::Vec2 kCelebrationAt{512, 384};
// A fill completes from this opacity up, a fade or transfer from kEmptyFrom down, so 50 moves
// of 5 take an overlay from empty to full or back.
constexpr int kFullFrom = 245, kEmptyFrom = 10;

}  // namespace

// One slot more than there are tools, so tools are indexed by their step number from 1 and slot 0
// stays null.
SpaScene::SpaScene(int level, const SpaFrameLayout& layout)
    : ActivityScene(LevelEntryFor(level)),
      layout_(layout),
      tools_(size_t(layout.toolCount) + 1, nullptr) {}

// Out-of-range numbers give null instead of failing, which the loops and the pick test rely on.
engine::Sprite* SpaScene::tool(int k) const {
    return k >= 1 && k <= layout_.toolCount ? tools_[size_t(k)] : nullptr;
}

std::string SpaScene::format(const char* pattern, int k) {
    return PictureName(pattern, k);
}

engine::Sprite* SpaScene::addSprite(const std::string& picture, engine::Vec2 at, int z,
                                    float scale) {
    return addSprite(engine::Sprite::create(picture), at, z, scale);
}

engine::Sprite* SpaScene::addSprite(engine::Sprite* s, engine::Vec2 at, int z, float scale) {
    if (!s) return nullptr;
    s->setScale(win_.sx * scale, win_.sy * scale);
    place(s, at);
    addChild(s, z);
    return s;
}

engine::Sprite* SpaScene::addMark(const std::string& picture, engine::Vec2 at, int z) {
    return addSprite(HealingMark::create(picture), at, z);
}

// Both kinds of mark shrink through the action; only a HealingMark is also told its final scale,
// so plain sprites can be passed too.
void SpaScene::shrinkMark(engine::Sprite* mark, float scale, float seconds) {
    if (!mark) return;
    mark->runAction(engine::act::scaleTo(seconds, scale * win_.sx, scale * win_.sy));
    if (auto* healing = dynamic_cast<HealingMark*>(mark)) healing->heal(scale * win_.sx);
}

StrokeOverlay* SpaScene::addOverlay(const std::string& picture, engine::Vec2 at,
                                    const engine::Sprite* body, int z, float scale) {
    auto* overlay = StrokeOverlay::create(picture);
    if (!addSprite(overlay, at, z, scale)) return nullptr;
    overlay->clipTo(body);
    return overlay;
}

// Hands back where the last move ended and remembers this one, so successive strokes join without
// gaps. The first move of a drag gets its own point: moves at x 100, 110, 125 yield the segments
// 100-100, 100-110, 110-125. Call it once per move, since a second call would return the current
// point.
engine::Vec2 SpaScene::strokeStart(engine::Vec2 now) {
    engine::Vec2 from = strokeGoing_ ? strokeAt_ : now;
    strokeGoing_ = true;
    strokeAt_ = now;
    return from;
}

void SpaScene::strokeOverlay(StrokeOverlay* overlay, engine::Vec2 from, engine::Vec2 to,
                             const OverlayBrush& brush, bool on) {
    if (!overlay) return;
    OverlayBrush inWindow{brush.width * win_.sx,
                          brush.height * win_.sy,
                          {brush.offset.x * win_.sx, brush.offset.y * win_.sy}};
    overlay->stroke(toWindow(from), toWindow(to), inWindow, on);
}

// Null entries and plain sprites fail the cast and are skipped, so callers may list whatever
// overlays they have.
void SpaScene::settleOverlays(std::initializer_list<engine::Sprite*> overlays) {
    for (engine::Sprite* o : overlays)
        if (auto* stroked = dynamic_cast<StrokeOverlay*>(o)) stroked->settle();
}

// The position is read once, here, so the marker does not follow a target that moves later. It
// stays hidden until pulseMarker shows it.
engine::Sprite* SpaScene::addHintMarker(const engine::Node* target) {
    engine::Sprite* m = addSprite(kHintMarkerPicture, designPosition(target), kMarkerZ);
    if (m) m->setVisible(false);
    return m;
}

void SpaScene::buildContent() {
    currentStep_ = 1;
    activeTool_ = kActiveNone;
    bottomStrip_ = addSprite(kBottomStripPicture, kBottomStripAt, kBottomStripZ);
    if (bottomStrip_) bottomStrip_->setScaleX(win_.sx * kBottomStripScaleX);
    Create_Char(0);
    Create_tool_Panel(0);
    hintHand_ = addSprite(kHintHandPicture, kHintHandAt, kHandZ, kHintHandScale);
    if (hintHand_) {
        hintHand_->setRotation(layout_.handRotation);
        hintHand_->setVisible(false);
    }
    // Hidden for good in this frame, yet needed: hits() tests its bounding box against the
    // targets.
    hitMarker_ = addSprite(kHitMarkerPicture, kHitMarkerAt, kHitZ);
    if (hitMarker_) hitMarker_->setVisible(false);
}

void SpaScene::finishBuild() {
    Tool_entry_Effect(1);
}

void SpaScene::Create_tool_Panel(int) {
    toolPanel_ = addSprite(kToolPanelPicture, layout_.panelPosition);
    if (toolPanel_) {
        // Only the picture's own width is changed; after the quarter turn below, that is the
        // panel's height on screen.
        toolPanel_->setScaleX(win_.sx * kToolPanelScaleX);
        toolPanel_->setRotation(kToolPanelRotation);
    }
    // Only as many tools as the layout has parking places for.
    int count = std::min(layout_.toolCount, int(layout_.parked.size()));
    for (int k = 1; k <= count; ++k) {
        tools_[size_t(k)] =
            addSprite(format(layout_.toolPattern, k), layout_.parked[size_t(k - 1)], kToolZ);
        // The resting opacity doubles as the "can be picked" state, tested in onTouchBegan and
        // before the hand points at a tool.
        if (tools_[size_t(k)]) tools_[size_t(k)]->setOpacity(kResting);
    }
}

// Builds one timeline on the scene from the layout's row n; other numbers do nothing. With
// kRightPanelFrame, row 2 sends tools 1-4 out at 0 s, brings 5-8 in at 0.8 s and points the hand
// at tool 5 at 2.3 s, half a second after the slide ends.
void SpaScene::Tool_entry_Effect(int n) {
    if (n < 1 || n > 3) return;
    const SpaToolSetMove& m = layout_.sets[size_t(n - 1)];
    auto leave = [this, m] {
        // A first number of 0 means that no set leaves; the test keeps the loop from running then.
        for (int k = m.leaveFirst; m.leaveFirst > 0 && k <= m.leaveLast; ++k)
            if (engine::Sprite* t = tool(k)) {
                // Only x changes: the tool goes out along its own row, counted from the set's
                // first tool. When tools 5-8 leave, tool 6 keeps the height of rest[1].
                engine::Vec2 to{layout_.leaveX, layout_.rest[size_t(k - m.leaveFirst)].y};
                t->runAction(engine::act::easeBackOut(engine::act::moveTo(kSlide, toWindow(to))));
            }
    };
    // Where entering tool k comes to rest.
    auto restOf = [this, m](int k) { return layout_.rest[size_t(m.enterSlot + k - m.enterFirst)]; };
    // With enterSlot 1 and enterFirst 9, as in set 3 of kRightPanelFrame, tool 9 rests at rest[1]
    // and tool 10 at rest[2].
    auto enter = [this, m, restOf] {
        for (int k = m.enterFirst; m.enterFirst > 0 && k <= m.enterLast; ++k)
            if (engine::Sprite* t = tool(k))
                t->runAction(
                    engine::act::easeBackIn(engine::act::moveTo(kSlide, toWindow(restOf(k)))));
    };
    // Runs after the delay, so it looks at the tool's state at that moment, when the player may
    // already have picked it.
    auto hand = [this, m, restOf] {
        engine::Sprite* t = tool(m.handTool);
        // A tool already taken needs no pointing at.
        if (!t || !hintHand_ || t->getOpacity() != kResting) return;
        stopHand();
        // The tool's resting place, not where it is: its slide may end in this very frame.
        bool entering = m.handTool >= m.enterFirst && m.handTool <= m.enterLast;
        engine::Vec2 at = entering ? restOf(m.handTool) : designPosition(t);
        // Starting at the near point keeps the hand's first stroke short, instead of crossing the
        // screen from wherever it was last.
        if (m.placeHand) placeHandAt(at + engine::Vec2{layout_.handSide * kHandNear, 0});
        pointHandBeside(at, m.handRaise);
    };

    bool leaves = m.leaveFirst > 0, enters = m.enterFirst > 0;
    std::vector<engine::act::Ptr> timeline;
    if (leaves) timeline.push_back(engine::act::callFunc(leave));
    if (enters) {
        // The pause only makes room for a leaving set; without one the new tools start at once.
        if (leaves) timeline.push_back(engine::act::delay(kNextSetDelay));
        timeline.push_back(engine::act::callFunc(enter));
        if (m.handTool > 0) {
            timeline.push_back(engine::act::delay(m.handDelay));
            timeline.push_back(engine::act::callFunc(hand));
        }
    }
    if (!timeline.empty()) runAction(engine::act::make<engine::Sequence>(std::move(timeline)));
}

// Boxes are compared, not pixels, so transparent corners count as touching. A missing target or
// marker is no hit.
bool SpaScene::hits(const engine::Node* n) const {
    return n && hitMarker_ && hitMarker_->getBoundingBox().intersectsRect(n->getBoundingBox());
}

void SpaScene::stopHand() {
    if (!hintHand_) return;
    hintHand_->stopAllActions();
    hintHand_->setVisible(false);
}

// The hand first travels to the far point from wherever it is, and show() comes only after that
// stroke. A hand hidden by stopHand therefore makes this approach unseen. The old actions are
// stopped first, or two loops would pull it at once.
void SpaScene::pointHand(engine::Vec2 far, engine::Vec2 near) {
    if (!hintHand_) return;
    hintHand_->stopAllActions();
    hintHand_->runAction(engine::act::repeatForever(
        engine::act::sequence(engine::act::moveTo(kHandStroke, toWindow(far)), engine::act::show(),
                              engine::act::moveTo(kHandStroke, toWindow(near)))));
}

// Unlike pointHand, this jumps to the near point and shows the hand before the first stroke, so it
// is visible at once.
void SpaScene::pointHandFromNear(engine::Vec2 far, engine::Vec2 near) {
    if (!hintHand_) return;
    hintHand_->stopAllActions();
    place(hintHand_, near);
    hintHand_->runAction(engine::act::repeatForever(engine::act::sequence(
        engine::act::show(), engine::act::moveTo(kHandStroke, toWindow(far)), engine::act::show(),
        engine::act::moveTo(kHandStroke, toWindow(near)))));
}

// Uses the tool's present position, so call it only when the tool is at rest; Tool_entry_Effect
// passes the resting place to pointHandBeside instead.
void SpaScene::pointHandAtTool(int k, float raise) {
    if (engine::Sprite* t = tool(k)) pointHandBeside(designPosition(t), raise);
}

// With handSide -1 and raise 20, a tool at (900, 400) has the hand swing between (770, 420) and
// (800, 420).
void SpaScene::pointHandBeside(engine::Vec2 toolAt, float raise) {
    engine::Vec2 at = toolAt + engine::Vec2{0, raise};
    pointHand(at + engine::Vec2{layout_.handSide * kHandFar, 0},
              at + engine::Vec2{layout_.handSide * kHandNear, 0});
}

// The hand is on the left here whatever handSide says: a target at x 500 gets strokes between 370
// and 400.
void SpaScene::pointHandAt(engine::Vec2 design) {
    pointHand(design - engine::Vec2{kHandFar, 0}, design - engine::Vec2{kHandNear, 0});
}

// Stopping the old actions first lets this be called again on a pulsing marker without stacking
// two loops.
void SpaScene::pulseMarker(engine::Node* marker) {
    if (!marker) return;
    marker->stopAllActions();
    marker->runAction(engine::act::repeatForever(engine::act::sequence(
        engine::act::show(),
        engine::act::scaleTo(kPulseStroke, kPulseLow * win_.sx, kPulseLow * win_.sy),
        engine::act::scaleTo(kPulseStroke, kPulseHigh * win_.sx, kPulseHigh * win_.sy))));
}

void SpaScene::stopMarker(engine::Node* marker) {
    if (!marker) return;
    marker->stopAllActions();
    marker->setVisible(false);
}

void SpaScene::startLoop(const char* sound) {
    // Drags may call this on every move: the flag lets only the first one start the sound. A
    // different sound is also ignored until stopLoop clears the flag.
    if (!sound || Is_Effect_Sound_Playing) return;
    Is_Effect_Sound_Playing = true;
    Effect_sound = engine::AudioEngine::shared().playEffect(sound, true);
}

void SpaScene::stopLoop() {
    Is_Effect_Sound_Playing = false;
    engine::AudioEngine::shared().stopEffect(Effect_sound);
}

// The test comes before the step, so the completing move is the one after full is reached: from 0,
// 49 moves of 5 give 245 and the 50th sets 255 and returns true. The highest value still raised is
// 244, so the sum cannot pass 255.
bool SpaScene::fillMove(engine::Node* overlay) {
    if (overlay->getOpacity() >= kFullFrom) {
        overlay->setOpacity(255);
        return true;
    }
    overlay->setOpacity(overlay->getOpacity() + kFadeAmount);
    return false;
}

// Mirror of fillMove with the caller's threshold. Keep it at 4 or more, so that a step of 5 cannot
// take the opacity below zero.
bool SpaScene::fadeMove(engine::Node* overlay, int threshold) {
    if (overlay->getOpacity() <= threshold) {
        overlay->setOpacity(0);
        return true;
    }
    overlay->setOpacity(overlay->getOpacity() - kFadeAmount);
    return false;
}

// The source alone decides completion. From 255 and 0, 49 moves give 10 and 245, and the 50th
// settles both at 0 and 255. Water that starts higher is capped at 255 while the source goes on
// fading.
bool SpaScene::transferMove(engine::Node* source, engine::Node* water) {
    if (source->getOpacity() <= kEmptyFrom) {
        source->setOpacity(0);
        water->setOpacity(255);
        return true;
    }
    source->setOpacity(source->getOpacity() - kFadeAmount);
    water->setOpacity(std::min(255, water->getOpacity() + kFadeAmount));
    return false;
}

// The wait is an action of the scene itself, so stopping all the scene's actions would also drop
// the callback.
void SpaScene::after(float seconds, std::function<void()> fn) {
    runAction(
        engine::act::sequence(engine::act::delay(seconds), engine::act::callFunc(std::move(fn))));
}

void SpaScene::endStep() {
    // Drags are ignored from here until onTouchBegan picks the next tool. currentStep_ is not
    // advanced here.
    activeTool_ = kActiveBlocked;
    stopLoop();
    // Stored before the request because Particle receives only a float and reads the point from
    // the scene.
    celebrationPoint_ = {int(kCelebrationAt.x), int(kCelebrationAt.y)};
    RequestCelebration(this, &SpaScene::Particle);
}

void SpaScene::completeStep(int k, const SpaReturn& back, std::function<void()> callback) {
    endStep();
    engine::Sprite* t = tool(k);
    // An explicit position wins over a rest slot; with neither, the tool stays where it was
    // dropped.
    if (t && (back.to || back.slot >= 0)) {
        engine::Vec2 home = toWindow(back.to ? *back.to : layout_.rest[size_t(back.slot)]);
        if (back.wait > 0)
            t->runAction(engine::act::sequence(engine::act::delay(back.wait),
                                               engine::act::moveTo(back.duration, home)));
        else
            t->runAction(engine::act::moveTo(back.duration, home));
    }
    // The delay counts from now, not from the tool's arrival: with wait 0.5, duration 1 and
    // callbackDelay 1, the callback would run half a second before the tool is home.
    after(back.callbackDelay, std::move(callback));
}

void SpaScene::finishActivity() {
    stopHand();
    unfoldSettingPanel();
    ComleteView(0);
}

void SpaScene::Particle(float) {
    celebration_ = PlayCelebration(this, {float(celebrationPoint_.x), float(celebrationPoint_.y)});
    cheerFaces();
}

void SpaScene::ComleteView(float) {
    // Further calls are ignored, so the completion view cannot be stacked twice.
    if (completionShown_) return;
    completionShown_ = true;
    showCompletionView([this](engine::Node* sender) { BlackBG_clicked(sender); });
}

bool SpaScene::onTouchBegan(engine::Touch* touch, engine::Event*) {
    engine::Vec2 local = convertToNodeSpace(touch->getLocation());
    // Two coordinate spaces are in play: the tool's bounding box is tested against the local
    // point, while place and prepareTool take the design point.
    engine::Vec2 p = toDesign(local);
    strokeGoing_ = false;  // a new drag: its stroke starts afresh
    engine::Sprite* t = tool(currentStep_);
    // Only the current step's tool can be picked, and only once, as picking changes its opacity. A
    // touch that misses leaves activeTool_ alone, so a tool picked earlier goes on being dragged
    // from the new touch.
    if (t && t->getOpacity() == kResting && t->getBoundingBox().containsPoint(local)) {
        engine::AudioEngine::shared().playEffect(kPickSound);
        activeTool_ = currentStep_;
        place(t, p);
        t->setOpacity(kPicked);
        // Must come before prepareTool, which may set the hand pointing at the tool's target;
        // stopping it afterwards would hide that hint.
        stopHand();
        prepareTool(activeTool_, p);
    }
    // Every touch is claimed, so the drags of an attached tool reach the moved handler.
    return true;
}

void SpaScene::onTouchMoved(engine::Touch* touch, engine::Event*) {
    if (activeTool_ == kActiveNone || activeTool_ == kActiveBlocked) return;
    dragTool(activeTool_, toDesign(convertToNodeSpace(touch->getLocation())));
}

// The tool stays active after the finger lifts; only the stroke and the sound end, and the next
// drag carries on with it.
void SpaScene::onTouchEnded(engine::Touch*, engine::Event*) {
    strokeGoing_ = false;
    stopLoop();
}

void SpaScene::addPhotoInterface(std::vector<engine::Node*>& out) const {
    out.insert(out.end(), {toolPanel_, bottomStrip_, hintHand_, hitMarker_});
    // Ends at the first null, which tool() also returns past the last number, so tools after a gap
    // would be left out.
    for (int k = 1; tool(k); ++k) out.push_back(tool(k));
}
