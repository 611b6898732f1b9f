// The girl's face spa as a player meets it: picking and the attached tool, the 50-move fades
// and the six-move pimples, the cut sound's rule, the nose step's one-zombie carry, the mask
// checkpoints and the snapshot, the light beam, and the whole treatment to its completion view.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Effects.h"
#include "game/harness.h"
#include "scenes/menus/SettingsPanels.h"
#include "scenes/spa/Girl_Face_Spa.h"

namespace {

using engine::Vec2;
using G = Girl_Face_Spa::Group;

Vec2 Pos(const engine::Node* n) {
    return n->getPosition();
}

Vec2 Centre(const engine::Node* n) {
    engine::Rect b = n->getBoundingBox();
    return {b.midX(), b.midY()};
}

Girl_Face_Spa* Enter(GameHarness& g) {
    g.director().replaceScene(Girl_Face_Spa::createScene());
    g.frames(2);
    g.wait(3.5);  // slots, then tools slide in; the hand points at tool 1
    return g.layer<Girl_Face_Spa>();
}

void Pick(GameHarness& g, Girl_Face_Spa* s, int k) {
    g.tap(Pos(s->tool(k)));
    ASSERT_EQ(s->activeTool(), k) << "tool " << k << " was not picked";
}

// The finger point that puts the step's probe on the centre of `target`, for each step.
Vec2 FingerFor(int step, const engine::Node* target) {
    Vec2 c = Centre(target);
    switch (step) {
        case 1:
            return c - Vec2{100, 0};
        case 2:
            return c - Vec2{30, 45};
        case 3:
            return c - Vec2{100, 10};
        case 4:
        case 12:
            return c + Vec2{80, -30};
        case 5:
        case 11:
            return c + Vec2{20, 80};
        case 6:
            return c + Vec2{140, -10};
        case 7:
            return c + Vec2{241, 30};  // the beam hangs left of the finger
        case 8:
            return c + Vec2{135, -15};
        case 9:
            return c + Vec2{75, -20};
        case 10:
            return c + Vec2{-65, 30};
        case 13:
            return c + Vec2{0, 20};
        default:
            return c;
    }
}

// `moves` moves in one touch over the point, jittering by one point.
void Rub(GameHarness& g, Vec2 at, int moves) {
    g.down(at.x, at.y);
    for (int i = 0; i < moves; ++i) g.move(at.x + float(i % 2), at.y);
    g.up(at.x, at.y);
}

G GroupOf(int step) {
    constexpr G kGroups[] = {G::FaceHairs,   G::BurnMarks2,  G::DeadSkin,   G::Count,
                             G::NoseZombies, G::Pimples,     G::BurnMarks7, G::FodkiSpots,
                             G::FodkiTubes,  G::InjuryTubes, G::InjuryKido, G::Count,
                             G::HairDust};
    return kGroups[step - 1];
}

// Moves the attached mask tool over every checkpoint.
void PaintMask(GameHarness& g, Girl_Face_Spa* s) {
    Vec2 f = FingerFor(4, s->checkpoint(1));
    g.down(f.x, f.y);
    for (int i = 1; i <= s->checkpointCount(); ++i) {
        f = FingerFor(4, s->checkpoint(i));
        g.move(f.x, f.y);
    }
    g.up(f.x, f.y);
}

void PlayStep(GameHarness& g, Girl_Face_Spa* s, int k) {
    Pick(g, s, k);
    if (k == 4 || k == 12) {
        PaintMask(g, s);
    } else if (k == 5) {
        g.wait(0.6);  // the popup grows
        Vec2 bin = FingerFor(5, s->dustbin());
        for (int i = 1; i <= 5; ++i) {
            Vec2 f = FingerFor(5, s->target(G::NoseZombies, i));
            g.down(f.x, f.y);
            g.move(f.x, f.y);
            g.move(bin.x, bin.y);
            g.up(bin.x, bin.y);
        }
    } else {
        G grp = GroupOf(k);
        int moves = k == 2 || k == 7 || k == 9 || k == 10 ? 50 : k == 6 ? 6 : 1;
        for (int i = 1; i <= s->targetCount(grp); ++i)
            Rub(g, FingerFor(k, s->target(grp, i)), moves);
    }
}

void PlayUntil(GameHarness& g, Girl_Face_Spa* s, int until) {
    while (s->currentStep() < until) {
        int k = s->currentStep();
        PlayStep(g, s, k);
        // The nose step's own callback blocks the tool, 0.8 s after the last throw.
        if (k != 5) {
            ASSERT_EQ(s->activeTool(), SpaScene::kActiveBlocked)
                << "step " << k << " did not finish";
        }
        g.wait(k == 7 ? 4.0 : 1.6);
        ASSERT_EQ(s->currentStep(), k + 1) << "step " << k << " did not hand over";
    }
}

TEST(GirlFaceSpa, OnlyTheArrivedToolOfTheStepIsPickedAndItStaysAttached) {
    GameHarness g;
    g.director().replaceScene(Girl_Face_Spa::createScene());
    g.frames(2);
    auto* s = g.layer<Girl_Face_Spa>();
    ASSERT_NE(s, nullptr);
    // Still off-screen: the place where tool 1 will rest holds nothing yet.
    g.tap(128, 655);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveNone);
    g.wait(3.5);
    EXPECT_EQ(Pos(s->tool(1)), s->restPosition(1));
    EXPECT_TRUE(s->hintHand()->isVisible());

    // Tool 2 has arrived but is not the step's; a drag before any pick moves nothing.
    g.clearLog();
    g.tap(Pos(s->tool(2)));
    g.drag({300, 300}, {400, 400}, 5);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveNone);
    EXPECT_EQ(Pos(s->tool(1)), s->restPosition(1));
    EXPECT_EQ(s->tool(2)->getOpacity(), SpaScene::kResting);
    EXPECT_FALSE(g.logged("tap_sound_Duskfell.mp3"));

    Pick(g, s, 1);
    EXPECT_EQ(s->tool(1)->getOpacity(), SpaScene::kPicked);
    // Lifted and dragged from anywhere: the scissors follow, 50 right of the finger.
    g.down(200, 150);
    g.move(210, 160);
    EXPECT_EQ(Pos(s->tool(1)), (Vec2{260, 160}));
    EXPECT_EQ(Pos(s->scissorHit()), (Vec2{310, 160}));
    g.up(210, 160);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 1u);
    EXPECT_EQ(s->activeTool(), 1);
}

TEST(GirlFaceSpa, FadesNeedFiftyMovesAndPimplesSix) {
    struct Case {
        int step;
        int moves;  // qualifying moves that treat one target
    };
    for (Case c : {Case{2, 50}, Case{6, 6}, Case{7, 50}, Case{9, 50}, Case{10, 50}}) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        GameHarness g;
        auto* s = Enter(g);
        PlayUntil(g, s, c.step);
        Pick(g, s, c.step);
        engine::Sprite* first = s->target(GroupOf(c.step), 1);
        Vec2 f = FingerFor(c.step, first);
        Rub(g, f, c.moves - 1);
        EXPECT_EQ(s->targetState(GroupOf(c.step), 1), SpaScene::kPending);
        EXPECT_GT(first->getOpacity(), 0);
        Rub(g, f, 1);
        EXPECT_EQ(s->targetState(GroupOf(c.step), 1), SpaScene::kTreated);
        EXPECT_EQ(first->getOpacity(), 0);
        EXPECT_EQ(s->treated(c.step), 1);
        // Once treated, a target takes no more work.
        Rub(g, f, 3);
        EXPECT_EQ(s->treated(c.step), 1);
    }
}

TEST(GirlFaceSpa, TheLoopingSoundStopsAtEveryTouchEndAndStartsAgain) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 2);
    Pick(g, s, 2);
    g.clearLog();
    Vec2 f = FingerFor(2, s->target(G::BurnMarks2, 1));
    g.down(f.x, f.y);
    g.move(f.x, f.y);
    g.move(f.x + 1, f.y);
    EXPECT_EQ(g.countLog("sound play sponge_work_Duskfell.mp3"), 1u);
    EXPECT_TRUE(Is_Effect_Sound_Playing);
    g.up(f.x, f.y);
    EXPECT_FALSE(Is_Effect_Sound_Playing);
    EXPECT_TRUE(g.logged("sound stop id="));
    Rub(g, f, 2);
    EXPECT_EQ(g.countLog("sound play sponge_work_Duskfell.mp3"), 2u);
}

TEST(GirlFaceSpa, TheLastHairIsCutSilentlyAndDeadSkinFallsWithoutASound) {
    GameHarness g;
    auto* s = Enter(g);
    Pick(g, s, 1);
    g.clearLog();
    g.down(300, 300);
    for (int i = 1; i <= 5; ++i) {
        Vec2 f = FingerFor(1, s->target(G::FaceHairs, i));
        g.move(f.x, f.y);
    }
    g.up(300, 300);
    EXPECT_EQ(s->treated(1), 5);
    EXPECT_EQ(g.countLog("sound play scissor_Cut_Duskfell.mp3"), 4u);
    g.wait(1.6);
    PlayUntil(g, s, 3);
    Pick(g, s, 3);
    g.clearLog();
    g.down(300, 300);
    for (int i = 1; i <= 3; ++i) {
        Vec2 f = FingerFor(3, s->target(G::DeadSkin, i));
        g.move(f.x, f.y);
    }
    g.up(300, 300);
    EXPECT_EQ(s->treated(3), 3);
    // The only sound is the step's praise.
    std::set<std::string> praises(kPraiseSounds.begin(), kPraiseSounds.end());
    size_t praise = 0;
    for (const std::string& p : praises) praise += g.countLog("sound play " + p);
    EXPECT_EQ(g.countLog("sound play"), praise);
    EXPECT_LE(praise, 1u);
}

TEST(GirlFaceSpa, TheNoseToolCarriesOneZombieAtATimeToTheDustbin) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 5);
    Vec2 rest = s->restPosition(5);
    Pick(g, s, 5);
    EXPECT_EQ(Pos(s->tool(5)), rest);
    g.wait(0.6);
    EXPECT_FLOAT_EQ(s->nosePopup()->getScaleX(), 1);

    // The dustbin with nothing carried does nothing.
    Vec2 bin = FingerFor(5, s->dustbin());
    g.drag(bin, bin + Vec2{1, 0}, 2);
    EXPECT_EQ(s->treated(5), 0);
    EXPECT_FALSE(s->carrying());

    // Zombie 1 taken; passing over zombie 2 while carrying leaves it where it is.
    Vec2 z2 = Pos(s->target(G::NoseZombies, 2));
    g.down(300, 300);
    Vec2 f = FingerFor(5, s->target(G::NoseZombies, 1));
    g.move(f.x, f.y);
    EXPECT_TRUE(s->carrying());
    EXPECT_EQ(s->carriedZombie(), 1);
    f = FingerFor(5, s->target(G::NoseZombies, 2));
    g.move(f.x, f.y);
    EXPECT_EQ(s->carriedZombie(), 1);
    EXPECT_EQ(s->targetState(G::NoseZombies, 2), SpaScene::kPending);
    EXPECT_EQ(Pos(s->target(G::NoseZombies, 2)), z2);
    EXPECT_EQ(Pos(s->target(G::NoseZombies, 1)), (Pos(s->popupHitMarker()) + Vec2{10, -20}));
    g.move(bin.x, bin.y);
    g.up(bin.x, bin.y);
    EXPECT_FALSE(s->carrying());
    EXPECT_EQ(s->carriedZombie(), Girl_Face_Spa::kCarryingNone);
    EXPECT_EQ(s->treated(5), 1);

    for (int i = 2; i <= 5; ++i) {
        f = FingerFor(5, s->target(G::NoseZombies, i));
        g.down(f.x, f.y);
        g.move(f.x, f.y);
        g.move(bin.x, bin.y);
        g.up(bin.x, bin.y);
    }
    EXPECT_EQ(s->treated(5), 5);
    g.wait(0.9);
    EXPECT_FLOAT_EQ(s->nosePopup()->getScaleX(), 0);
    EXPECT_EQ(s->currentStep(), 6);
    EXPECT_EQ(Pos(s->tool(5)), rest);
}

TEST(GirlFaceSpa, MaskStepsCountCheckpointsNotErasedPixels) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 4);
    Pick(g, s, 4);
    EXPECT_TRUE(s->mask(1)->isVisible());
    size_t captured = s->faceSnapshot()->countOpaquePixels();
    EXPECT_GT(captured, 0u);

    // Rubbing the panel picture at the bottom erases the snapshot there, but no checkpoint
    // lies under the mask tool's hit sprite.
    g.drag({600, 60}, {800, 60}, 20);
    EXPECT_LT(s->faceSnapshot()->countOpaquePixels(), captured);
    EXPECT_EQ(s->paintedCount(), 0);

    // All checkpoints but the last: the step goes on.
    Vec2 f = FingerFor(4, s->checkpoint(1));
    g.down(f.x, f.y);
    for (int i = 1; i < s->checkpointCount(); ++i) {
        f = FingerFor(4, s->checkpoint(i));
        g.move(f.x, f.y);
    }
    g.up(f.x, f.y);
    if (s->paintedCount() < s->checkpointCount()) {
        EXPECT_EQ(s->activeTool(), 4);
        PaintMask(g, s);
    }
    EXPECT_EQ(s->paintedCount(), 90);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    // The work is done: the snapshot clears and the mask fades out with its dust.
    EXPECT_EQ(s->faceSnapshot()->countOpaquePixels(), 0u);
    g.wait(1.6);
    EXPECT_EQ(s->mask(1)->getOpacity(), 0);
    EXPECT_EQ(s->maskDust()->getOpacity(), 0);

    // The second mask starts from pending checkpoints again.
    PlayUntil(g, s, 12);
    for (int i = 1; i <= 90; ++i) ASSERT_EQ(s->checkpoint(i)->getTag(), SpaScene::kTreated);
    Pick(g, s, 12);
    EXPECT_EQ(s->paintedCount(), 0);
    for (int i = 1; i <= 90; ++i) ASSERT_EQ(s->checkpoint(i)->getTag(), SpaScene::kPending);
    EXPECT_TRUE(s->mask(2)->isVisible());
}

TEST(GirlFaceSpa, TheLightBeamStaysWhereTheFingerLeftItUntilTheStepEnds) {
    GameHarness g;
    auto* s = Enter(g);
    PlayUntil(g, s, 7);
    Pick(g, s, 7);
    EXPECT_FALSE(s->lightBeam()->isVisible());
    Vec2 f = FingerFor(7, s->target(G::BurnMarks7, 1));
    Rub(g, f, 3);
    EXPECT_TRUE(s->lightBeam()->isVisible());
    EXPECT_EQ(Pos(s->lightBeam()), (f + Vec2{-131, -18}));
    Rub(g, f, 47);
    Rub(g, FingerFor(7, s->target(G::BurnMarks7, 2)), 50);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked);
    EXPECT_FALSE(s->lightBeam()->isVisible());
    // The callback brings the second set: tools 1 to 7 leave, 8 to 13 come in.
    g.wait(4.0);
    EXPECT_EQ(s->currentStep(), 8);
    EXPECT_LT(Pos(s->tool(1)).x, 0);
    EXPECT_GT(Pos(s->tool(7)).x, 1024);
    EXPECT_EQ(Pos(s->tool(8)), s->restPosition(8));
    EXPECT_EQ(Pos(s->tool(13)), s->restPosition(13));
}

TEST(GirlFaceSpa, PlaysAllThirteenStepsToTheCompletionView) {
    GameHarness g;
    auto* s = Enter(g);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(g.logged("SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Girl_Face_Spa\""));
    PlayUntil(g, s, 13);
    g.clearLog();
    PlayStep(g, s, 13);
    g.wait(1.2);
    EXPECT_TRUE(g.logged("sound play cheering_Duskfell.mp3"));
    EXPECT_TRUE(g.logged("host showRatingBarDialog"));
    ASSERT_NE(s->settingPanel(), nullptr);
    EXPECT_TRUE(s->settingPanel()->isOpen());
}

}  // namespace
