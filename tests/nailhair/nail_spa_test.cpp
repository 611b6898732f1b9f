// The nail spa as a child plays it: the tray and its three tool sets, the lowered pick while the
// view is scaled, two nails rubbed in one move with a ring each, the file's pause over each
// nail, the tube's jump and celebrations, the 50-move blends, the 3 s wait after the showers,
// and the end with the water fading and the completion view.
#include <gtest/gtest.h>

#include "engine/particle_system.h"
#include "game/harness.h"
#include "scenes/menus/SettingsPanels.h"
#include "scenes/spa/Girl_HandNail_Spa.h"

namespace {

using engine::Vec2;
using Piece = Girl_HandNail_Spa::Piece;
using Count = Girl_HandNail_Spa::Count;

Girl_HandNail_Spa* Enter(GameHarness& g) {
    g.director().replaceScene(Girl_HandNail_Spa::createScene());
    g.frames(2);
    g.wait(2.0);  // 0.5 s, then the tray rises with set 1 for a second
    return g.layer<Girl_HandNail_Spa>();
}

Vec2 Pos(const engine::Node* n) {
    return n->getPosition();
}

void Pick(GameHarness& g, Girl_HandNail_Spa* s, int k) {
    g.tap(Pos(s->tool(k)));
    ASSERT_EQ(s->activeTool(), k) << "tool " << k << " was not picked";
}

// `moves` moves around `finger` in one touch, two points to each side.
void Rub(GameHarness& g, Vec2 finger, int moves) {
    g.down(finger.x, finger.y);
    for (int i = 0; i < moves; ++i) g.move(finger.x + (i % 2 ? 2.f : -2.f), finger.y);
    g.up(finger.x, finger.y);
}

// Where the finger goes so the step's working point lies on `target`.
struct StepPlay {
    Piece on;
    Vec2 fingerOffset;  // from the target's point
    int moves;          // per target; 0: a single move
    float wait;         // after the step, for its callbacks
};
constexpr StepPlay kPlay[] = {
    {Piece::Purple, {0, 0}, 50, 1.2f},     // 1
    {Piece::Tip, {50, -45}, 0, 1.2f},      // 2
    {Piece::ZigZag, {20, -45}, 0, 1.2f},   // 3 (1.9 s after each nail)
    {Piece::Water, {140, 20}, 50, 3.6f},   // 4 the tray swaps sets
    {Piece::Water, {0, 0}, 50, 1.2f},      // 5
    {Piece::Blob, {0, 0}, 0, 1.2f},        // 6
    {Piece::Blob, {0, 0}, 50, 1.2f},       // 7
    {Piece::Lather, {140, 20}, 50, 3.6f},  // 8 the tray swaps sets
    {Piece::Water, {0, 0}, 50, 1.2f},      // 9
    {Piece::Line, {10, 0}, 0, 1.7f},       // 10 (0.9 s after each line)
    {Piece::Spread, {35, -75}, 50, 1.2f},  // 11
    {Piece::Spread, {140, 20}, 50, 0},     // 12
};
static_assert(std::size(kPlay) == 12);

void PlayStep(GameHarness& g, Girl_HandNail_Spa* s, int k) {
    const StepPlay& p = kPlay[size_t(k - 1)];
    Pick(g, s, k);
    int n = p.on == Piece::Purple || p.on == Piece::Tip || p.on == Piece::ZigZag ? 10 : 2;
    for (int i = 1; i <= n; ++i) {
        Vec2 f = Pos(s->piece(p.on, i)) + p.fingerOffset;
        if (p.moves > 0) {
            Rub(g, f, p.moves);
        } else {
            g.down(f.x, f.y);
            g.move(f.x, f.y);
            g.up(f.x, f.y);
            if (k == 3) g.wait(1.9);
            if (k == 10) g.wait(0.9);
        }
    }
    g.wait(p.wait);
}

void PlayUntil(GameHarness& g, Girl_HandNail_Spa* s, int until) {
    while (s->currentStep() < until) {
        int k = s->currentStep();
        PlayStep(g, s, k);
        ASSERT_NE(s->currentStep(), k) << "step " << k << " did not complete";
    }
}

TEST(NailSpa, TheTrayBringsEachSetAndOnlyTheStepsToolIsPicked) {
    GameHarness g;
    auto* s = Enter(g);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(Is_Girl_HandNail_Spa);
    EXPECT_EQ(Girl_HandNail_Spa_setting, s->settingPanel());
    EXPECT_EQ(g.countLog("SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Girl_HandNail_Spa\""), 1u);
    EXPECT_EQ(g.countLog("sound play throw_Duskfell.mp3"), 1u);
    EXPECT_EQ(Pos(s->toolTray()), Vec2(512, 216));
    const float columns[] = {234, 425, 609, 800};
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(Pos(s->tool(k)), Vec2(columns[(k - 1) % 4], k <= 4 ? 216.f : -84.f)) << k;
    // The hand bobs left of tool 1, shown after its first stroke.
    g.wait(0.6);
    EXPECT_TRUE(s->hintHand()->isVisible());
    EXPECT_NEAR(Pos(s->hintHand()).y, 216, 0.01);
    EXPECT_GE(Pos(s->hintHand()).x, 234 - 130.5);
    EXPECT_LE(Pos(s->hintHand()).x, 234 - 99.5);

    g.clearLog();
    g.tap(Pos(s->tool(2)));
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveNone);
    EXPECT_FALSE(g.logged("tap_sound_Duskfell.mp3"));

    Pick(g, s, 1);
    EXPECT_EQ(s->tool(1)->picture(), "Girl_HandNail_Spa_Tool_Using_1_Duskfell.png");
    EXPECT_EQ(s->tool(1)->getOpacity(), SpaScene::kPicked);
    g.wait(0.6);  // the hand now points at purple nail 1
    EXPECT_NEAR(Pos(s->hintHand()).y, Pos(s->piece(Piece::Purple, 1)).y, 0.01);

    // Steps 1 to 4 done: the tray drops with set 1 and comes back with set 2; tool 5 is offered
    // only 3 s after the shower finished.
    PlayUntil(g, s, 4);
    PlayStep(g, s, 4);
    EXPECT_EQ(s->currentStep(), 5);
    EXPECT_EQ(s->tool(4)->picture(), "Girl_HandNail_Spa_Panel_Tool_4_Duskfell.png");
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(Pos(s->tool(k)).y, -84) << k;
    for (int k = 5; k <= 8; ++k) EXPECT_EQ(Pos(s->tool(k)), Vec2(columns[k - 5], 216)) << k;
    EXPECT_EQ(Pos(s->toolTray()), Vec2(512, 216));
}

TEST(NailSpa, APickLowInTheScaledViewIsLoweredByForty) {
    GameHarness g;
    auto* s = Enter(g);
    scale_view = 1.5f;
    // 84 above tool 1's centre: outside its box, inside once lowered.
    g.tap(234, 300);
    EXPECT_EQ(s->activeTool(), 1);
    EXPECT_EQ(Pos(s->tool(1)), Vec2(234, 260));
    g.down(234, 300);
    g.move(234, 300);  // moves are not lowered
    EXPECT_EQ(Pos(s->tool(1)), Vec2(234, 300));
    g.up(234, 300);
}

TEST(NailSpa, PolishFadesInFiftyMovesTwoNailsAtOnceEachWithItsRing) {
    GameHarness g;
    auto* s = Enter(g);
    Pick(g, s, 1);
    auto rings = [&] {
        int n = 0;
        for (engine::Node* node : g.nodes())
            if (auto* p = dynamic_cast<engine::ParticleSystem*>(node))
                n += p->getFile() == "ExplodingRing_Duskfell.plist" ? 1 : 0;
        return n;
    };
    // Between nails 5 and 6 the hit marker's box covers both.
    Vec2 between = (Pos(s->piece(Piece::Purple, 5)) + Pos(s->piece(Piece::Purple, 6))) * 0.5f;
    g.clearLog();
    Rub(g, between, 49);
    for (int i : {5, 6}) {
        EXPECT_EQ(s->piece(Piece::Purple, i)->getOpacity(), 10) << i;
        EXPECT_EQ(s->piece(Piece::Purple, i)->getTag(), 1) << i;
    }
    EXPECT_FALSE(s->hintHand()->isVisible());
    EXPECT_EQ(g.countLog("sound play rub_Duskfell.mp3"), 1u);
    g.down(between.x, between.y);
    g.move(between.x, between.y);
    for (int i : {5, 6}) {
        EXPECT_EQ(s->piece(Piece::Purple, i)->getOpacity(), 0) << i;
        EXPECT_EQ(s->piece(Piece::Purple, i)->getTag(), 2) << i;
    }
    EXPECT_EQ(s->count(Count::Polish), 2);
    EXPECT_EQ(rings(), 2);
    // The finished nails stopped the rub; the next fading move starts it again.
    EXPECT_FALSE(Is_Effect_Sound_Playing);
    Vec2 n1 = Pos(s->piece(Piece::Purple, 1));
    g.move(n1.x, n1.y);
    EXPECT_TRUE(Is_Effect_Sound_Playing);
    EXPECT_EQ(g.countLog("sound play rub_Duskfell.mp3"), 2u);
    g.up(n1.x, n1.y);
}

TEST(NailSpa, TheFileRubsOneNailAtATimeAndLeavesTheFingerAfterTheTenth) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 3);
    Pick(g, s, 3);
    engine::Sprite* nail1 = s->piece(Piece::ZigZag, 1);
    Vec2 at1 = Pos(nail1);
    g.down(at1.x + 20, at1.y - 45);
    g.move(at1.x + 20, at1.y - 45);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    EXPECT_EQ(nail1->getTag(), 2);
    g.frames(1);
    EXPECT_NEAR(Pos(s->tool(3)).y, at1.y - 25, 1.5);  // over the nail, rubbing
    // For 1.8 s the finger is not followed and other nails are not reached.
    Vec2 at2 = Pos(s->piece(Piece::ZigZag, 2));
    g.move(at2.x + 20, at2.y - 45);
    EXPECT_EQ(s->piece(Piece::ZigZag, 2)->getTag(), 1);
    EXPECT_NE(Pos(s->tool(3)), Vec2(at2.x + 10, at2.y - 15));
    g.wait(1.8);
    EXPECT_EQ(s->activeTool(), 3);
    EXPECT_EQ(nail1->getOpacity(), 0);
    EXPECT_TRUE(s->piece(Piece::Square, 1)->isVisible());
    g.up(0, 0);

    for (int i = 2; i <= 10; ++i) {
        Vec2 f = Pos(s->piece(Piece::ZigZag, i)) + Vec2{20, -45};
        g.down(f.x, f.y);
        g.move(f.x, f.y);
        g.up(f.x, f.y);
        if (i < 10) g.wait(1.9);
    }
    EXPECT_EQ(s->count(Count::Smoothing), 10);
    g.wait(1.9);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);  // never follows the finger again
    EXPECT_EQ(s->currentStep(), 4);
    EXPECT_EQ(Pos(s->tool(3)), Vec2(609, 216));  // home in line, once its rubbing is over
}

TEST(NailSpa, TheTubeJumpsOntoEachLineWithACelebrationAndWaitsBeforeGoingHome) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 10);
    Pick(g, s, 10);
    EXPECT_EQ(s->tool(10)->picture(), "Girl_HandNail_Spa_use_Tool10_Move_Duskfell.png");
    engine::Sprite* line1 = s->piece(Piece::Line, 1);
    EXPECT_EQ(line1->getScaleX(), 0);
    // Beside the line's point, the tube's box misses it.
    g.down(460, 668);
    g.move(460, 668);
    EXPECT_EQ(line1->getTag(), 1);
    g.clearLog();
    g.move(350, 668);
    EXPECT_EQ(line1->getTag(), 2);
    EXPECT_EQ(Pos(s->tool(10)), Vec2(336, 717));
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    g.frames(1);
    engine::Node* first = s->lastCelebration();
    EXPECT_NE(first, nullptr);
    g.wait(0.8);
    EXPECT_EQ(line1->getOpacity(), 255);
    EXPECT_EQ(s->activeTool(), 10);
    g.move(694, 668);
    EXPECT_EQ(Pos(s->tool(10)), Vec2(676, 715));
    EXPECT_EQ(s->count(Count::Tube), 2);
    g.up(694, 668);
    EXPECT_NE(s->lastCelebration(), first);
    g.wait(0.45);
    EXPECT_EQ(Pos(s->tool(10)), Vec2(676, 715));  // still waiting
    g.wait(1.1);
    EXPECT_EQ(Pos(s->tool(10)), Vec2(425, 216));
    EXPECT_EQ(s->tool(10)->picture(), "Girl_HandNail_Spa_Panel_Tool_10_Duskfell.png");
    EXPECT_EQ(s->currentStep(), 11);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
}

TEST(NailSpa, TheWholeTreatmentEndsWithTheWaterFadingAndTheCompletionView) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 6);
    // Washed and dried twice over: both water overlays in state 3 at 0.
    for (int h : {1, 2}) {
        EXPECT_EQ(s->piece(Piece::Water, h)->getTag(), 3);
        EXPECT_EQ(s->piece(Piece::Water, h)->getOpacity(), 0);
    }
    PlayUntil(g, s, 8);
    // Lathered: the blob gone, the lather grown to full size.
    for (int h : {1, 2}) {
        EXPECT_EQ(s->piece(Piece::Blob, h)->getTag(), 3);
        EXPECT_EQ(s->piece(Piece::Lather, h)->getOpacity(), 255);
        EXPECT_FLOAT_EQ(s->piece(Piece::Lather, h)->getScaleX(), 1);
    }
    PlayUntil(g, s, 9);
    // The rinse raised the water again, without a change of state.
    for (int h : {1, 2}) {
        EXPECT_EQ(s->piece(Piece::Water, h)->getOpacity(), 255);
        EXPECT_EQ(s->piece(Piece::Water, h)->getTag(), 3);
        EXPECT_EQ(s->piece(Piece::Lather, h)->getOpacity(), 0);
    }
    EXPECT_EQ(s->count(Count::Lather), 0);
    EXPECT_EQ(s->tool(8)->picture(), "Girl_HandNail_Spa_Panel_Tool_4_Duskfell.png");
    PlayUntil(g, s, 12);
    g.clearLog();
    PlayStep(g, s, 12);
    EXPECT_EQ(s->count(Count::Cream), 0);
    EXPECT_FALSE(g.logged("cheering_Duskfell.mp3"));
    g.wait(3.1);  // the final callback: the water fades out
    EXPECT_EQ(s->tool(12)->picture(), "Girl_HandNail_Spa_Panel_Tool_4_Duskfell.png");
    EXPECT_EQ(Pos(s->tool(12)), Vec2(800, 216));
    EXPECT_FALSE(g.logged("cheering_Duskfell.mp3"));
    g.wait(0.5);
    for (int h : {1, 2}) EXPECT_EQ(s->piece(Piece::Water, h)->getOpacity(), 0);
    EXPECT_EQ(g.countLog("sound play cheering_Duskfell.mp3"), 1u);
    EXPECT_TRUE(g.logged("host showRatingBarDialog"));
    EXPECT_TRUE(s->settingPanel()->isOpen());
    EXPECT_FALSE(s->hintHand()->isVisible());
}

}  // namespace
