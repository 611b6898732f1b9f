// The nail decoration played as a child would: an item chosen, the hints coming up, a nail
// tapped where it shows, stickers on top, locked items asking for a video, and nail taps that
// must not paint (nothing chosen yet, or an item locked in the category now shown).
#include "app/GameState.h"
#include "nailshoe/common.h"
#include "scenes/dressup/Girl_HandNail_Decoration.h"

namespace {

using nailshoe::Celebrations;
using nailshoe::Near;
using nailshoe::Tap;

class NailDecorationTest : public ::testing::Test {
protected:
    GameHarness g;
    Girl_HandNail_Decoration* scene = nullptr;

    void SetUp() override { enter(); }
    void enter() {
        scene = nailshoe::Enter<Girl_HandNail_Decoration>(g, 6);
        ASSERT_NE(scene, nullptr);
    }
    void choose(int category, int item) {
        Tap(g, scene->categoryButton(category));
        g.wait(0.6);
        Tap(g, scene->itemButton(item));
    }
    std::string nail(int n) { return *scene->nailPicture(n)->picture(); }
    std::string sticker(int n) { return *scene->decalPicture(n)->picture(); }
    bool anyHintShown() {
        for (int n = 1; n <= 5; ++n)
            if (scene->nailHint(n)->isVisible()) return true;
        return false;
    }
    std::string bare(int n) {
        return "Girl_HandNail_Decoration_Default_Nail_" + std::to_string(n) + "_Duskfell.png";
    }
};

TEST_F(NailDecorationTest, OpensWithBareNailsAndTheFramesPanels) {
    EXPECT_TRUE(
        g.logged("host SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Girl_HandNail_Decoration\""));
    EXPECT_TRUE(Is_Girl_HandNail_Decoration);
    EXPECT_EQ(Girl_HandNail_Decoration_MainTool_clicked, 1);
    EXPECT_EQ(scene->selectedNail(), 1);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(nail(n), bare(n));
        EXPECT_FALSE(scene->decalPicture(n)->isVisible());
        EXPECT_FALSE(scene->nailHint(n)->isVisible());
    }
    EXPECT_EQ(scene->wornItem(1), nullptr);  // nothing is worn: the nails take the items
    EXPECT_GT(scene->itemList()->getPositionX(), 1024);
    EXPECT_FLOAT_EQ(scene->categoryList()->getPositionX(), 25);
    for (int m = 1; m <= 3; ++m)
        for (int j = 1; j <= 10; ++j)
            EXPECT_EQ(scene->lockBadge(m, j) != nullptr, j % 2 == 0) << m << "," << j;
    EXPECT_EQ(scene->lockBadge(4, 2), nullptr);

    // Everything in the container shows 70 points higher than it sits.
    EXPECT_TRUE(Near(GameHarness::centre(scene->nailPicture(1)), {281, 511}));
    // A sticker lies on top of its nail.
    EXPECT_TRUE(Near(GameHarness::centre(scene->decalPicture(1)), {281, 511}));

    Tap(g, scene->categoryButton(2));
    EXPECT_FLOAT_EQ(scene->itemList()->getPositionX(), 1024 - 110);
}

TEST_F(NailDecorationTest, NailTapsBeforeAnyItemIsChosenPaintNothing) {
    // The item global may still name an item from an earlier visit, or none at all.
    for (int before : {0, 3}) {
        Girl_HandNail_Decoration_SubTool_clicked = before;
        Tap(g, scene->nailPicture(2));
        g.wait(0.3);
        EXPECT_EQ(nail(2), bare(2)) << before;
        EXPECT_EQ(Celebrations(scene), 0);
    }
    EXPECT_FALSE(g.logged("warn"));
}

TEST_F(NailDecorationTest, ChosenItemShowsHintsThenPaintsOnlyTheTappedNail) {
    choose(1, 1);
    EXPECT_TRUE(g.logged("sound play texture_change_Duskfell.mp3"));
    EXPECT_EQ(Girl_HandNail_Decoration_SubTool_clicked, 1);
    g.wait(0.1);
    EXPECT_FALSE(anyHintShown());
    g.wait(0.15);
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(scene->nailHint(n)->isVisible()) << n;
        EXPECT_TRUE(Near(scene->nailHint(n)->getPosition(), scene->nailPicture(n)->getPosition()));
    }
    // The pulse is in absolute scales, down to 0.7 and back.
    g.wait(0.5);
    EXPECT_NEAR(scene->nailHint(1)->getScale(), 0.7f, 0.05f);

    // A touch 70 points below a nail, where the nail sits in the container but not where it
    // shows, hits nothing.
    engine::Vec2 shown = GameHarness::centre(scene->nailPicture(3));
    g.tap(shown.x, shown.y - 70);
    EXPECT_EQ(nail(3), bare(3));
    EXPECT_TRUE(anyHintShown());

    g.tap(shown);
    EXPECT_EQ(nail(3), scene->nailItemPicture(1, 3, 1));
    for (int n : {1, 2, 4, 5}) EXPECT_EQ(nail(n), bare(n));
    EXPECT_FALSE(anyHintShown());
    EXPECT_EQ(scene->selectedNail(), 3);
    ASSERT_EQ(Celebrations(scene), 1);
    EXPECT_TRUE(Near(scene->lastCelebration()->getPosition(), shown));

    // The item stays chosen: another nail takes it without the hints.
    Tap(g, scene->nailPicture(5));
    EXPECT_EQ(nail(5), scene->nailItemPicture(1, 5, 1));
    EXPECT_EQ(Celebrations(scene), 2);
    g.wait(1);
    EXPECT_FALSE(anyHintShown());
}

TEST_F(NailDecorationTest, StickersGoOnTopAndColoursReplaceEachOther) {
    choose(1, 3);
    g.wait(0.3);
    Tap(g, scene->nailPicture(1));
    choose(2, 1);
    g.wait(0.3);
    Tap(g, scene->nailPicture(1));
    EXPECT_EQ(nail(1), scene->nailItemPicture(2, 1, 1));

    // Category 3: the hints go where the stickers go, and a tap there shows the sticker.
    choose(3, 1);
    g.wait(0.3);
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(Near(scene->nailHint(n)->getPosition(), scene->decalPicture(n)->getPosition()));
    g.tap(281, 511);  // sticker 1, on the thumb's nail, hidden until now
    EXPECT_TRUE(scene->decalPicture(1)->isVisible());
    EXPECT_EQ(sticker(1), scene->nailItemPicture(3, 1, 1));
    EXPECT_EQ(nail(1), scene->nailItemPicture(2, 1, 1));
    EXPECT_FALSE(scene->decalPicture(2)->isVisible());
    EXPECT_FALSE(anyHintShown());
}

TEST_F(NailDecorationTest, LockedItemAsksForTheVideoAndNeverReachesANail) {
    choose(1, 1);
    g.wait(0.3);
    Tap(g, scene->nailPicture(2));
    g.clearLog();

    Tap(g, scene->itemButton(2));
    EXPECT_TRUE(g.logged("host callRewardedVideo"));
    EXPECT_EQ(Girl_HandNail_Decoration_SubTool_clicked, 2);
    g.wait(0.5);
    EXPECT_FALSE(anyHintShown());
    // A nail tap still takes the item last chosen, not the locked one.
    Tap(g, scene->nailPicture(4));
    EXPECT_EQ(nail(4), scene->nailItemPicture(1, 4, 1));

    nailshoe::RewardFromHostThread();
    EXPECT_TRUE(g.store().getBool("Girl_HandNail_Decoration_Item_lock[1][2]"));
    g.frames(1);
    EXPECT_FALSE(scene->lockBadge(1, 2)->isVisible());
    EXPECT_TRUE(scene->lockBadge(2, 2)->isVisible());

    g.clearLog();
    Tap(g, scene->itemButton(2));
    EXPECT_FALSE(g.logged("host callRewardedVideo"));
    g.wait(0.3);
    EXPECT_TRUE(anyHintShown());
    Tap(g, scene->nailPicture(4));
    EXPECT_EQ(nail(4), scene->nailItemPicture(1, 4, 2));

    // The same item number is still locked among the stickers: moving there paints nothing.
    Tap(g, scene->categoryButton(3));
    g.wait(0.6);
    g.tap(GameHarness::centre(scene->decalPicture(4)));
    EXPECT_FALSE(scene->decalPicture(4)->isVisible());

    // The unlock outlives the visit.
    g.director().replaceScene(CreateLevelScene(6));
    g.frames(2);
    enter();
    Tap(g, scene->categoryButton(1));
    g.wait(0.6);
    EXPECT_FALSE(scene->lockBadge(1, 2)->isVisible());
    EXPECT_TRUE(scene->lockBadge(1, 4)->isVisible());
}

}  // namespace
