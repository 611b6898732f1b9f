// Start-up and the main screen: the first-run keys, the music, the title by language, the
// play button's hit test, the back key.
#include <string>

#include "app/natives.h"
#include "game/harness.h"
#include "scenes/menus/Mainscreen.h"

namespace {

// The store starts empty here because no `prepare` is given, so each write in the log comes from
// the launch itself.
TEST(Startup, AFreshInstallationWritesTheFirstRunKeysEachFlushed) {
    GameHarness game;
    std::vector<std::string> store;
    // Cutting each line at "store" drops whatever the log puts before it, so the comparison below
    // rests on the store's own words only.
    for (const auto& l : game.log())
        if (l.find(" store ") != std::string::npos) store.push_back(l.substr(l.find("store")));
    // The whole list is compared, so order and count matter: one flush after all three writes, or
    // a fourth key, would fail.
    EXPECT_EQ(store, (std::vector<std::string>{"store set temp 1", "store flush",
                                               "store set PuzzleView_NO 1", "store flush",
                                               "store set Rate_Once false", "store flush"}));
    EXPECT_TRUE(game.logged("music play DuskfellPrincess_Makeup.mp3 loop"));
    EXPECT_TRUE(game.logged("volume music 0.3"));
    EXPECT_TRUE(game.logged("volume effects 1.0"));
    EXPECT_EQ(game.sceneClass(), "Mainscreen");
}

// Only a `temp` of exactly 1 counts as a finished first run. The seeded 4 and true differ from the
// first-run values 1 and false, so a launch that skipped the reset would show.
TEST(Startup, AnyFirstRunMarkerButOneStartsOver) {
    for (int temp : {0, 2, 7, -1}) {
        GameHarness game([temp](engine::KeyValueStore& s) {
            s.setInteger("temp", temp);
            s.setInteger("PuzzleView_NO", 4);
            s.setBool("Rate_Once", true);
        });
        EXPECT_EQ(game.store().getInteger("PuzzleView_NO"), 1) << temp;
        // The fallback is true, so a missing key fails here just as a kept true would.
        EXPECT_FALSE(game.store().getBool("Rate_Once", true)) << temp;
    }
}

TEST(Startup, ALaterStartLeavesTheKeysAloneEvenWhenOneIsMissing) {
    GameHarness game([](engine::KeyValueStore& s) {
        s.setInteger("temp", 1);
        s.setInteger("PuzzleView_NO", 3);
    });
    EXPECT_EQ(game.store().getInteger("PuzzleView_NO"), 3);
    // The harness clears its log after seeding, so the two seeded keys do not count as the game's
    // writes.
    EXPECT_FALSE(game.logged("store set"));
    // A read would hide a missing key behind its fallback, so the entries themselves are searched.
    for (const auto& e : game.store().entries()) EXPECT_NE(e.key, "Rate_Once");
}

TEST(Startup, TheViewKeepsItsShapeOnlyWhenTheHostAsks) {
    for (bool asked : {false, true}) {
        // The host is prepared before it becomes current and before the launch, so the answer is
        // in place when the game starts.
        GameHarness game({}, "en", [asked](RecordingHost& h) { h.setKeepAspect(asked); });
        engine::View* view = game.director().getView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->frameFit(),
                  asked ? engine::FrameFit::KeepAspect : engine::FrameFit::ExactFit);
        // Either way the scenes see the design size, and the question is no call of the host's.
        EXPECT_EQ(game.director().getWinSize().width, 1024);
        EXPECT_EQ(game.director().getWinSize().height, 768);
        EXPECT_TRUE(game.host().methodNames().empty());
    }
}

TEST(Startup, BackgroundAndForegroundOnlyStopAndStartTheLoop) {
    GameHarness game;
    auto* app = engine::Application::getInstance();
    app->applicationDidEnterBackground();
    uint64_t before = game.director().frameCount();
    // The harness goes on calling the main loop while the game is in the background; the count
    // must stay still all the same.
    game.frames(5);
    EXPECT_EQ(game.director().frameCount(), before);
    app->applicationWillEnterForeground();
    game.frames(5);
    // Exactly five more: the frames asked for in the background are not made up afterwards.
    EXPECT_EQ(game.director().frameCount(), before + 5);
    EXPECT_EQ(game.sceneClass(), "Mainscreen");
}

// A stored 7 or 11 wins over the device's language, but a stored 12 does not lead to a title 12:
// with the device on "de" title 5 is expected.
TEST(MainScreen, TheTitleFollowsTheStoredLanguageElseTheDevice) {
    struct Case {
        int stored;  // 0: not stored
        const char* device;
        const char* title;
    } cases[] = {
        {0, "pl", "Language_title_1_Duskfell.png"},  {0, "it", "Language_title_3_Duskfell.png"},
        {0, "ja", "Language_title_10_Duskfell.png"}, {12, "de", "Language_title_5_Duskfell.png"},
        {7, "pl", "Language_title_7_Duskfell.png"},  {11, "en", "Language_title_11_Duskfell.png"},
    };
    for (const auto& c : cases) {
        GameHarness game(
            [&](engine::KeyValueStore& s) {
                // For 0 the key is left out altogether, so the game meets a missing key and not a
                // stored zero.
                if (c.stored) s.setInteger("set_language", c.stored);
            },
            c.device);
        auto* screen = game.layer<Mainscreen>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title()->picture(), c.title) << c.stored << " " << c.device;
    }
}

TEST(MainScreen, OnlyATapOnThePlayButtonLeadsToTheLevelScreen) {
    GameHarness game;
    game.frames(1);
    // The second miss shares the play button's x of 512 and differs only in height, so the hit
    // test must check both axes. Half a second outlasts the 0.3 s fade, so a wrongly started
    // change of scene would be seen.
    for (engine::Vec2 miss : {engine::Vec2{100, 400}, engine::Vec2{512, 600}}) {
        game.tap(miss);
        game.wait(0.5);
        EXPECT_EQ(game.sceneClass(), "Mainscreen");
    }
    EXPECT_FALSE(game.logged("sound play tap_sound_Duskfell.mp3 id=") &&
                 game.countLog("replace LevelScreen") > 0);
    game.tap(512, 240);
    // A tap runs one frame for the press and one for the release, so the replacement is already
    // logged, while the new scene is checked only after the fade.
    EXPECT_EQ(game.countLog("replace LevelScreen fade 0.3"), 1u);
    EXPECT_TRUE(game.logged("sound play tap_sound_Duskfell.mp3"));
    game.wait(0.5);
    EXPECT_EQ(game.sceneClass(), "LevelScreen");
    EXPECT_EQ(game.countLog("scene LevelScreen"), 1u);
}

TEST(MainScreen, TheBackKeyAsksForTheExitDialogAndStays) {
    GameHarness game;
    game.frames(1);
    game.backKey();
    EXPECT_EQ(game.host().methodNames().back(), "extiDialog");
    EXPECT_EQ(game.sceneClass(), "Mainscreen");
    // The host's own back key: asked once per press, not every frame.
    game.host().clearCalls();
    // This raises the flag that the screen polls. Ten frames with a single request show that the
    // poller lowers it on handling it; a flag left up would ask again on later frames.
    KeybackCalled();
    game.frames(10);
    int asked = 0;
    for (const auto& m : game.host().methodNames()) asked += m == "extiDialog";
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(Is_keyBackClicked);
}

TEST(MainScreen, MoreGamesSendsItsEventThenTheLink) {
    GameHarness game;
    game.frames(1);
    game.host().clearCalls();
    game.tap(950.482422f, 700);
    auto calls = game.host().calls();
    // Stops the test before the two indexed reads below if a call is absent; further calls after
    // these two are allowed.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "SET_GAME_ANALITICS_METHOD");
    EXPECT_EQ(calls[0].stringArgument, "DuskfellMakeup_game1_link()");
    EXPECT_EQ(calls[1].method, "Game_1_clicked");
    EXPECT_TRUE(game.logged("sound play click_Duskfell.mp3"));
}

}  // namespace
