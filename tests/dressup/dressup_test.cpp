// The dress-up frame and its members, played as a child would: categories and items tapped,
// locked items asking for a video, the host's reward arriving on its own thread, the badge
// going within a frame, and unlocks surviving a new visit and a restart.
//
// Sections: every member of the frame, each by its own table · the frame's rules, on the girl's
// dress-up · the purse's short item row · the room decoration
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/PersistedKeys.h"
#include "app/natives.h"
#include "engine/particle_system.h"
#include "game/harness.h"
#include "scenes/Levels.h"
#include "scenes/dressup/Boy_DressUp.h"
#include "scenes/dressup/Boy_Face_DressUp.h"
#include "scenes/dressup/Girl_DressUp.h"
#include "scenes/dressup/Girl_MakeUp.h"
#include "scenes/dressup/Girl_Purse_Decoration.h"
#include "scenes/dressup/Room_Decoration.h"

namespace {

using engine::ui::TouchEventType;

// Straight into a level, as the entry loading screen does once its bar is full.
template <class Activity>
Activity* Enter(GameHarness& g, int level) {
    g.director().replaceScene(CreateLevelScene(level));
    g.frames(2);
    return g.layer<Activity>();
}

void Tap(GameHarness& g, engine::Node* node) {
    ASSERT_NE(node, nullptr);
    g.tap(GameHarness::centre(node));
}

// The host grants the reward from its own thread, as the phone's host may.
void RewardFromHostThread() {
    std::thread host([] { callCppMethod(); });
    host.join();
}

int Celebrations(engine::Node* layer) {
    int n = 0;
    for (engine::Node* child : layer->getChildren())
        if (dynamic_cast<engine::ParticleSystem*>(child) && child->getLocalZOrder() == 100) ++n;
    return n;
}

bool NearlyEqual(engine::Vec2 a, engine::Vec2 b) {
    return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f;
}

bool BadgeShown(DressUpFrame* scene, int m, int j) {
    engine::Sprite* badge = scene->lockBadge(m, j);
    if (!badge || !badge->isVisible()) return false;
    engine::Size size = scene->itemButton(j)->getContentSize();
    return NearlyEqual(badge->getPosition(), {size.width / 2, size.height / 2});
}

// [SECTION] every member of the frame, each by its own table
struct Member {
    int level;
    const char* name;
    int categories;
    int items;
    int startItem;
};
const Member kMembers[] = {
    {13, "Girl_DressUp", 6, 10, 10},          // girl dress-up
    {18, "Boy_DressUp", 5, 10, 10},           // boy dress-up
    {17, "Boy_Face_DressUp", 3, 10, 10},      // boy face dress-up
    {9, "Girl_MakeUp", 8, 10, 10},            // make-up
    {12, "Girl_Purse_Decoration", 3, 5, 50},  // purse: five items, picture 50 at the start
};

class DressUpMember : public ::testing::TestWithParam<Member> {};

TEST_P(DressUpMember, OpensDressedInTheStartPictureAndDressesFromThePanels) {
    const Member& row = GetParam();
    GameHarness g;
    auto* scene = Enter<DressUpFrame>(g, row.level);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->className(), row.name);
    EXPECT_EQ(*scene->tools().mainTool, 1);
    EXPECT_TRUE(g.logged(std::string("host SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_") +
                         row.name + "\""));

    // Every category wears the start picture; the item panel waits off screen.
    for (int m = 1; m <= row.categories; ++m)
        EXPECT_EQ(scene->wornItem(m)->picture(), scene->usePicture(m, row.startItem)) << m;
    EXPECT_EQ(scene->wornItem(row.categories + 1), nullptr);
    EXPECT_GT(scene->itemList()->getPositionX(), 1024);
    ASSERT_EQ(scene->itemList()->itemCount(), size_t(row.items));
    for (int m = 1; m <= row.categories; ++m)
        for (int j = 1; j <= row.items; ++j)
            EXPECT_EQ(scene->lockBadge(m, j) != nullptr, j % 2 == 0) << m << "," << j;
    // Every worn item draws above the base picture.
    if (engine::Sprite* base = scene->basePicture()) {
        for (int m = 1; m <= row.categories; ++m)
            EXPECT_GE(scene->wornMenu(m)->getLocalZOrder(), base->getLocalZOrder());
    }

    // Category 2: the panel comes in at the right edge with that category's thumbnails and
    // only its even items badged.
    Tap(g, scene->categoryButton(2));
    EXPECT_EQ(*scene->tools().mainTool, 2);
    EXPECT_TRUE(g.logged("sound play tap_sound_Duskfell.mp3"));
    EXPECT_FLOAT_EQ(scene->itemList()->getPositionX(), 1024 - 130);
    g.wait(0.6);
    for (int j = 1; j <= row.items; ++j) {
        EXPECT_EQ(scene->itemButton(j)->normalImage(), scene->panelItemPicture(2, j));
        for (int m = 1; m <= row.categories; ++m)
            if (j % 2 == 0) {
                EXPECT_EQ(BadgeShown(scene, m, j), m == 2) << m << "," << j;
            }
    }

    // An odd item flies over and is worn half a second later, celebrated where it is worn.
    g.clearLog();
    Tap(g, scene->itemButton(1));
    EXPECT_TRUE(g.logged("sound play texture_change_Duskfell.mp3"));
    EXPECT_EQ(*scene->tools().subTool, 1);
    g.wait(0.3);
    EXPECT_EQ(scene->wornItem(2)->picture(), scene->usePicture(2, row.startItem));
    g.wait(0.3);
    EXPECT_EQ(scene->wornItem(2)->picture(), scene->usePicture(2, 1));
    ASSERT_NE(scene->lastCelebration(), nullptr);
    EXPECT_TRUE(NearlyEqual(scene->lastCelebration()->getPosition(),
                            GameHarness::centre(scene->wornItem(2))));
    EXPECT_EQ(Celebrations(scene), 1);

    // A locked even item only asks for the video.
    g.clearLog();
    Tap(g, scene->itemButton(2));
    EXPECT_TRUE(g.logged("host callRewardedVideo"));
    EXPECT_EQ(*scene->tools().subTool, 2);
    g.wait(1);
    EXPECT_EQ(scene->wornItem(2)->picture(), scene->usePicture(2, 1));
    EXPECT_EQ(Celebrations(scene), 1);
}

// Each change puts on what its own tap chose, never what was tapped while it waited, and never
// a locked item; quick taps each get their change.
TEST_P(DressUpMember, EveryChangePutsOnItsOwnTapsChoice) {
    const Member& row = GetParam();
    GameHarness g;
    auto* scene = Enter<DressUpFrame>(g, row.level);
    ASSERT_NE(scene, nullptr);
    auto worn = [&](int m) { return *scene->wornItem(m)->picture(); };
    auto celebratedOn = [&](int m) {
        return scene->lastCelebration() && NearlyEqual(scene->lastCelebration()->getPosition(),
                                                       GameHarness::centre(scene->wornItem(m)));
    };
    Tap(g, scene->categoryButton(1));
    g.wait(0.6);

    // An available item, then a locked one 0.13 s later.
    Tap(g, scene->itemButton(1));
    g.wait(0.1);
    Tap(g, scene->itemButton(2));
    g.wait(0.5);
    EXPECT_EQ(worn(1), scene->usePicture(1, 1));
    EXPECT_TRUE(celebratedOn(1));
    EXPECT_TRUE(BadgeShown(scene, 1, 2));

    // An item, then another category before its change ran.
    Tap(g, scene->itemButton(3));
    g.wait(0.05);
    Tap(g, scene->categoryButton(2));
    g.wait(0.6);
    EXPECT_EQ(worn(1), scene->usePicture(1, 3));
    EXPECT_EQ(worn(2), scene->usePicture(2, row.startItem));
    EXPECT_TRUE(celebratedOn(1));

    // An unlocked item, then a category whose same item is locked.
    UnlockItem(*scene->tools().lock, 2, 2);
    g.frames(1);
    Tap(g, scene->itemButton(2));
    g.wait(0.05);
    Tap(g, scene->categoryButton(3));
    g.wait(0.6);
    EXPECT_EQ(worn(2), scene->usePicture(2, 2));
    EXPECT_EQ(worn(3), scene->usePicture(3, row.startItem));

    // Two quick item taps: two changes, two celebrations, the second item worn at the end.
    int before = Celebrations(scene);
    Tap(g, scene->itemButton(1));
    g.wait(0.1);
    Tap(g, scene->itemButton(3));
    g.wait(0.45);
    EXPECT_EQ(worn(3), scene->usePicture(3, 1));
    g.wait(0.2);
    EXPECT_EQ(worn(3), scene->usePicture(3, 3));
    EXPECT_EQ(Celebrations(scene), before + 2);
    EXPECT_TRUE(celebratedOn(3));
}

INSTANTIATE_TEST_SUITE_P(Members, DressUpMember, ::testing::ValuesIn(kMembers),
                         [](const auto& param) { return std::string(param.param.name); });

// [SECTION] the frame's rules, on the girl's dress-up
class GirlDressUpTest : public ::testing::Test {
protected:
    GameHarness g;
    Girl_DressUp* scene = nullptr;
    void SetUp() override {
        scene = Enter<Girl_DressUp>(g, 13);
        ASSERT_NE(scene, nullptr);
        Tap(g, scene->categoryButton(1));
        g.wait(0.6);
        g.clearLog();
    }
    std::string worn(int m) { return *scene->wornItem(m)->picture(); }
};

TEST_F(GirlDressUpTest, OddItemsNeverAskForAVideoWhateverTheStoreSays) {
    // A stray false written for an odd item changes nothing.
    g.store().setBool("Girl_DressUp_Item_lock[1][3]", false);
    for (int j : {1, 3}) {
        Tap(g, scene->itemButton(j));
        g.wait(0.6);
        EXPECT_EQ(worn(1), scene->usePicture(1, j));
    }
    EXPECT_FALSE(g.logged("host callRewardedVideo"));
}

TEST_F(GirlDressUpTest, RewardTakesTheBadgeWithinAFrameAndTheNextTapApplies) {
    Tap(g, scene->itemButton(2));
    EXPECT_TRUE(g.logged("host callRewardedVideo"));
    g.wait(1);
    EXPECT_EQ(worn(1), scene->usePicture(1, 10));
    EXPECT_TRUE(BadgeShown(scene, 1, 2));

    RewardFromHostThread();
    EXPECT_TRUE(g.store().getBool("Girl_DressUp_Item_lock[1][2]"));
    g.frames(1);
    EXPECT_FALSE(scene->lockBadge(1, 2)->isVisible());
    // Only that item: the same button's badge for another category stays.
    EXPECT_TRUE(scene->lockBadge(2, 2)->isVisible());
    // Nothing is put on by the reward itself.
    g.wait(1);
    EXPECT_EQ(worn(1), scene->usePicture(1, 10));

    g.clearLog();
    Tap(g, scene->itemButton(2));
    EXPECT_FALSE(g.logged("host callRewardedVideo"));
    g.wait(0.6);
    EXPECT_EQ(worn(1), scene->usePicture(1, 2));

    // Coming back to the category keeps the badge away; another category shows its own.
    Tap(g, scene->categoryButton(2));
    g.wait(0.6);
    EXPECT_TRUE(BadgeShown(scene, 2, 2));
    Tap(g, scene->categoryButton(1));
    g.wait(0.6);
    EXPECT_FALSE(scene->lockBadge(1, 2)->isVisible());
    EXPECT_TRUE(BadgeShown(scene, 1, 4));
}

TEST_F(GirlDressUpTest, ItemTenIsWornAtTheStartYetLocked) {
    scene->itemList()->jumpToBottom();
    g.frames(1);
    Tap(g, scene->itemButton(10));
    EXPECT_TRUE(g.logged("host callRewardedVideo"));
    EXPECT_EQ(Girl_DressUp_SubTool_clicked, 10);
}

TEST_F(GirlDressUpTest, OnlyAReleaseOnTheButtonActs) {
    engine::Vec2 at = GameHarness::centre(scene->categoryButton(2));
    g.down(at.x, at.y);
    g.move(500, 300);
    g.up(500, 300);
    EXPECT_EQ(Girl_DressUp_MainTool_clicked, 1);
    EXPECT_FALSE(g.logged("sound play"));

    // Tapping a worn item does nothing.
    Tap(g, scene->wornItem(1));
    g.wait(0.6);
    EXPECT_EQ(worn(1), scene->usePicture(1, 10));
    EXPECT_FALSE(g.logged("sound play"));
}

TEST(GirlDressUpVisits, AnUnlockHoldsOnTheNextVisitAndAfterARestart) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dressup_restart_" + std::to_string(::getpid()) + ".sqlite"))
                                 .string();
    {
        GameHarness g;
        engine::KeyValueStore::setShared(engine::KeyValueStore::open(path, true));
        auto* scene = Enter<Girl_DressUp>(g, 13);
        Tap(g, scene->categoryButton(1));
        g.wait(0.6);
        Tap(g, scene->itemButton(2));
        RewardFromHostThread();
        g.frames(1);
        EXPECT_FALSE(scene->lockBadge(1, 2)->isVisible());

        // A new visit: the badge is gone from its first frame, the item applies at once.
        scene = Enter<Girl_DressUp>(g, 13);
        EXPECT_EQ(Girl_DressUp_MainTool_clicked, 1);
        EXPECT_FALSE(scene->lockBadge(1, 2)->isVisible());
        EXPECT_TRUE(scene->lockBadge(1, 4)->isVisible());
    }
    {
        GameHarness g;  // a new start of the game on the same store file
        engine::KeyValueStore::setShared(engine::KeyValueStore::open(path));
        auto* scene = Enter<Girl_DressUp>(g, 13);
        EXPECT_FALSE(scene->lockBadge(1, 2)->isVisible());
        Tap(g, scene->categoryButton(1));
        g.wait(0.6);
        g.clearLog();
        Tap(g, scene->itemButton(2));
        g.wait(0.6);
        EXPECT_FALSE(g.logged("host callRewardedVideo"));
        EXPECT_EQ(scene->wornItem(1)->picture(), scene->usePicture(1, 2));
    }
    engine::KeyValueStore::setShared(engine::KeyValueStore::inMemory());
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// [SECTION] the purse's short item row
TEST(PurseDecoration, FiveItemsWithBadgesOnTwoAndFour) {
    GameHarness g;
    auto* scene = Enter<Girl_Purse_Decoration>(g, 12);
    ASSERT_NE(scene, nullptr);
    Tap(g, scene->categoryButton(3));
    g.wait(0.6);
    EXPECT_EQ(scene->itemList()->itemCount(), 5u);
    EXPECT_EQ(scene->itemButton(6), nullptr);
    for (int j = 1; j <= 5; ++j) {
        EXPECT_EQ(scene->itemButton(j)->normalImage(), scene->panelItemPicture(3, j));
        EXPECT_EQ(BadgeShown(scene, 3, j), j == 2 || j == 4) << j;
    }
    // The table stands under the purse.
    ASSERT_NE(scene->extraPicture(), nullptr);
    EXPECT_EQ(scene->extraPicture()->picture(), "Girl_Purse_Decoration_table_Duskfell.png");
    EXPECT_LT(scene->extraPicture()->orderOfArrival(), scene->container()->orderOfArrival());

    // The reward unlocks the purse's own key.
    scene->itemList()->jumpToBottom();
    g.frames(1);
    Tap(g, scene->itemButton(4));
    EXPECT_TRUE(g.logged("host callRewardedVideo"));
    RewardFromHostThread();
    g.frames(1);
    EXPECT_TRUE(g.store().getBool("Girl_Purse_Decoration_Item_lock[3][4]"));
    EXPECT_FALSE(scene->lockBadge(3, 4)->isVisible());
    EXPECT_TRUE(BadgeShown(scene, 3, 2));
}

// [SECTION] the room decoration
TEST(RoomDecoration, OneCounterForAllCategoriesRunningOneToNine) {
    GameHarness g;
    auto* scene = Enter<Room_Decoration>(g, 15);
    ASSERT_NE(scene, nullptr);
    for (int k = 1; k <= Room_Decoration::kCategories; ++k)
        EXPECT_EQ(scene->wornItem(k)->picture(),
                  "Room_Decoration_Use_Item_" + std::to_string(k) + "_10_Duskfell.png");
    auto tapCategory = [&](int k) {
        Tap(g, scene->categoryButton(k));
        g.wait(0.3);
    };
    auto shows = [&](int k, int picture) {
        return scene->wornItem(k)->picture() == "Room_Decoration_Use_Item_" + std::to_string(k) +
                                                    "_" + std::to_string(picture) + "_Duskfell.png";
    };

    for (int i = 0; i < 3; ++i) tapCategory(1);
    EXPECT_TRUE(shows(1, 3));
    tapCategory(2);
    EXPECT_TRUE(shows(2, 4));
    EXPECT_TRUE(shows(1, 3));
    EXPECT_TRUE(NearlyEqual(scene->lastCelebration()->getPosition(),
                            GameHarness::centre(scene->wornItem(2))));
    for (int i = 0; i < 5; ++i) tapCategory(2);
    EXPECT_TRUE(shows(2, 9));
    tapCategory(2);
    EXPECT_TRUE(shows(2, 1));  // after 9 comes 1; picture 10 is only the opening one

    // A double tap on two categories: each change goes to its own, celebrated there.
    Tap(g, scene->categoryButton(3));
    Tap(g, scene->categoryButton(2));
    g.wait(0.17);
    EXPECT_TRUE(shows(3, 2));
    EXPECT_TRUE(NearlyEqual(scene->lastCelebration()->getPosition(),
                            GameHarness::centre(scene->wornItem(3))));
    g.wait(0.1);
    EXPECT_TRUE(shows(2, 3));
    EXPECT_TRUE(NearlyEqual(scene->lastCelebration()->getPosition(),
                            GameHarness::centre(scene->wornItem(2))));

    EXPECT_TRUE(g.logged("sound play texture_change_Duskfell.mp3"));
    EXPECT_FALSE(g.logged("host callRewardedVideo"));
    EXPECT_FALSE(g.visibleWithPicture("lock_Duskfell.png").size() > 0);
}

}  // namespace
