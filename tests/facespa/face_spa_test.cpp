// The girl's face spa as a player meets it: picking and the attached tool, the 50-move fades
// and the six-move pimples, the cut sound's rule, the nose step's one-zombie carry, the mask
// checkpoints and the snapshot, the light beam, and the whole treatment to its completion view.
#include <gtest/gtest.h>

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
        case 1: return c - Vec2{100, 0};
        case 2: return c - Vec2{30, 45};
        case 3: return c - Vec2{100, 10};
        case 4:
        case 12: return c + Vec2{80, -30};
        case 5:
        case 11: return c + Vec2{20, 80};
        case 6: return c + Vec2{140, -10};
        case 7: return c + Vec2{241, 30};  // the beam hangs left of the finger
        case 8: return c + Vec2{135, -15};
        case 9: return c + Vec2{75, -20};
        case 10: return c + Vec2{-65, 30};
        case 13: return c + Vec2{0, 20};
        default: return c;
    }
}

// `moves` moves in one touch over the point, jittering by one point.
void Rub(GameHarness& g, Vec2 at, int moves) {
    g.down(at.x, at.y);
    for (int i = 0; i < moves; ++i) g.move(at.x + float(i % 2), at.y);
    g.up(at.x, at.y);
}

G GroupOf(int step) {
    constexpr G kGroups[] = {G::FaceHairs,  G::BurnMarks2, G::DeadSkin,   G::Count,    G::NoseZombies,
                             G::Pimples,    G::BurnMarks7, G::FodkiSpots, G::FodkiTubes,
                             G::InjuryTubes, G::InjuryKido, G::Count,     G::HairDust};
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
        for (int i = 1; i <= s->targetCount(grp); ++i) Rub(g, FingerFor(k, s->target(grp, i)), moves);
    }
}

void PlayUntil(GameHarness& g, Girl_Face_Spa* s, int until) {
    while (s->currentStep() < until) {
        int k = s->currentStep();
        PlayStep(g, s, k);
        // The nose step's own callback blocks the tool, 0.8 s after the last throw.
        if (k != 5) {
            ASSERT_EQ(s->activeTool(), SpaScene::kActiveBlocked) << "step " << k << " did not finish";
        }
        g.wait(k == 7 ? 4.0 : 1.6);
        ASSERT_EQ(s->currentStep(), k + 1) << "step " << k << " did not hand over";
    }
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
