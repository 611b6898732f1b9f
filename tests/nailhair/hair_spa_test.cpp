// The hair spa as a child plays it: tolas combed down to the middle of the screen, one comb
// sound a drag, the shower coming back twice with what it rinses decided by the flags, the
// exact move counts of the 1-a-move overlays, the shower's own box, the hand that keeps
// pointing, and the completion view in the towel's last move.
#include <gtest/gtest.h>

#include "game/harness.h"
#include "scenes/menus/SettingsPanels.h"
#include "scenes/spa/Girl_HairSpa.h"

namespace {

using engine::Vec2;
using Overlay = Girl_HairSpa::Overlay;

Girl_HairSpa* Enter(GameHarness& g) {
    g.director().replaceScene(Girl_HairSpa::createScene());
    g.frames(2);
    return g.layer<Girl_HairSpa>();
}

Vec2 Pos(const engine::Node* n) {
    return n->getPosition();
}

void Pick(GameHarness& g, Girl_HairSpa* s, int k) {
    g.tap(Pos(s->tool(k)));
    ASSERT_EQ(s->activeTool(), k) << "tool " << k << " was not picked";
}

// Combs tola i out, letting each push finish before the next move; returns the moves it took.
int CombOut(GameHarness& g, Girl_HairSpa* s, int i) {
    engine::Sprite* t = s->tola(i);
    int moves = 0;
    g.down(0, 0);
    while (t->getOpacity() == 255 && moves < 100) {
        Vec2 f = Pos(t) + Vec2{0, 100};
        g.move(f.x, f.y);
        ++moves;
        g.wait(0.2);
    }
    g.up(0, 0);
    return moves;
}

// One touch of `moves` moves around `finger`.
void Rub(GameHarness& g, Vec2 finger, int moves) {
    g.down(finger.x, finger.y);
    for (int i = 0; i < moves; ++i) g.move(finger.x + (i % 2 ? 2.f : -2.f), finger.y);
    g.up(finger.x, finger.y);
}

// The finger points that put the step's working box on its overlay.
constexpr Vec2 kShowerFinger{603, 582}, kShampooFinger{519, 486}, kTowelFinger{523, 562};

int Opacity(Girl_HairSpa* s, Overlay o) {
    return s->overlay(o)->getOpacity();
}

TEST(HairSpa, TolasAreCombedDownToTheMiddleWithOneCombSoundADrag) {
    GameHarness g;
    auto* s = Enter(g);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(Is_Girl_HairSpa);
    EXPECT_EQ(Girl_HairSpa_setting, s->settingPanel());
    EXPECT_TRUE(g.logged("SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Girl_HairSpa\""));
    g.wait(0.6);
    // The hand bobs above the comb from the start.
    EXPECT_TRUE(s->hintHand()->isVisible());
    EXPECT_EQ(Pos(s->hintHand()).x, 106);
    EXPECT_GE(Pos(s->hintHand()).y, 236 + 99.5);

    Pick(g, s, 1);
    g.clearLog();
    // Tola 4 starts at y 469: out on its 10th push; tola 1 at 627 on its 26th.
    EXPECT_EQ(CombOut(g, s, 4), 10);
    EXPECT_FALSE(s->hintHand()->isVisible());
    EXPECT_EQ(g.countLog("sound play comb_hair_Duskfell.mp3"), 1u);
    EXPECT_EQ(CombOut(g, s, 1), 26);
    EXPECT_EQ(g.countLog("sound play comb_hair_Duskfell.mp3"), 2u);
    // Tola 5 lay in the comb's way down and went out with tola 1.
    EXPECT_NE(s->tola(5)->getOpacity(), 255);
    EXPECT_EQ(s->tolaCount(), 3);
    g.wait(0.3);
    EXPECT_EQ(s->tola(4)->getOpacity(), 0);
    for (int i : {2, 3, 5})
        if (s->tola(i)->getOpacity() == 255) CombOut(g, s, i);
    EXPECT_EQ(s->tolaCount(), 5);
    EXPECT_EQ(s->currentStep(), 2);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    // The shower can be taken at once; the comb flies home meanwhile.
    Pick(g, s, 2);
    g.wait(1);
    EXPECT_EQ(Pos(s->tool(1)), Vec2(106, 236));
}

TEST(HairSpa, TheShowerComesBackTwiceRinsingWhatTheLastBottlePutOn) {
    GameHarness g;
    auto* s = Enter(g);
    Pick(g, s, 1);
    for (int i = 1; i <= 5; ++i)
        if (s->tola(i)->getOpacity() == 255) CombOut(g, s, i);
    ASSERT_EQ(s->currentStep(), 2);

    // First shower: tested with its own box. The hit marker is left where the comb put it.
    Pick(g, s, 2);
    Vec2 marker = Pos(s->hitMarker());
    EXPECT_EQ(s->tool(2)->picture(), "Girl_HairSpa_Shower_Anim_1_Duskfell.png");
    Rub(g, kShowerFinger, 250);
    EXPECT_EQ(Pos(s->hitMarker()), marker);
    EXPECT_EQ(Opacity(s, Overlay::Water), 250);
    EXPECT_EQ(Opacity(s, Overlay::Shampoo), 0);
    EXPECT_EQ(Opacity(s, Overlay::Conditioner), 0);
    EXPECT_TRUE(s->hintHand()->isVisible());  // it keeps pointing while the shower works
    EXPECT_EQ(s->currentStep(), 2);
    Rub(g, kShowerFinger, 1);
    EXPECT_EQ(Opacity(s, Overlay::Water), 255);
    EXPECT_EQ(s->currentStep(), 3);
    EXPECT_EQ(s->tool(2)->picture(), "Girl_HairSpa_view_panel_tool_2_Duskfell.png");
    g.wait(1.1);

    // Shampoo: 251 moves, the water brought down to 5 and then cleared.
    Pick(g, s, 3);
    Rub(g, kShampooFinger, 250);
    EXPECT_EQ(Opacity(s, Overlay::Shampoo), 250);
    EXPECT_EQ(Opacity(s, Overlay::Water), 5);
    Rub(g, kShampooFinger, 1);
    EXPECT_TRUE(s->shampooed());
    EXPECT_EQ(Opacity(s, Overlay::Shampoo), 255);
    EXPECT_EQ(Opacity(s, Overlay::Water), 0);
    EXPECT_EQ(s->currentStep(), 2);
    EXPECT_EQ(s->tool(2)->getOpacity(), SpaScene::kResting);
    EXPECT_EQ(s->tool(3)->getOpacity(), SpaScene::kPicked);

    // Second shower, picked while the shampoo is still flying back: only the shampoo fades.
    Pick(g, s, 2);
    Rub(g, kShowerFinger, 250);
    EXPECT_EQ(Opacity(s, Overlay::Shampoo), 5);
    EXPECT_EQ(Opacity(s, Overlay::Conditioner), 0);
    Rub(g, kShowerFinger, 1);
    EXPECT_EQ(Opacity(s, Overlay::Shampoo), 0);
    EXPECT_EQ(s->currentStep(), 4);
    g.wait(1.1);

    Pick(g, s, 4);
    EXPECT_FALSE(s->shampooed());
    Rub(g, kShampooFinger, 251);
    EXPECT_TRUE(s->conditioned());
    EXPECT_EQ(Opacity(s, Overlay::Conditioner), 255);
    EXPECT_EQ(s->currentStep(), 2);

    // Third shower: only the conditioner fades, and the towel follows.
    Pick(g, s, 2);
    Rub(g, kShowerFinger, 250);
    EXPECT_EQ(Opacity(s, Overlay::Conditioner), 5);
    EXPECT_EQ(Opacity(s, Overlay::Shampoo), 0);
    Rub(g, kShowerFinger, 1);
    EXPECT_EQ(Opacity(s, Overlay::Conditioner), 0);
    EXPECT_EQ(s->currentStep(), 5);
    g.wait(1.1);

    // The towel: 245 changes, then the drying move that ends the activity in that same move.
    Pick(g, s, 5);
    EXPECT_EQ(s->tool(5)->picture(), "Girl_HairSpa_use_Towel_Duskfell.png");
    Rub(g, kTowelFinger, 245);
    EXPECT_EQ(Opacity(s, Overlay::Water), 10);
    EXPECT_FALSE(g.logged("cheering_Duskfell.mp3"));
    g.down(kTowelFinger.x, kTowelFinger.y);
    g.move(kTowelFinger.x, kTowelFinger.y);
    EXPECT_EQ(Opacity(s, Overlay::Water), 0);
    EXPECT_EQ(s->currentStep(), Girl_HairSpa::kFinished);
    EXPECT_TRUE(g.logged("sound play cheering_Duskfell.mp3"));
    EXPECT_TRUE(s->settingPanel()->isOpen());
    EXPECT_FALSE(s->hintHand()->isVisible());
    EXPECT_EQ(s->tool(5)->picture(), "Girl_HairSpa_view_panel_tool_5_Duskfell.png");
    EXPECT_NE(s->lastCelebration(), nullptr);
    g.up(kTowelFinger.x, kTowelFinger.y);
    // Nothing responds any more.
    g.tap(Pos(s->tool(2)));
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
}

TEST(HairSpa, OnlyTheStepsRestingToolIsPickedAndMovesWithoutOneDoNothing) {
    GameHarness g;
    auto* s = Enter(g);
    g.tap(Pos(s->tool(2)));
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveNone);
    Vec2 t2 = Pos(s->tool(2));
    Rub(g, kShowerFinger, 5);
    EXPECT_EQ(Pos(s->tool(2)), t2);
    EXPECT_EQ(Opacity(s, Overlay::Water), 0);
    // Lowered by 40 while the view is scaled: 84 above the comb's centre still picks it.
    scale_view = 1.5f;
    g.tap(106, 320);
    EXPECT_EQ(s->activeTool(), 1);
    EXPECT_EQ(Pos(s->tool(1)), Vec2(106, 280));
}

}  // namespace
