// The language popup: its buttons wake up in turn, a choice is stored and rebuilds the main
// screen with that language's title, closing moves the popup out of the way.
#include <gtest/gtest.h>

#include "app/GameState.h"
#include "app/PersistedKeys.h"
#include "harness.h"
#include "scenes/menus/LanguageSelection.h"
#include "scenes/menus/Mainscreen.h"

namespace {

LanguageSelection* OpenPopup(GameHarness& g) {
    g.tap(950.482422f, 240.658859f);
    LanguageSelection* popup = nullptr;
    for (engine::Node* n : g.nodes())
        if (auto* p = dynamic_cast<LanguageSelection*>(n)) popup = p;
    return popup;
}

TEST(LanguageSelectionFlow, AChoiceIsStoredAndRebuildsTheMainScreenWithItsTitle) {
    GameHarness g;
    g.wait(1.5);
    g.clearLog();
    LanguageSelection* popup = OpenPopup(g);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), 5000);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 1u);
    EXPECT_TRUE(g.logged("host hideBannerAd"));

    // Hidden for the first second: a tap on language 7's place changes nothing.
    engine::Vec2 seven = GameHarness::centre(popup->languageButton(7));
    g.tap(seven);
    EXPECT_EQ(ReadKey(PersistedKeys::set_language), 0);

    g.wait(1.0);
    g.clearLog();
    g.tap(GameHarness::centre(popup->languageButton(7)));
    EXPECT_EQ(LanguageID, 6);
    EXPECT_EQ(ReadKey(PersistedKeys::set_language), 7);
    EXPECT_TRUE(g.logged("store flush"));
    EXPECT_TRUE(g.logged("host showBannerAd"));
    EXPECT_TRUE(g.logged("replace Mainscreen none"));
    // The choice itself is silent; the one tap sound is the new main screen's panel unfolding.
    EXPECT_EQ(g.countLog("sound play"), 1u);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 1u);
    g.frames(1);
    auto* screen = g.layer<Mainscreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title()->picture(), "Language_title_7_Duskfell.png");
}

TEST(LanguageSelectionFlow, CloseWorksOnlyAfterTwoSecondsAndFreesTheMainScreen) {
    GameHarness g;
    g.wait(1.5);
    LanguageSelection* popup = OpenPopup(g);
    ASSERT_NE(popup, nullptr);
    g.wait(1.5);
    // The close button is still hidden; the backdrop takes the tap and nothing happens.
    g.clearLog();
    g.tap(815, 725);
    EXPECT_EQ(popup->getPosition(), engine::Vec2{});
    EXPECT_EQ(g.countLog("sound play"), 0u);

    g.wait(0.6);
    g.tap(815, 725);
    EXPECT_TRUE(g.logged("host showBannerAd"));
    EXPECT_EQ(g.countLog("sound play click_Duskfell.mp3"), 1u);
    EXPECT_GT(popup->getPositionX(), 1e6f);
    ASSERT_EQ(popup->getParent(), g.layer<Mainscreen>());

    // The play button is reachable again.
    g.tap(512, 240);
    EXPECT_TRUE(g.logged("replace LevelScreen fade 0.3"));
}

}  // namespace
