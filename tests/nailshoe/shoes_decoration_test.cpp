// The shoe decoration played as a child would: items put on a hidden-until-used shoe, the
// edit row of category 1 with its limits, the variant panel of category 4, and locked items
// that must show neither, nor be put on behind the video's back.
#include "scenes/dressup/Shoes_Decoration.h"
#include "app/GameState.h"
#include "nailshoe/common.h"

namespace {

using engine::ui::TouchEventType;
using nailshoe::Celebrations;
using nailshoe::Near;
using nailshoe::Tap;

class ShoesDecorationTest : public ::testing::Test {
protected:
    GameHarness g;
    Shoes_Decoration* scene = nullptr;

    void SetUp() override {
        scene = nailshoe::Enter<Shoes_Decoration>(g, 11);
        ASSERT_NE(scene, nullptr);
    }
    void category(int m) {
        Tap(g, scene->categoryButton(m));
        g.wait(0.6);
    }
    void apply(int m, int j) {
        category(m);
        Tap(g, scene->itemButton(j));
        g.wait(0.3);
    }
    engine::MenuItemImage* worn(int m) { return scene->wornItem(m); }
    std::string picture(int m) { return *worn(m)->picture(); }
    void edit(int k) { Tap(g, scene->editButton(k)); }
};

TEST_F(ShoesDecorationTest, OpensWithABareShoeAtDoubleSize) {
    EXPECT_TRUE(g.logged("host SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Shoes_Decoration\""));
    EXPECT_TRUE(Is_Shoes_Decoration);
    EXPECT_EQ(Shoes_Decoration_MainTool_clicked, 1);
    EXPECT_FLOAT_EQ(scene->container()->getScale(), 2.0f);
    // The table's centre, design point (512, 281) in the container, doubled about the centre.
    EXPECT_TRUE(Near(GameHarness::centre(scene->tablePicture()), {512, 384 - 2 * 103}));
    for (int m = 1; m <= 4; ++m) {
        EXPECT_FALSE(worn(m)->isVisible()) << m;
        EXPECT_EQ(picture(m), scene->usePicture(m, 10));
        EXPECT_EQ(scene->wornMenu(m)->getLocalZOrder(), m);
        for (int j = 1; j <= 10; ++j)
            EXPECT_EQ(scene->lockBadge(m, j) != nullptr, j % 2 == 0) << m << "," << j;
    }
    EXPECT_FALSE(scene->variantPanelShown());
    EXPECT_GT(scene->variantList()->getPositionY(), 768);
    EXPECT_FALSE(scene->editRowShown());
    EXPECT_GT(scene->itemList()->getPositionX(), 1024);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(scene->variantButton(k)->normalImage(), scene->panelItemPicture(1, k));

    category(3);
    EXPECT_FLOAT_EQ(scene->itemList()->getPositionX(), 1024 - 120);
}

TEST_F(ShoesDecorationTest, CategoryOneItemComesWithTheEditRowAndItsLimits) {
    category(1);
    Tap(g, scene->itemButton(1));
    g.wait(0.1);
    EXPECT_FALSE(worn(1)->isVisible());
    ASSERT_TRUE(scene->editRowShown());
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(Near(scene->editMenu(k)->getPosition(), {420.0f + 50 * float(k - 1), 320}))
            << k;
    g.wait(0.15);
    EXPECT_TRUE(worn(1)->isVisible());
    EXPECT_EQ(picture(1), scene->usePicture(1, 1));
    EXPECT_EQ(Celebrations(scene), 1);

    // Growing stops once past 1.4, shrinking once below 0.4; each tap clicks.
    g.clearLog();
    for (int i = 0; i < 15; ++i) edit(1);
    EXPECT_NEAR(worn(1)->getScale(), 1.45f, 1e-4f);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 15u);
    for (int i = 0; i < 30; ++i) edit(2);
    EXPECT_NEAR(worn(1)->getScale(), 0.35f, 1e-4f);
    edit(3);
    edit(3);
    edit(4);
    EXPECT_FLOAT_EQ(worn(1)->getRotation(), -10);

    // A new item of the category stands upright at its own size again.
    Tap(g, scene->itemButton(3));
    g.wait(0.3);
    EXPECT_EQ(picture(1), scene->usePicture(1, 3));
    EXPECT_FLOAT_EQ(worn(1)->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(worn(1)->getRotation(), 0);

    // Removing takes the item and the row away until the next item.
    edit(5);
    EXPECT_FALSE(worn(1)->isVisible());
    EXPECT_FALSE(scene->editRowShown());
    Tap(g, scene->itemButton(1));
    g.wait(0.3);
    EXPECT_TRUE(worn(1)->isVisible());
    EXPECT_TRUE(scene->editRowShown());

    // Another category takes the row away; that category's items never bring it back.
    category(2);
    EXPECT_FALSE(scene->editRowShown());
    Tap(g, scene->itemButton(1));
    g.wait(0.3);
    EXPECT_FALSE(scene->editRowShown());
    EXPECT_EQ(picture(2), scene->usePicture(2, 1));
}

TEST_F(ShoesDecorationTest, CategoryFourPutsOnVariantThreeAtOnceThenTheChosenVariant) {
    category(4);
    Tap(g, scene->itemButton(1));
    EXPECT_TRUE(worn(4)->isVisible());
    EXPECT_EQ(picture(4), scene->variantPicture(1, 3));
    EXPECT_EQ(Celebrations(scene), 1);
    ASSERT_TRUE(scene->variantPanelShown());
    EXPECT_FLOAT_EQ(scene->variantList()->getPositionY(), 768 - 130);
    EXPECT_FALSE(scene->editRowShown());

    g.wait(0.6);
    Tap(g, scene->variantButton(2));
    EXPECT_EQ(scene->variantNumber(), 2);
    EXPECT_EQ(picture(4), scene->variantPicture(1, 2));
    EXPECT_EQ(Celebrations(scene), 2);

    // Another item always starts from variant 3.
    Tap(g, scene->itemButton(3));
    EXPECT_EQ(picture(4), scene->variantPicture(3, 3));

    // Another category's item puts the panel away.
    g.wait(0.6);
    category(1);
    EXPECT_FALSE(scene->variantPanelShown());
    Tap(g, scene->itemButton(1));
    g.wait(0.3);
    EXPECT_FALSE(scene->variantPanelShown());

    // A variant chosen while another category is current is only recorded.
    g.clearLog();
    scene->Third_Button_clicked(scene->variantButton(4), TouchEventType::Ended);
    EXPECT_TRUE(g.logged("sound play texture_change_Duskfell.mp3"));
    EXPECT_EQ(scene->variantNumber(), 4);
    EXPECT_EQ(picture(4), scene->variantPicture(3, 3));
    // Only a release acts.
    scene->Third_Button_clicked(scene->variantButton(5), TouchEventType::Began);
    EXPECT_EQ(scene->variantNumber(), 4);
}

TEST_F(ShoesDecorationTest, LockedItemsShowNoRowNoPanelAndAreNeverPutOnForFree) {
    // Category 1: a locked item asks for the video and shows no edit row.
    category(1);
    g.clearLog();
    Tap(g, scene->itemButton(2));
    EXPECT_TRUE(g.logged("host callRewardedVideo"));
    g.wait(0.5);
    EXPECT_FALSE(scene->editRowShown());
    EXPECT_FALSE(worn(1)->isVisible());

    // A locked tap just after an available one: the waiting change puts on the item its own
    // tap chose, not the locked one.
    Tap(g, scene->itemButton(1));
    Tap(g, scene->itemButton(2));
    g.wait(0.3);
    EXPECT_TRUE(worn(1)->isVisible());
    EXPECT_EQ(picture(1), scene->usePicture(1, 1));

    // Category 4: no panel for a locked item; the variants keep to the item on show.
    category(4);
    Tap(g, scene->itemButton(2));
    EXPECT_FALSE(scene->variantPanelShown());
    EXPECT_FALSE(worn(4)->isVisible());
    Tap(g, scene->itemButton(1));
    g.wait(0.6);
    Tap(g, scene->itemButton(2));
    EXPECT_EQ(Shoes_Decoration_SubTool_clicked, 2);
    g.wait(0.6);
    Tap(g, scene->variantButton(4));
    EXPECT_EQ(picture(4), scene->variantPicture(1, 4));

    // The reward unlocks item 2 of category 4 only; the next tap puts it on.
    nailshoe::RewardFromHostThread();
    EXPECT_TRUE(g.store().getBool("Shoes_Decoration_Item_lock[4][2]"));
    g.frames(1);
    EXPECT_FALSE(scene->lockBadge(4, 2)->isVisible());
    EXPECT_TRUE(scene->lockBadge(1, 2)->isVisible());
    g.clearLog();
    Tap(g, scene->itemButton(2));
    EXPECT_FALSE(g.logged("host callRewardedVideo"));
    EXPECT_EQ(picture(4), scene->variantPicture(2, 3));
}

}  // namespace
