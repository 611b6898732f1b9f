// The spa treatments as a player meets them: picking by box and readiness, the attached tool,
// the 50-move overlay rules, several targets in one move, the dead second after a step, the
// looping sound, nail polishing's pause, and what the back and full-leg spas do their own way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/harness.h"
#include "scenes/menus/SettingsPanels.h"
#include "scenes/spa/Girl_BackSpa.h"
#include "scenes/spa/Girl_FullLegSpa.h"
#include "scenes/spa/Girl_HandSpa.h"
#include "scenes/spa/Girl_LegSpa.h"
#include "spa/spa_play.h"

namespace {

using engine::Vec2;
using namespace spaplay;

TEST(SpaFrame, OnlyTheCurrentRestingToolIsPickedAndItStaysAttached) {
    GameHarness g;
    auto* s = Enter<Girl_HandSpa>(g);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g.countLog("SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Girl_HandSpa\""), 1u);

    // Tool 2 rests in the panel but is not the current step's.
    g.clearLog();
    g.tap(Pos(s->tool(2)));
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveNone);
    EXPECT_EQ(s->tool(2)->getOpacity(), SpaScene::kResting);
    EXPECT_FALSE(g.logged("tap_sound_Duskfell.mp3"));
    // A touch beside tool 1 misses its box.
    Vec2 t1 = Pos(s->tool(1));
    g.tap(t1.x - 80, t1.y);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveNone);

    g.tap(t1);
    EXPECT_EQ(s->activeTool(), 1);
    EXPECT_EQ(s->tool(1)->getOpacity(), SpaScene::kPicked);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 1u);

    // The finger lifted; a new drag anywhere takes the tool along without a second pick.
    g.down(300, 300);
    g.move(310, 320);
    EXPECT_EQ(Pos(s->tool(1)), Vec2(310, 320));
    EXPECT_EQ(Pos(s->hitMarker()), Vec2(260, 355));
    g.up(310, 320);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 1u);
    EXPECT_FALSE(s->hitMarker()->isVisible());
}

TEST(SpaFrame, AFinishedStepIgnoresEveryToolUntilItsCallback) {
    GameHarness g;
    auto* s = Enter<Girl_HandSpa>(g);
    Pick(g, s, 1);
    g.down(0, 0);
    for (int i = 1; i <= 5; ++i) {
        Vec2 f = FingerFor(s->pimple(i), {-50, 35});
        g.move(f.x, f.y);
    }
    EXPECT_EQ(s->pimpleCount(), 5);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    g.up(0, 0);

    // Within the second: tool 2 in the panel and tool 1 on its way back do nothing.
    g.clearLog();
    g.tap(Pos(s->tool(2)));
    g.tap(Pos(s->tool(1)));
    g.move(400, 400);
    EXPECT_EQ(s->currentStep(), 1);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    EXPECT_EQ(s->tool(2)->getOpacity(), SpaScene::kResting);
    EXPECT_FALSE(g.logged("tap_sound_Duskfell.mp3"));
    // One celebration for the step, on the next frame.
    EXPECT_NE(s->lastCelebration(), nullptr);

    g.wait(1.0);
    EXPECT_EQ(s->currentStep(), 2);
    Pick(g, s, 2);
    // A used tool never becomes pickable again.
    EXPECT_EQ(s->tool(1)->getOpacity(), SpaScene::kPicked);
}

TEST(SpaFrame, OverlayStepsTakeExactlyFiftyQualifyingMoves) {
    GameHarness g;
    auto* s = Enter<Girl_HandSpa>(g);
    PlayLimbSpa(g, s, 3);
    engine::Sprite* mask = s->overlay(LimbWork::Mask);
    engine::Sprite* water = s->overlay(LimbWork::Water);

    // Fill: a move off the mask does not count; 49 on it leave it at 245.
    Pick(g, s, 3);
    g.down(250, 60);
    g.move(250, 60);
    EXPECT_EQ(mask->getOpacity(), 0);
    Vec2 c = Pos(mask);
    for (int i = 0; i < 49; ++i) g.move(c.x + float(i % 2), c.y);
    EXPECT_EQ(mask->getOpacity(), 245);
    EXPECT_EQ(s->activeTool(), 3);
    g.move(c.x, c.y);
    EXPECT_EQ(mask->getOpacity(), 255);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    g.up(c.x, c.y);
    g.wait(1.2);

    // Transfer: every move counts, far from the hand too, and the shower stays below 487.
    Pick(g, s, 4);
    g.down(300, 740);
    for (int i = 0; i < 49; ++i) g.move(300, 740);
    EXPECT_FLOAT_EQ(s->tool(4)->getPositionY(), 487);
    EXPECT_FLOAT_EQ(s->hitMarker()->getPositionY(), 487);
    EXPECT_EQ(mask->getOpacity(), 10);
    EXPECT_EQ(water->getOpacity(), 245);
    EXPECT_EQ(s->currentStep(), 4);
    g.move(300, 740);
    EXPECT_EQ(mask->getOpacity(), 0);
    EXPECT_EQ(water->getOpacity(), 255);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    g.up(300, 740);
    g.wait(4.5);
    EXPECT_EQ(water->getOpacity(), 0);
    EXPECT_FALSE(s->overlay(LimbWork::Dust)->isVisible());

    PlayLimbSpa(g, s, 7);
    EXPECT_EQ(s->overlay(LimbWork::Soap)->getOpacity(), 0);
    EXPECT_EQ(water->getOpacity(), 255);
    EXPECT_EQ(s->tool(6)->picture(), "Girl_HandSpa_Panel_Tool_4_Duskfell.png");

    // Fade: 49 towel moves leave 10, the 50th dries the hand.
    Pick(g, s, 7);
    c = Pos(water);
    g.down(c.x, c.y);
    for (int i = 0; i < 49; ++i) g.move(c.x, c.y);
    EXPECT_EQ(water->getOpacity(), 10);
    EXPECT_EQ(s->tool(7)->picture(), "Girl_HandSpa_Towel_Use_Duskfell.png");
    g.move(c.x, c.y);
    EXPECT_EQ(water->getOpacity(), 0);
    g.up(c.x, c.y);
}

TEST(SpaFrame, TheLoopingSoundStopsAtEveryTouchEndAndStartsAgain) {
    GameHarness g;
    auto* s = Enter<Girl_HandSpa>(g);
    PlayLimbSpa(g, s, 5);
    Pick(g, s, 5);
    Vec2 c = Pos(s->overlay(LimbWork::Soap));
    g.down(c.x, c.y);
    g.move(c.x, c.y);
    g.move(c.x + 5, c.y);
    ASSERT_TRUE(Is_Effect_Sound_Playing);
    unsigned first = Effect_sound;
    EXPECT_TRUE(g.audio().isEffectPlaying(first));
    EXPECT_EQ(g.countLog("sound play sponge_work_Duskfell.mp3"), 1u);  // one at a time
    g.up(c.x, c.y);
    EXPECT_FALSE(Is_Effect_Sound_Playing);
    EXPECT_FALSE(g.audio().isEffectPlaying(first));
    // The next drag moves the tool at once and starts the sound again.
    g.down(c.x - 40, c.y);
    g.move(c.x - 40, c.y);
    EXPECT_EQ(Pos(s->tool(5)), Vec2(c.x - 40, c.y));
    EXPECT_TRUE(g.audio().isEffectPlaying(Effect_sound));
    EXPECT_GT(Effect_sound, first);
    for (int i = 0; i < 60 && s->activeTool() == 5; ++i) g.move(c.x, c.y);
    // Completion stops it although the finger is still down.
    EXPECT_FALSE(Is_Effect_Sound_Playing);
    EXPECT_TRUE(g.audio().playingEffects().empty());
    g.up(c.x, c.y);
}

TEST(SpaFrame, SeveralNailsInOneMoveAndThePolishingPause) {
    GameHarness g;
    auto* s = Enter<Girl_LegSpa>(g);
    PlayLimbSpa(g, s, 9);

    // Toenails 1 and 2 lie so close that one move of the cutter reaches both.
    Pick(g, s, 9);
    Vec2 f = FingerFor(s->nail(1), {-50, 5});
    g.down(f.x, f.y);
    g.move(f.x, f.y);
    EXPECT_EQ(s->nailCutCount(), 2);
    EXPECT_EQ(s->nail(2)->picture(), "Girl_LegSpa_Cuting_Nail_2_Duskfell.png");
    for (int i = 3; i <= 10; ++i) {
        f = FingerFor(s->nail(i), {-50, 5});
        g.move(f.x, f.y);
    }
    g.up(f.x, f.y);
    EXPECT_EQ(s->nailCutCount(), 10);
    g.wait(1.2);
    ASSERT_EQ(s->currentStep(), 10);

    Pick(g, s, 10);
    f = FingerFor(s->nail(10), {-25, 25});
    g.down(f.x, f.y);
    g.move(f.x, f.y);
    int shined = s->nailShineCount();
    EXPECT_GE(shined, 1);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    // For 1.8 s the tool polishes and ignores the finger, even over another cut nail.
    Vec2 other = FingerFor(s->nail(5), {-25, 25});
    g.wait(1.7);
    g.move(other.x, other.y);
    EXPECT_EQ(s->nailShineCount(), shined);
    EXPECT_EQ(s->nail(5)->getTag(), 2);
    g.wait(0.1);
    EXPECT_EQ(s->activeTool(), 10);
    g.move(other.x, other.y);
    EXPECT_EQ(s->nail(5)->getTag(), 3);
    EXPECT_EQ(s->nail(5)->picture(), "Girl_LegSpa_Shine_Nail_5_Duskfell.png");
    g.up(other.x, other.y);

    for (int i = 1; i <= 10 && s->nailShineCount() < 10; ++i) {
        if (s->nail(i)->getTag() != 2) continue;
        g.wait(1.9);
        f = FingerFor(s->nail(i), {-25, 25});
        g.down(f.x, f.y);
        g.move(f.x, f.y);
        g.up(f.x, f.y);
    }
    EXPECT_EQ(s->nailShineCount(), 10);
    // After the last nail no one gives the tool back; the completion view follows.
    g.wait(1.9);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    EXPECT_EQ(s->currentStep(), 11);
    EXPECT_TRUE(g.logged("sound play cheering_Duskfell.mp3"));
    EXPECT_TRUE(g.logged("host showRatingBarDialog"));
    EXPECT_TRUE(s->settingPanel()->isOpen());
}

TEST(FullLegSpa, ToolsComeFromTheLeftAndTheActivityEndsAfterTheOil) {
    GameHarness g;
    auto* s = Enter<Girl_FullLegSpa>(g);
    EXPECT_EQ(Pos(s->tool(1)), Vec2(97, 665));
    EXPECT_FLOAT_EQ(s->tool(5)->getPositionX(), -300);
    g.wait(0.2);
    EXPECT_TRUE(s->hintHand()->isVisible() || s->hintHand()->numberOfRunningActions() > 0);
    EXPECT_GT(s->hintHand()->getPositionX(), s->tool(1)->getPositionX());
    EXPECT_EQ(s->overlay(LimbWork::Dust)->getOpacity(), 0);
    EXPECT_EQ(s->tool(9), nullptr);

    PlayLimbSpa(g, s, 4);
    Pick(g, s, 4);
    Rub(g, {500, 300}, 50);
    g.wait(4.5);
    EXPECT_FLOAT_EQ(s->tool(1)->getPositionX(), -200);
    EXPECT_EQ(Pos(s->tool(5)), Vec2(97, 665));

    PlayLimbSpa(g, s, 8);
    Pick(g, s, 8);
    g.clearLog();
    Rub(g, Pos(s->overlay(LimbWork::Oil)), 50);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    g.wait(1.4);
    EXPECT_EQ(s->currentStep(), 9);
    EXPECT_FALSE(g.logged("cheering_Duskfell.mp3"));
    g.wait(0.2);
    EXPECT_TRUE(g.logged("sound play cheering_Duskfell.mp3"));
    EXPECT_TRUE(s->settingPanel()->isOpen());
    g.wait(1.1);
    EXPECT_EQ(s->overlay(LimbWork::Oil)->getOpacity(), 0);
}

// Drives the back spa through its first steps from the cast's own positions.
void BackTargets(GameHarness& g, Girl_BackSpa* s, int k, int n,
                 engine::Sprite* (Girl_BackSpa::*get)(int) const, Vec2 markerOffset) {
    Pick(g, s, k);
    g.down(0, 0);
    for (int i = 1; i <= n; ++i) {
        Vec2 f = FingerFor((s->*get)(i), markerOffset);
        g.move(f.x, f.y);
    }
    g.up(0, 0);
}

// Follows the hint hand for 1.5 s: while it shows, it stays at the height of the tool's rest
// slot (plus `raise`) and 100 to 130 points to its left, the pointing motion beside the tool.
void ExpectHandBesideRestingTool(GameHarness& g, SpaScene* s, Vec2 rest, float raise) {
    int shown = 0;
    float left = 1e9f, right = -1e9f, low = 1e9f, high = -1e9f;
    for (int f = 0; f < 90; ++f) {
        g.frames(1);
        const engine::Sprite* hand = s->hintHand();
        if (!hand->isVisible()) continue;
        ++shown;
        Vec2 p = Pos(hand);
        left = std::min(left, p.x), right = std::max(right, p.x);
        low = std::min(low, p.y), high = std::max(high, p.y);
    }
    EXPECT_GT(shown, 60);
    EXPECT_NEAR(left, rest.x - 130, 0.01f);
    EXPECT_NEAR(right, rest.x - 100, 0.01f);
    EXPECT_NEAR(low, rest.y + raise, 0.01f);
    EXPECT_NEAR(high, rest.y + raise, 0.01f);
}

TEST(BackSpa, ItsOwnStepsUpToTheTowelOnTheMasksBox) {
    GameHarness g;
    auto* s = Enter<Girl_BackSpa>(g);
    // The hand aims at where tool 1 comes to rest, although its slide ends only as it starts.
    ExpectHandBesideRestingTool(g, s, {927, 665}, 0);
    BackTargets(g, s, 1, 5, &Girl_BackSpa::pimple, {-50, 45});
    g.wait(1.2);

    // The laser rests between shots and jumps under each spot it fires at.
    Pick(g, s, 2);
    g.down(300, 700);
    g.move(300, 700);
    EXPECT_EQ(s->tool(2)->picture(), "Girl_BackSpa_BloodSkin_Using_animation_4_Duskfell.png");
    EXPECT_FLOAT_EQ(s->hitMarker()->getScaleX(), 2);
    g.up(300, 700);
    BackTargets(g, s, 2, 3, &Girl_BackSpa::bloodSpot, {0, 50});
    EXPECT_EQ(s->bloodCount(), 3);
    g.wait(1.2);
    BackTargets(g, s, 3, 5, &Girl_BackSpa::deadSkin, {0, 0});
    g.wait(1.7);
    ASSERT_EQ(s->currentStep(), 4);

    // A bump whose tube is out does not count again.
    Pick(g, s, 4);
    Vec2 f = FingerFor(s->bump(1), {-80, 40});
    g.down(f.x, f.y);
    g.move(f.x, f.y);
    g.move(f.x + 1, f.y);
    EXPECT_EQ(s->tubeCount(), 1);
    g.up(f.x, f.y);
    BackTargets(g, s, 4, 5, &Girl_BackSpa::bump, {-80, 40});
    EXPECT_EQ(s->tubeCount(), 5);
    g.wait(3.5);
    ASSERT_EQ(s->currentStep(), 5);
    // After the swap it points at tool 5 at A, the motion raised by 20.
    ExpectHandBesideRestingTool(g, s, {927, 665}, 20);

    // The wound heals at the first touch; tool 5 is gone until it is back at A 4 s later.
    Pick(g, s, 5);
    f = FingerFor(s->wound(), {-50, 35});
    g.down(f.x, f.y);
    g.move(f.x, f.y);
    g.up(f.x, f.y);
    EXPECT_FALSE(s->tool(5)->isVisible());
    g.wait(3.9);
    EXPECT_EQ(s->currentStep(), 5);
    g.wait(0.2);
    EXPECT_EQ(s->currentStep(), 6);
    EXPECT_TRUE(s->tool(5)->isVisible());
    EXPECT_EQ(Pos(s->tool(5)), Vec2(927, 665));

    for (int k = 6; k <= 7; ++k) {
        Pick(g, s, k);
        Rub(g, Pos(s->mask()) - Vec2{0, 70}, 50);
        g.wait(1.2);
        ASSERT_EQ(s->currentStep(), k + 1);
    }
    EXPECT_EQ(s->mask()->getOpacity(), 0);
    EXPECT_EQ(s->water()->getOpacity(), 255);

    // The towel counts on the mask's box (invisible by now): a move just outside does
    // nothing, 47 inside leave 20, the 48th dries the back.
    Pick(g, s, 8);
    engine::Rect box = s->mask()->getBoundingBox();
    float half = s->hitMarker()->getBoundingBox().size.width / 2;
    g.down(box.maxX() + half + 1, box.midY());
    g.move(box.maxX() + half + 1, box.midY());
    EXPECT_EQ(s->water()->getOpacity(), 255);
    for (int i = 0; i < 47; ++i) g.move(box.maxX() + half, box.midY());
    EXPECT_EQ(s->water()->getOpacity(), 20);
    EXPECT_EQ(s->currentStep(), 8);
    g.move(box.maxX() + half, box.midY());
    EXPECT_EQ(s->water()->getOpacity(), 0);
    EXPECT_EQ(s->water()->getTag(), 3);
    g.up(0, 0);
    g.wait(1.2);
    EXPECT_EQ(s->currentStep(), 9);
    EXPECT_TRUE(g.logged("sound play cheering_Duskfell.mp3"));
}

}  // namespace
