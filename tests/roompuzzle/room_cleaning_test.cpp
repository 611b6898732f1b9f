// The room cleaning as a child plays it: the tool bar leaving and coming back, carrying
// clothes into the basket (own copy only, no swapping, the piece left where the finger
// lifted), webs and dust heaps wiped in 50 strokes with the looping sound, the broom's
// sweep restarting, and the two timed steps that end the activity without a completion view.
#include <gtest/gtest.h>

#include "game/harness.h"
#include "scenes/spa/Room_Cleaning.h"

namespace {

using engine::Vec2;

Vec2 Pos(const engine::Node* n) {
    return n->getPosition();
}

Room_Cleaning* Enter(GameHarness& g) {
    g.director().replaceScene(Room_Cleaning::createScene());
    g.frames(2);
    g.wait(1.2);  // the bar slides down
    return g.layer<Room_Cleaning>();
}

void Pick(GameHarness& g, Room_Cleaning* s, int k) {
    g.tap(Pos(s->tool(k)));
    ASSERT_EQ(s->activeTool(), k) << "tool " << k << " was not picked";
    g.wait(1.2);  // the working picture flies in, the bar leaves
}

// Carries every piece onto its own basket copy, one drag each.
void CollectAll(GameHarness& g, Room_Cleaning* s) {
    for (int j = 1; j <= 5; ++j) {
        if (s->clothes(j)->getTag() != SpaScene::kPending) continue;
        Vec2 from = Pos(s->clothes(j)), to = Pos(s->basketCopy(j));
        g.down(from.x, from.y);
        g.move(from.x, from.y);
        g.move(to.x, to.y);
        g.up(to.x, to.y);
    }
}

// Strokes back and forth so the working picture (at finger + (-30, 30)) covers `target`.
void Wipe(GameHarness& g, const engine::Node* target, int moves) {
    Vec2 f = Pos(target) + Vec2{30, -30};
    g.down(f.x, f.y);
    for (int i = 0; i < moves; ++i) g.move(f.x + (i % 2 ? 5.f : -5.f), f.y);
    g.up(f.x, f.y);
}

void PlayUntil(GameHarness& g, Room_Cleaning* s, int step) {
    if (s->currentStep() < step && s->currentStep() == 1) {
        Pick(g, s, 1);
        CollectAll(g, s);
        g.wait(1.6);
    }
    auto wipeStep = [&](int k, auto target, int n) {
        if (s->currentStep() >= step || s->currentStep() != k) return;
        Pick(g, s, k);
        for (int j = 1; j <= n; ++j)
            if (target(j)->getTag() == SpaScene::kPending) Wipe(g, target(j), 50);
        g.wait(1.6);
    };
    wipeStep(
        2, [&](int j) { return s->web(j); }, 5);
    wipeStep(
        3, [&](int j) { return s->broomDust(j); }, 3);
    ASSERT_EQ(s->currentStep(), step);
}

TEST(RoomCleaning, TheBarComesDownAndLeavesWhenTheStepsToolIsPicked) {
    GameHarness g;
    auto* s = Enter(g);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(Is_Room_Cleaning);
    EXPECT_EQ(Room_Cleaning_setting, s->settingPanel());
    EXPECT_EQ(g.countLog("SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Room_Cleaning\""), 1u);
    EXPECT_EQ(Pos(s->toolPanel()), Vec2(512, 701));
    const float xs[] = {245, 352, 522, 687, 789};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Pos(s->tool(k)), Vec2(xs[k - 1], 702)) << k;
    EXPECT_EQ(Pos(s->workPicture(1)), Vec2(-200, 384));
    EXPECT_EQ(s->plant(1)->getOpacity(), 255);
    EXPECT_EQ(s->plant(2)->getOpacity(), 0);
    EXPECT_FALSE(s->hintHand()->isVisible());

    // Another step's tool and a miss beside tool 1 do nothing.
    g.clearLog();
    g.tap(Pos(s->tool(2)));
    g.tap(Pos(s->tool(1)) + Vec2{0, -80});
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveNone);
    EXPECT_FALSE(g.logged("tap_sound_Duskfell.mp3"));

    Pick(g, s, 1);
    EXPECT_EQ(Pos(s->toolPanel()), Vec2(512, 968));
    EXPECT_EQ(Pos(s->tool(3)), Vec2(522, 968));
    EXPECT_EQ(Pos(s->workPicture(1)), Vec2(248, 194));
    EXPECT_EQ(s->tool(1)->getOpacity(), SpaScene::kResting);
    EXPECT_TRUE(s->hintHand()->isVisible());
}

TEST(RoomCleaning, ClothesGoOnlyOntoTheirOwnBasketCopy) {
    GameHarness g;
    auto* s = Enter(g);
    Pick(g, s, 1);

    // A move that starts outside every piece carries nothing.
    g.down(600, 600);
    g.move(600, 600);
    EXPECT_FALSE(s->carrying());
    g.up(600, 600);

    // Piece 1 is grabbed inside its box and follows the finger.
    Vec2 p1 = Pos(s->clothes(1));
    g.down(p1.x, p1.y);
    g.move(p1.x + 20, p1.y);
    ASSERT_TRUE(s->carrying());
    EXPECT_EQ(s->carriedPiece(), 1);
    EXPECT_FALSE(s->hintHand()->isVisible());
    // Passing over piece 3 while carrying piece 1 does not swap them.
    Vec2 p3 = Pos(s->clothes(3));
    g.move(p3.x, p3.y);
    EXPECT_EQ(s->carriedPiece(), 1);
    EXPECT_EQ(Pos(s->clothes(3)), p3);
    // Over basket copy 3 only (clear of copy 1) it stays a carried, pending piece.
    g.move(140, 180);
    EXPECT_EQ(s->clothes(1)->getTag(), SpaScene::kPending);
    EXPECT_TRUE(s->carrying());
    g.up(140, 180);
    // Lifted: it stays in the room, and the next drag from anywhere brings it to the finger.
    EXPECT_EQ(Pos(s->clothes(1)), Vec2(140, 180));
    g.down(700, 500);
    g.move(700, 500);
    EXPECT_EQ(Pos(s->clothes(1)), Vec2(700, 500));

    g.clearLog();
    Vec2 c1 = Pos(s->basketCopy(1));
    g.move(c1.x, c1.y);
    g.up(c1.x, c1.y);
    EXPECT_EQ(s->clothes(1)->getTag(), SpaScene::kTreated);
    EXPECT_FALSE(s->clothes(1)->isVisible());
    EXPECT_TRUE(s->basketCopy(1)->isVisible());
    EXPECT_FALSE(s->carrying());
    EXPECT_EQ(s->clothesCount(), 1);
    EXPECT_EQ(g.countLog("sound play throw_Duskfell.mp3"), 1u);
    // The hand now shows the lowest pending piece its way.
    EXPECT_TRUE(s->hintHand()->isVisible());
}

TEST(RoomCleaning, APieceUnderTheFingerIsGrabbedInTheMoveThatPutsAnotherAway) {
    GameHarness g;
    auto* s = Enter(g);
    Pick(g, s, 1);
    // Piece 3 lies where piece 1 is put away; piece 3's copy is within reach there too.
    Vec2 c1 = Pos(s->basketCopy(1));
    s->clothes(3)->setPosition(c1);
    Vec2 p1 = Pos(s->clothes(1));
    g.down(p1.x, p1.y);
    g.move(p1.x, p1.y);
    g.move(c1.x, c1.y);
    EXPECT_EQ(s->clothes(1)->getTag(), SpaScene::kTreated);
    EXPECT_EQ(s->clothes(3)->getTag(), SpaScene::kTreated);
    EXPECT_EQ(s->clothesCount(), 2);
    g.up(c1.x, c1.y);
}

TEST(RoomCleaning, CollectingTheClothesCelebratesAndBringsTheBarBack) {
    GameHarness g;
    auto* s = Enter(g);
    Pick(g, s, 1);
    g.clearLog();
    CollectAll(g, s);
    EXPECT_EQ(s->clothesCount(), 5);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    EXPECT_EQ(s->currentStep(), 1);
    g.frames(1);
    EXPECT_NE(s->lastCelebration(), nullptr);
    // The basket leaves with its copies; 1.5 s later step 2 and the bar come.
    g.wait(1.6);
    EXPECT_EQ(s->currentStep(), 2);
    EXPECT_EQ(Pos(s->workPicture(1)).x, 1224);
    EXPECT_EQ(Pos(s->basketCopy(2)).x, 1224);
    g.wait(1.1);
    EXPECT_EQ(Pos(s->tool(2)), Vec2(352, 702));
}

TEST(RoomCleaning, AWebTakesFiftyStrokesAndEachWipedWebStopsTheSound) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 2);
    Pick(g, s, 2);
    EXPECT_EQ(s->hintHand()->getRotation(), 90);

    g.clearLog();
    Wipe(g, s->web(1), 49);
    EXPECT_EQ(s->web(1)->getOpacity(), 10);
    EXPECT_EQ(s->web(1)->getTag(), SpaScene::kPending);
    // One loop for the whole stroke; the touch end stopped it.
    EXPECT_EQ(g.countLog("sound play towel_playing_Duskfell.mp3"), 1u);
    EXPECT_FALSE(Is_Effect_Sound_Playing);
    Wipe(g, s->web(1), 1);
    EXPECT_EQ(s->web(1)->getOpacity(), 0);
    EXPECT_EQ(s->web(1)->getTag(), SpaScene::kTreated);
    EXPECT_EQ(s->webCount(), 1);
    // The wiping stroke itself plays nothing.
    EXPECT_EQ(g.countLog("sound play towel_playing_Duskfell.mp3"), 1u);

    // A treated web inside one stroke stops the loop; the next web's first stroke restarts it.
    g.clearLog();
    Vec2 f = Pos(s->web(2)) + Vec2{30, -30};
    g.down(f.x, f.y);
    for (int i = 0; i < 50; ++i) g.move(f.x, f.y);
    EXPECT_EQ(s->webCount(), 2);
    EXPECT_FALSE(Is_Effect_Sound_Playing);
    Vec2 f3 = Pos(s->web(5)) + Vec2{30, -30};
    g.move(f3.x, f3.y);
    EXPECT_TRUE(Is_Effect_Sound_Playing);
    EXPECT_EQ(g.countLog("sound play towel_playing_Duskfell.mp3"), 2u);
    g.up(f3.x, f3.y);
}

TEST(RoomCleaning, TheBroomSweepRestartsOnEveryStroke) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 3);
    Pick(g, s, 3);
    engine::Sprite* broom = s->workPicture(3);
    Vec2 f = Pos(s->broomDust(1)) + Vec2{30, -30};
    g.down(f.x, f.y);
    g.move(f.x, f.y);
    EXPECT_EQ(broom->picture(), "Room_Cleaning_jadu_2_Duskfell.png");
    g.wait(0.35);
    EXPECT_NE(broom->picture(), "Room_Cleaning_jadu_2_Duskfell.png");
    g.move(f.x, f.y);
    EXPECT_EQ(broom->picture(), "Room_Cleaning_jadu_2_Duskfell.png");
    for (int i = 0; i < 48; ++i) g.move(f.x, f.y);
    EXPECT_EQ(s->broomDust(1)->getTag(), SpaScene::kTreated);
    EXPECT_EQ(s->dustCount(), 1);
    EXPECT_EQ(broom->picture(), "Room_Cleaning_Tool_3_USE_Duskfell.png");
    g.up(f.x, f.y);
}

TEST(RoomCleaning, SprayAndJugPlayByThemselvesAndTheRoomThenRests) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 4);
    g.wait(1.1);
    g.clearLog();
    g.tap(Pos(s->tool(4)));
    ASSERT_EQ(s->activeTool(), 4);
    // Moves do nothing in the timed steps.
    g.down(300, 500);
    g.move(320, 520);
    EXPECT_EQ(Pos(s->workPicture(4)).x < 300, true);
    g.up(320, 520);
    g.wait(2);
    EXPECT_EQ(s->workPicture(4)->picture().value_or("").find("Room_Cleaning_spray_"), 0u);
    g.wait(7);  // past 5.5 + 3.5 s
    EXPECT_EQ(s->glassDust(1)->getOpacity(), 0);
    EXPECT_EQ(s->glassDust(2)->getOpacity(), 0);
    EXPECT_EQ(s->currentStep(), 5);
    g.wait(1.1);
    EXPECT_EQ(Pos(s->tool(5)), Vec2(789, 702));

    g.tap(Pos(s->tool(5)));
    ASSERT_EQ(s->activeTool(), 5);
    g.wait(9.5);
    EXPECT_EQ(s->plant(1)->getOpacity(), 0);
    EXPECT_EQ(s->plant(2)->getOpacity(), 255);
    EXPECT_EQ(Pos(s->workPicture(5)).x, 1224);
    EXPECT_EQ(Pos(s->toolPanel()), Vec2(512, 968));
    // No celebration for the timed steps, no completion view, and the room stays put.
    EXPECT_FALSE(g.logged("cheering_Duskfell.mp3"));
    EXPECT_FALSE(g.logged("showRatingBarDialog"));
    g.clearLog();
    g.tap(789, 702);
    g.drag({300, 300}, {600, 400}, 10);
    EXPECT_FALSE(g.logged("sound play"));
    EXPECT_EQ(s->currentStep(), 5);
}

TEST(RoomCleaning, TouchingTheSprayTwiceWhileTheBarLeavesRunsItsSequenceTwice) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 4);
    g.wait(1.1);
    g.clearLog();
    g.tap(Pos(s->tool(4)));
    g.frames(3);
    g.tap(Pos(s->tool(4)));
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 2u);
    g.wait(10);
    EXPECT_EQ(s->currentStep(), 5);
    EXPECT_EQ(Pos(s->tool(5)), Vec2(789, 702));
}

}  // namespace
