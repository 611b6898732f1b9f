// How a limb spa builds its cast and plays its steps from its tables.
#include "scenes/spa/LimbSpa.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/audio.h"

namespace {

// The number is filled in with 1 to 9, one picture for each frame of the cut.
constexpr const char* kNailCutterFrames = "Girl_HandSpa_NailCutter_Animation_%d_Duskfell.png";
constexpr int kNailCutterFrameCount = 9;
// Nine frames at this pace make one cut last 0.18 seconds.
constexpr float kNailCutterFrameTime = 0.02f;
// Wounds and band-aids share this order, and each wound is added before its band-aid.
constexpr int kWoundZ = 100;
// The shower's y is capped here however far the finger goes: a touch at y 600 puts it at 487.
constexpr float kShowerTop = 487;
// Used while a shower row asks for it; the centre anchor has to be put back afterwards, or the
// tool would sit off its place by the difference.
constexpr engine::Vec2 kShowerAnchor{0.5f, 0.8f};
constexpr engine::Vec2 kCentreAnchor{0.5f, 0.5f};
constexpr float kShrinkTime = 0.3f, kPimpleShrunk = 0.2f;
// Longer than the 0.3 seconds a band-aid takes to grow, so the last one is seen at full size
// before it is hidden.
constexpr float kWoundsHideAfter = 1.0f;
// The polishing motion: onto the nail, then three strokes up and down.
constexpr float kPolishAbove = 25, kPolishStroke = 15, kPolishStrokeTime = 0.3f;
// Keep this even: the strokes alternate in direction, so six of 15 cancel out and the tool ends
// where it began.
constexpr int kPolishStrokes = 6;
// 6 strokes of 0.3 seconds give 1.8, the length of the whole motion, as the first move onto the
// nail takes no time.
constexpr float kPolishPause = kPolishStrokes * kPolishStrokeTime;
constexpr float kNextSetAfter = 1.0f, kOilFadeAfter = 0.5f, kOilFadeTime = 1.0f;
// Third state of a nail's tag, after kPending and kTreated. It must differ from both, or a shined
// nail could be worked on and counted again.
constexpr int kShined = 3;

}  // namespace

// The frame goes to the base scene, while the cast and steps are read through limb_ for as long as
// the scene plays.
LimbSpaScene::LimbSpaScene(int level, const LimbSpaLayout& layout)
    : SpaScene(level, layout.frame), limb_(layout) {}

// Gives null for work that is not an overlay, such as pimples or nails, which prepareTool relies
// on to skip the pointing hand. The type is the plain Sprite because the dust is not a
// StrokeOverlay; dragTool casts where it needs one.
engine::Sprite* LimbSpaScene::overlay(LimbWork w) const {
    switch (w) {
        case LimbWork::Mask:
            return mask_;
        case LimbWork::Water:
            return water_;
        case LimbWork::Dust:
            return dust_;
        case LimbWork::Oil:
            return oil_;
        case LimbWork::Soap:
            return soap_;
        default:
            return nullptr;
    }
}

// The character must be added before the overlays, which take it as their outline. Pimples, nails
// and wounds are added in interleaved rows, so the cast's nailsFirst decides which comes first in
// each row. The argument is not used.
void LimbSpaScene::Create_Char(int) {
    const LimbCast& c = limb_.cast;
    if (c.chair) chair_ = addSprite(c.chair, c.chairAt);
    character_ = addSprite(c.character, c.characterAt);

    // Takes a nail number from 1 and stores it at i - 1. Numbers past the cast's count are
    // ignored, so the row loop can run on for the longer lists.
    auto addNail = [&](int i) {
        if (i > c.nailCount) return;
        engine::Sprite* n = addSprite(format(c.nailPattern, i), c.nails[size_t(i - 1)]);
        if (!n) return;
        n->setTag(kPending);
        nails_[size_t(i - 1)] = n;
        nailMarkers_[size_t(i - 1)] = addHintMarker(n);
    };
    // The 5 is the number of pimples; the longest of the three lists sets the number of rows.
    int rows = std::max({5, c.nailCount, c.woundCount});
    for (int i = 1; i <= rows; ++i) {
        if (c.nailsFirst) addNail(i);
        if (i <= 5) {
            if (engine::Sprite* p = addMark(c.pimple, c.pimples[size_t(i - 1)])) {
                p->setTag(kPending);
                pimples_[size_t(i - 1)] = p;
                pimpleMarkers_[size_t(i - 1)] = addHintMarker(p);
            }
        }
        if (!c.nailsFirst) addNail(i);
        if (i <= c.woundCount) {
            engine::Vec2 at = c.wounds[size_t(i - 1)];
            engine::Sprite* w = addSprite(format(c.woundPattern, i), at, kWoundZ);
            engine::Sprite* b = addSprite(format(c.bandAidPattern, i), at, kWoundZ);
            if (w) w->setTag(kPending);
            // A band-aid waits at scale zero, unseen, until treatTargets grows it over its wound.
            if (b) b->setScale(0);
            wounds_[size_t(i - 1)] = w;
            bandAids_[size_t(i - 1)] = b;
            if (w) woundMarkers_[size_t(i - 1)] = addHintMarker(w);
        }
    }

    // Mask, water, dust, oil, soap: the four the steps lay on or take off show only where the
    // tool has passed, inside the character's outline; the dust is there from the start.
    StrokeOverlay** stroked[] = {&mask_, &water_, nullptr, &oil_, &soap_};
    // The null entry at index 2 marks the dust, which becomes a plain sprite at the cast's
    // opacity; the other four start at opacity 0.
    for (size_t i = 0; i < 5; ++i) {
        if (!stroked[i]) {
            dust_ = addSprite(c.overlays[i], c.overlayAt[i]);
            if (dust_) dust_->setOpacity(c.dustOpacity);
        } else if ((*stroked[i] = addOverlay(c.overlays[i], c.overlayAt[i], character_))) {
            (*stroked[i])->setOpacity(0);
        }
    }
}

// Sets the stage for step k: picture, anchor, glowing markers and the pointing hand. Steps count
// from 1, and a number outside the table does nothing.
void LimbSpaScene::prepareTool(int k, engine::Vec2) {
    if (k < 1 || k > int(limb_.steps.size())) return;
    const LimbStep& s = limb_.steps[size_t(k - 1)];
    engine::Sprite* t = tool(k);
    // This picture stays on until stepCallback swaps in afterPicture, if the row has one.
    if (s.pickPicture) t->setTexture(s.pickPicture);
    if (s.showerAnchor) t->setAnchorPoint(kShowerAnchor);
    switch (s.pulse) {
        case LimbWork::Pimples:
            for (engine::Sprite* m : pimpleMarkers_) pulseMarker(m);
            break;
        case LimbWork::Wounds:
            for (int i = 1; i <= limb_.cast.woundCount; ++i) pulseMarker(woundMarker(i));
            break;
        case LimbWork::NailCut:
        case LimbWork::NailShine:
            // The nails still waiting for this tool glow, as the pimples and wounds do.
            for (int i = 1; i <= limb_.cast.nailCount; ++i)
                if (nail(i)->getTag() == (s.pulse == LimbWork::NailCut ? kPending : kTreated))
                    pulseMarker(nailMarker(i));
            break;
        default:
            break;
    }
    // FirstNail needs its own branch because overlay() returns null for it.
    if (s.pointAt == LimbWork::FirstNail && nail(1))
        pointHandAt(designPosition(nail(1)));
    else if (engine::Sprite* o = overlay(s.pointAt))
        pointHandAt(designPosition(o));
}

// Runs one move of tool k: places the tool and its hit marker, does the row's kind of work, and on
// the move that finishes it hands over to completeStep with stepCallback as the follow-up. A move
// that does not finish the step leaves before that.
void LimbSpaScene::dragTool(int k, engine::Vec2 p) {
    if (k < 1 || k > int(limb_.steps.size())) return;
    const LimbStep& s = limb_.steps[size_t(k - 1)];
    engine::Sprite* t = tool(k);
    // The tool picture and the working point are offset separately. In the hand's nail cutting, a
    // touch at (500, 400) puts the tool at (490, 405) and the marker at (450, 405).
    engine::Vec2 toolAt = p + s.toolOffset, markAt = p + s.markerOffset;
    // A shower ignores both offsets, so its picture and marker share one capped point.
    if (s.shower) toolAt = markAt = {p.x, std::min(p.y, kShowerTop)};
    place(t, toolAt);
    place(hitMarker_, markAt);
    engine::Vec2 from = strokeStart(markAt);
    if (s.movePicture) t->setTexture(s.movePicture);
    // Started before any hit test, so the sound runs even on a move that misses.
    if (s.loop == LimbLoop::EveryMove) startLoop(s.sound);

    bool done = false;
    switch (s.kind) {
        case LimbStepKind::Target:
            done = treatTargets(k, s);
            break;
        case LimbStepKind::Fill:
        case LimbStepKind::Fade: {
            engine::Sprite* o = overlay(s.work);
            // A miss leaves the method at once: no stroke, no progress and no sound for an
            // OnChange row.
            if (!hits(o)) return;
            stopHand();
            // The last argument picks the direction: Fill brings the overlay in along the path,
            // Fade takes it away.
            strokeOverlay(dynamic_cast<StrokeOverlay*>(o), from, markAt, kRubBrush,
                          s.kind == LimbStepKind::Fill);
            done = s.kind == LimbStepKind::Fill ? fillMove(o) : fadeMove(o, 10);
            if (done) settleOverlays({o});
            // Skipped on the finishing move, so the loop is not started again as the step ends.
            if (!done && s.loop == LimbLoop::OnChange) startLoop(s.sound);
            break;
        }
        case LimbStepKind::Transfer:
            stopHand();
            // The shower washes the source away and brings the water in along its path.
            strokeOverlay(dynamic_cast<StrokeOverlay*>(overlay(s.source)), from, markAt,
                          kSprayBrush, false);
            strokeOverlay(water_, from, markAt, kSprayBrush, true);
            done = transferMove(overlay(s.source), water_);
            if (done) settleOverlays({overlay(s.source), water_});
            if (!done && s.loop == LimbLoop::OnChange) startLoop(s.sound);
            break;
    }
    if (!done) return;

    // Queued before completeStep; both the wounds and their band-aids vanish, leaving the skin
    // bare for the next steps.
    if (s.hideWoundsLater)
        after(kWoundsHideAfter, [this] {
            for (int i = 1; i <= limb_.cast.woundCount; ++i) {
                wound(i)->setVisible(false);
                bandAid(i)->setVisible(false);
            }
        });
    // One of two places where the shower's anchor goes back to the centre: here before the step is
    // completed, or later in stepCallback, as the row chooses.
    if (s.anchorResetAtCompletion) t->setAnchorPoint(kCentreAnchor);
    completeStep(k, {s.returnSlot}, [this, k] { stepCallback(k); });
}

// Treats every waiting target under the marker, so one move can deal with several. The tag changes
// with the first treatment, which keeps a target from being counted twice. The result is true only
// on a move that changed something and reached the goal, so further moves cannot complete the step
// again.
bool LimbSpaScene::treatTargets(int k, const LimbStep& s) {
    auto& audio = engine::AudioEngine::shared();
    engine::Sprite* t = tool(k);
    const LimbCast& c = limb_.cast;
    bool changed = false;
    switch (s.work) {
        case LimbWork::Pimples:
            for (size_t i = 0; i < pimples_.size(); ++i) {
                engine::Sprite* p = pimples_[i];
                if (!p || p->getTag() != kPending || !hits(p)) continue;
                stopMarker(pimpleMarkers_[i]);
                if (s.sound) audio.playEffect(s.sound);
                p->setTag(kTreated);
                shrinkMark(p, kPimpleShrunk, kShrinkTime);
                stopHand();
                ++pimpleCount_;
                changed = true;
            }
            return changed && pimpleCount_ >= int(pimples_.size());
        case LimbWork::Wounds:
            for (int i = 1; i <= c.woundCount; ++i) {
                engine::Sprite* w = wound(i);
                if (w->getTag() != kPending || !hits(w)) continue;
                stopMarker(woundMarker(i));
                if (s.sound) audio.playEffect(s.sound);
                w->setTag(kTreated);
                // Grows to the window's scale factors rather than to 1, so the band-aid fits the
                // scaled scene.
                bandAid(i)->runAction(engine::act::scaleTo(kShrinkTime, win_.sx, win_.sy));
                stopHand();
                ++bandAidCount_;
                changed = true;
            }
            return changed && bandAidCount_ >= c.woundCount;
        case LimbWork::NailCut:
            for (int i = 1; i <= c.nailCount; ++i) {
                engine::Sprite* n = nail(i);
                if (n->getTag() != kPending || !hits(n)) continue;
                std::vector<std::string> frames;
                for (int f = 1; f <= kNailCutterFrameCount; ++f)
                    frames.push_back(format(kNailCutterFrames, f));
                t->runAction(engine::act::animate(std::move(frames), kNailCutterFrameTime));
                if (s.sound) audio.playEffect(s.sound);
                n->setTag(kTreated);
                n->setTexture(format(c.cutNailPattern, i));
                stopMarker(nailMarker(i));
                stopHand();
                ++nailCutCount_;
                changed = true;
            }
            return changed && nailCutCount_ >= c.nailCount;
        case LimbWork::NailShine:
            for (int i = 1; i <= c.nailCount; ++i) {
                engine::Sprite* n = nail(i);
                // Only nails already cut carry kTreated, so shining depends on the cutting step
                // having run.
                if (n->getTag() != kTreated || !hits(n)) continue;
                // The tool rests on the nail for the strokes and stops following the finger.
                activeTool_ = kActiveBlocked;
                // Clears strokes still running from another nail, which would otherwise pull the
                // tool away from this one.
                t->stopAllActions();
                // Hand nail 1 at (383, 603) puts the tool at (383, 578).
                engine::Vec2 onNail = designPosition(n) - engine::Vec2{0, kPolishAbove};
                std::vector<engine::act::Ptr> strokes;
                // A move of zero time inside the sequence sets the starting point before the first
                // stroke.
                strokes.push_back(engine::act::moveTo(0, toWindow(onNail)));
                for (int st = 0; st < kPolishStrokes; ++st)
                    strokes.push_back(engine::act::moveBy(
                        kPolishStrokeTime,
                        {0, (st % 2 ? -kPolishStroke : kPolishStroke) * win_.sy}));
                t->runAction(engine::act::make<engine::Sequence>(std::move(strokes)));
                // Gives the tool back to the finger after 1.8 seconds. The count is read then, not
                // now, so after the last nail the tool stays blocked.
                after(kPolishPause, [this, k] {
                    if (nailShineCount_ < limb_.cast.nailCount) activeTool_ = k;
                });
                n->setTag(kShined);
                n->setTexture(format(c.shineNailPattern, i));
                stopMarker(nailMarker(i));
                stopHand();
                ++nailShineCount_;
                changed = true;
            }
            return changed && nailShineCount_ >= c.nailCount;
        default:
            return false;
    }
}

// Closes step k once its tool is done: resets the tool's looks, moves currentStep_ on, clears
// overlays the row names, then leads to the next tool, the next set or the end.
void LimbSpaScene::stepCallback(int k) {
    const LimbStep& s = limb_.steps[size_t(k - 1)];
    engine::Sprite* t = tool(k);
    if (s.anchorResetInCallback) t->setAnchorPoint(kCentreAnchor);
    currentStep_ = k + 1;
    if (s.afterPicture) t->setTexture(s.afterPicture);
    if (s.hideDust) dust_->setVisible(false);
    // In the hand spa the first shower clears its water, so the second starts from none; the
    // second keeps its water for the towel to dry.
    if (s.waterToZero) water_->setOpacity(0);
    switch (s.after) {
        case LimbAfter::PointNext:
            pointHandAtTool(k + 1);
            break;
        case LimbAfter::EnterSet2:
            // Set 2 waits a second after the step closes.
            after(kNextSetAfter, [this] { Tool_entry_Effect(2); });
            break;
        case LimbAfter::OilFadeThenSet3:
            // After half a second the oil's one-second fade and the arrival of set 3 start
            // together; neither waits for the other.
            after(kOilFadeAfter, [this] {
                oil_->runAction(engine::act::fadeOut(kOilFadeTime));
                Tool_entry_Effect(3);
            });
            break;
        case LimbAfter::OilFadeThenFinish:
            // The same fade, but the activity is finished as the fade begins, not when it ends.
            after(kOilFadeAfter, [this] {
                oil_->runAction(engine::act::fadeOut(kOilFadeTime));
                finishActivity();
            });
            break;
        case LimbAfter::Finish:
            finishActivity();
            break;
    }
}
