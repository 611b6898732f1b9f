// The boy's face spa as a player meets it: readiness held by the working pictures, painting
// measured by checkpoints (40, 30, 40) and not by erased pixels, the second cream's offset
// strokes, the snapshot cleared after each cream, the tapped tools and the completion view.
#include <gtest/gtest.h>

#include <string>

#include "game/harness.h"
#include "scenes/menus/SettingsPanels.h"
#include "scenes/spa/Boy_FaceSpa.h"

namespace {

using engine::Vec2;

Vec2 Pos(const engine::Node* n) {
    return n->getPosition();
}

Boy_FaceSpa* Enter(GameHarness& g) {
    g.director().replaceScene(Boy_FaceSpa::createScene());
    g.frames(2);
    return g.layer<Boy_FaceSpa>();
}

// One drag from checkpoint `from` through `to` (from 1), the finger on each.
void Paint(GameHarness& g, Boy_FaceSpa* s, int from, int to) {
    Vec2 p = Pos(s->checkpoint(from));
    g.down(p.x, p.y);
    for (int i = from; i <= to; ++i) {
        p = Pos(s->checkpoint(i));
        g.move(p.x, p.y);
    }
    g.up(p.x, p.y);
}

void PlayPainting(GameHarness& g, Boy_FaceSpa* s, int k) {
    g.tap(Pos(s->tool(k)));
    ASSERT_EQ(s->activeTool(), k);
    Paint(g, s, 1, s->checkpointCount());
    ASSERT_EQ(s->activeTool(), SpaScene::kActiveBlocked) << "painting " << k << " did not finish";
    g.wait(3.1);
    ASSERT_EQ(s->currentStep(), k + 1);
}

TEST(BoyFaceSpa, ReadinessLivesInTheWorkingPicturesAndTheTappedTools) {
    GameHarness g;
    auto* s = Enter(g);
    ASSERT_NE(s, nullptr);
    g.clearLog();
    for (int k : {2, 3, 4, 5}) g.tap(Pos(s->tool(k)));
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveNone);
    EXPECT_EQ(s->currentStep(), 1);
    EXPECT_FALSE(g.logged("tap_sound_Duskfell.mp3"));

    Vec2 t1 = Pos(s->tool(1));
    g.tap(t1);
    EXPECT_EQ(s->activeTool(), 1);
    EXPECT_EQ(s->workingPicture(1)->getOpacity(), SpaScene::kPicked);
    EXPECT_EQ(Pos(s->workingPicture(1)), t1);
    // The panel tool itself never moves and keeps its own opacity.
    EXPECT_EQ(s->tool(1)->getOpacity(), SpaScene::kResting);
    EXPECT_TRUE(s->cream(1)->isVisible());
    EXPECT_GT(s->faceSnapshot()->countOpaquePixels(), 0u);
    // Lifted, then dragged from anywhere: the working picture follows.
    g.drag({800, 600}, {820, 610}, 2);
    EXPECT_EQ(Pos(s->workingPicture(1)), (Vec2{820, 610}));
    EXPECT_EQ(Pos(s->tool(1)), t1);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 1u);
}

TEST(BoyFaceSpa, PaintingCountsDistinctCheckpointsFortyThirtyForty) {
    GameHarness g;
    auto* s = Enter(g);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("painting " + std::to_string(k));
        int need = k == 2 ? 30 : 40;
        EXPECT_EQ(s->threshold(k), need);
        g.tap(Pos(s->tool(k)));
        ASSERT_EQ(s->activeTool(), k);
        EXPECT_EQ(s->paintedCount(), 0);
        // One checkpoint after another in one drag: the step goes on below the threshold and
        // ends on the move that reaches it; going back over painted ones adds nothing.
        Vec2 p = Pos(s->checkpoint(1));
        g.down(p.x, p.y);
        for (int i = 1; i <= 40 && s->activeTool() == k; ++i) {
            p = Pos(s->checkpoint(i));
            g.move(p.x, p.y);
            if (s->activeTool() == k) {
                EXPECT_LT(s->paintedCount(), need);
                g.move(Pos(s->checkpoint(1)).x, Pos(s->checkpoint(1)).y);
            }
        }
        g.up(p.x, p.y);
        EXPECT_EQ(s->paintedCount(), need);
        EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
        g.wait(3.1);
        ASSERT_EQ(s->currentStep(), k + 1);
        for (int i = 1; i <= 40; ++i) ASSERT_EQ(s->checkpoint(i)->getTag(), SpaScene::kPending);
    }
}

TEST(BoyFaceSpa, SeveralCheckpointsUnderTheFingerCountInOneMove) {
    GameHarness g;
    auto* s = Enter(g);
    g.tap(Pos(s->tool(1)));
    // Checkpoints 1, 2, 3 and 4 lie within a few points of one another on the forehead.
    Vec2 p{445, 609};
    g.down(p.x, p.y);
    g.move(p.x, p.y);
    EXPECT_GE(s->paintedCount(), 4);
    g.up(p.x, p.y);
}

TEST(BoyFaceSpa, TheSecondCreamErasesAwayFromTheFingerButCountsAtIt) {
    GameHarness g;
    auto* s = Enter(g);
    g.tap(Pos(s->tool(1)));
    Paint(g, s, 1, 40);
    g.wait(3.1);
    g.tap(Pos(s->tool(2)));
    ASSERT_EQ(s->activeTool(), 2);
    auto* snap = s->faceSnapshot();
    // A short stroke on the cheek: the brush (scale 4) works 50 left of and 40 above it.
    Vec2 f{560, 520};
    ASSERT_GT(snap->alphaAt(int(f.x), int(f.y)), 0);
    ASSERT_GT(snap->alphaAt(int(f.x) - 50, int(f.y) + 40), 0);
    Vec2 outside = f + Vec2{40, -50};  // beyond the brush, below and right of the finger
    ASSERT_GT(snap->alphaAt(int(outside.x), int(outside.y)), 0);
    g.drag(f, f + Vec2{4, 0}, 4);
    EXPECT_GT(snap->alphaAt(int(outside.x), int(outside.y)), 0);
    EXPECT_EQ(snap->alphaAt(int(f.x) - 50, int(f.y) + 40), 0);
    EXPECT_GT(s->paintedCount(), 0);
}

TEST(BoyFaceSpa, AFinishedCreamShowsWholeIsRubbedInAndFades) {
    GameHarness g;
    auto* s = Enter(g);
    g.tap(Pos(s->tool(1)));
    Paint(g, s, 1, 40);
    EXPECT_EQ(s->faceSnapshot()->countOpaquePixels(), 0u);
    EXPECT_FALSE(s->dust(1)->isVisible());
    EXPECT_TRUE(s->cream(1)->isVisible());
    EXPECT_FALSE(s->faceHint(1)->isVisible());
    g.wait(0.6);
    EXPECT_GT(s->boyHand(1)->numberOfRunningActions(), 0);
    g.wait(2.5);
    EXPECT_EQ(s->cream(1)->picture().value_or(""), "Boy_FaceSpa_view_Char_Creme_1_1_Duskfell.png");
    g.wait(1.6);
    EXPECT_EQ(s->cream(1)->getOpacity(), 0);

    // Step 1 left working picture 1 used; tool 3 becomes pickable only after step 2.
    EXPECT_EQ(s->workingPicture(1)->getOpacity(), SpaScene::kPicked);
    g.tap(Pos(s->tool(2)));
    Paint(g, s, 1, 30);
    EXPECT_EQ(s->workingPicture(1)->getOpacity(), SpaScene::kResting);
    g.wait(3.1);
    g.tap(Pos(s->tool(3)));
    EXPECT_EQ(s->activeTool(), 3);
    EXPECT_EQ(s->cream(1)->picture().value_or(""), "Boy_FaceSpa_view_Char_Creme_3_Duskfell.png");
    EXPECT_EQ(s->cream(1)->getOpacity(), 255);
    EXPECT_TRUE(s->cream(1)->isVisible());
}

TEST(BoyFaceSpa, TheCreamSoundStopsWhenTheFingerLifts) {
    GameHarness g;
    auto* s = Enter(g);
    g.tap(Pos(s->tool(1)));
    g.clearLog();
    Paint(g, s, 1, 3);
    EXPECT_EQ(g.countLog("sound play Cream_playing_Duskfell.mp3"), 1u);
    EXPECT_FALSE(Is_Effect_Sound_Playing);
    EXPECT_TRUE(g.logged("sound stop id="));
    // A move over painted checkpoints only stays silent; a new one starts the sound again.
    Paint(g, s, 1, 3);
    EXPECT_EQ(g.countLog("sound play Cream_playing_Duskfell.mp3"), 1u);
    Paint(g, s, 37, 37);  // the mouth, far from the forehead
    EXPECT_EQ(g.countLog("sound play Cream_playing_Duskfell.mp3"), 2u);
}

TEST(BoyFaceSpa, TheTappedToolsIgnoreDragsAndBringNoCelebration) {
    GameHarness g;
    auto* s = Enter(g);
    for (int k = 1; k <= 3; ++k) {
        g.tap(Pos(s->tool(k)));
        Paint(g, s, 1, 40);
        g.wait(3.1);
    }
    ASSERT_EQ(s->currentStep(), 4);
    engine::Node* celebration = s->lastCelebration();
    Vec2 t4 = Pos(s->tool(4));
    g.drag(t4, {300, 300}, 5);
    EXPECT_EQ(s->currentStep(), Boy_FaceSpa::kStepBusy);
    EXPECT_EQ(Pos(s->tool(4)), t4);
    // No tool answers while the boy's hand moves.
    g.tap(Pos(s->tool(5)));
    EXPECT_EQ(s->activeTool(), 4);
    g.wait(2.6);
    EXPECT_EQ(s->currentStep(), 5);
    g.clearLog();
    g.tap(Pos(s->tool(5)));
    g.wait(2.4);
    EXPECT_FALSE(g.logged("cheering_Duskfell.mp3"));
    g.wait(0.2);
    EXPECT_TRUE(g.logged("sound play cheering_Duskfell.mp3"));
    // The hand is still rubbing when the view comes.
    EXPECT_GT(s->boyHand(2)->numberOfRunningActions(), 0);
    EXPECT_EQ(s->lastCelebration(), celebration);
}

TEST(BoyFaceSpa, PlaysThreeCreamsAndTwoTapsToTheCompletionView) {
    GameHarness g;
    auto* s = Enter(g);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(g.logged("SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Boy_FaceSpa\""));
    for (int k = 1; k <= 3; ++k) PlayPainting(g, s, k);
    g.tap(Pos(s->tool(4)));
    EXPECT_EQ(s->currentStep(), Boy_FaceSpa::kStepBusy);
    g.wait(2.6);
    ASSERT_EQ(s->currentStep(), 5);
    g.clearLog();
    g.tap(Pos(s->tool(5)));
    g.wait(2.6);
    EXPECT_TRUE(g.logged("sound play cheering_Duskfell.mp3"));
    EXPECT_TRUE(s->settingPanel()->isOpen());
}

}  // namespace
