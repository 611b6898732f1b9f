// The boy's face spa as a player meets it: readiness held by the working pictures, painting
// measured by checkpoints (40, 30, 40) and not by erased pixels, the second cream's offset
// strokes, the snapshot cleared after each cream, the tapped tools and the completion view.
#include <gtest/gtest.h>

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
