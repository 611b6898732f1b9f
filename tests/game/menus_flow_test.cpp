// The way between the screens: the level screen's row and its scroll target after each
// activity, the entry loading screen and the level it starts, the back-key poller, and the
// looping tool sound that the level screen stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/natives.h"
#include "engine/files.h"
#include "harness.h"
#include "scenes/Levels.h"
#include "scenes/menus/LevelScreen.h"
#include "scenes/menus/LoadingScreens.h"
#include "scenes/menus/Mainscreen.h"

namespace {

template <class T>
std::vector<T*> NodesOf(GameHarness& g) {
    std::vector<T*> out;
    for (engine::Node* n : g.nodes())
        if (auto* t = dynamic_cast<T*>(n)) out.push_back(t);
    return out;
}

// From the main screen's play button to a settled level screen.
void OpenLevelScreen(GameHarness& g) {
    g.tap(512, 240);
    g.wait(0.5);
    ASSERT_EQ(g.sceneClass(), "LevelScreen");
}

void TapLevel(GameHarness& g, int level) {
    auto* screen = g.layer<LevelScreen>();
    ASSERT_NE(screen, nullptr);
    g.tap(GameHarness::centre(screen->levelButton(level)));
}

TEST(LevelScreenFlow, TheLevelStoredLastStartsAndTheLabelNeverShowsOneHundred) {
    GameHarness g;
    OpenLevelScreen(g);
    // Nothing was played yet: the row starts at level 1.
    EXPECT_FLOAT_EQ(g.layer<LevelScreen>()->levelList()->getInnerContainerPosition().x, 0);

    // Level 1, then level 2 within the half second before the first loading layer comes.
    TapLevel(g, 1);
    EXPECT_EQ(LevelScreen_View_clicked, 1);
    const double start = g.director().totalTime();
    bool secondTapped = false;
    PlayArea_Enter_Loading* first = nullptr;
    size_t mostLayers = 0;
    std::vector<std::string> texts;
    // Follow the first loading layer's label until the scene changes.
    while (g.sceneClass() == "LevelScreen" && g.director().totalTime() < start + 20) {
        if (!secondTapped && g.director().totalTime() >= start + 0.2) {
            TapLevel(g, 2);
            EXPECT_EQ(LevelScreen_View_clicked, 2);
            secondTapped = true;
            continue;
        }
        if (!g.director().isTransitioning()) {
            auto layers = NodesOf<PlayArea_Enter_Loading>(g);
            mostLayers = std::max(mostLayers, layers.size());
            if (!first && !layers.empty()) {
                first = layers[0];
                EXPECT_EQ(first->getLocalZOrder(), 100000);
            }
            if (first) {
                std::string now = *first->percentageLabel()->text();
                if (texts.empty() || now != texts.back()) texts.push_back(now);
            }
        }
        g.frames(1);
    }
    EXPECT_EQ(mostLayers, 2u);
    std::vector<std::string> expected{"0%"};
    for (int p = 3; p <= 99; p += 3) expected.push_back(std::to_string(p) + " ");
    EXPECT_EQ(texts, expected);

    // The bar is full on its 34th step, 0.5 + 6.8 s after the first release.
    EXPECT_NEAR(g.director().totalTime() - start, 7.3 + 0.3, 0.1);
    EXPECT_EQ(g.sceneClass(), "Girl_HandNail_Spa");
    EXPECT_EQ(g.countLog("replace Girl_HandNail_Spa fade 0.3"), 1u);
    EXPECT_EQ(g.countLog("replace Girl_HandSpa"), 0u);
    auto calls = g.host().methodNames();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "show_RectAngle_BannerAd"), 2);
    EXPECT_GE(std::count(calls.begin(), calls.end(), "hide_RectAngle_BannerAd"), 1);
}

// A pack that streams in: each part's share is set by the test.
struct TestStream : engine::PackStream {
    std::map<std::string, double> shares;
    std::vector<std::string> hurried;
    double arrived(const std::string& part) override {
        auto it = shares.find(part);
        return it == shares.end() ? 1 : it->second;
    }
    void hurry(const std::string& part) override { hurried.push_back(part); }
};

TEST(LevelScreenFlow, AStreamedLevelWaitsOnItsLoadingScreenUntilItsFilesHaveArrived) {
    GameHarness g;
    auto stream = std::make_shared<TestStream>();
    stream->shares["level-3"] = 0.5;
    engine::Files::setStream(stream);
    struct Unset {
        ~Unset() { engine::Files::setStream(nullptr); }
    } unset;
    OpenLevelScreen(g);
    TapLevel(g, 3);
    g.wait(0.6);
    auto layers = NodesOf<PlayArea_Enter_Loading>(g);
    ASSERT_EQ(layers.size(), 1u);
    PlayArea_Enter_Loading* loading = layers[0];
    EXPECT_EQ(stream->hurried, std::vector<std::string>{"level-3"});
    auto shown = [&] { return *loading->percentageLabel()->text(); };

    // Half of it: the bar stops at half of the way to 96, on its own steps of 3.
    g.wait(20);
    EXPECT_EQ(g.sceneClass(), "LevelScreen");
    EXPECT_EQ(shown(), "48 ");
    EXPECT_FLOAT_EQ(loading->loadingBar()->getPercent(), 48);
    stream->shares["level-3"] = 0.99;
    g.wait(5);
    EXPECT_EQ(shown(), "93 ");
    EXPECT_EQ(g.sceneClass(), "LevelScreen");

    // All of it: the last steps as ever, and the activity.
    stream->shares["level-3"] = 1;
    const double start = g.director().totalTime();
    std::vector<std::string> texts{shown()};
    while (g.sceneClass() == "LevelScreen" && g.director().totalTime() < start + 5) {
        if (!g.director().isTransitioning() && shown() != texts.back()) texts.push_back(shown());
        g.frames(1);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"93 ", "96 ", "99 "}));
    EXPECT_EQ(g.sceneClass(), "Girl_Face_Spa");
    EXPECT_NEAR(g.director().totalTime() - start, 3 * 0.2 + 0.3, 0.25);
    EXPECT_EQ(stream->hurried.size(), 1u);
    EXPECT_EQ(g.countLog("warn"), 0u);
}

TEST(LevelScreenFlow, ScrollsToTheLastActivityAndClearsEveryFlag) {
    GameHarness g;
    auto allClear = [] {
        return std::none_of(std::begin(kActivityStates), std::end(kActivityStates),
                            [](const ActivityState& a) { return a.flag->load(); });
    };
    for (const LevelEntry& row : Levels()) {
        *row.state->flag = true;
        // An earlier activity in the level order wins over a later one.
        if (row.state->flag != &Is_Boy_DressUp) Is_Boy_DressUp = true;
        g.director().replaceScene(LevelScreen::createScene());
        EXPECT_TRUE(allClear());
        g.wait(1.2);
        auto* list = g.layer<LevelScreen>()->levelList();
        float width = list->getContentSize().width;
        float lowest = width - list->getInnerContainerSize().width;
        float second = list->getItem(1)->getBoundingBox().midX();
        float expected = std::clamp(row.scrollRatio * width - second, lowest, 0.0f);
        EXPECT_NEAR(list->getInnerContainerPosition().x, expected, 0.01f) << row.className;
    }
}

TEST(LevelScreenFlow, BackKeyPollerReturnsToTheMainScreenWhileTheKeyItselfDoesNothing) {
    GameHarness g;
    OpenLevelScreen(g);
    g.clearLog();
    g.backKey();
    g.wait(0.5);
    EXPECT_EQ(g.sceneClass(), "LevelScreen");
    EXPECT_TRUE(g.host().methodNames().empty());

    KeybackCalled();
    g.frames(1);
    EXPECT_FALSE(Is_keyBackClicked);
    EXPECT_EQ(g.countLog("replace Mainscreen fade 0.3"), 1u);
    g.wait(0.5);
    EXPECT_EQ(g.sceneClass(), "Mainscreen");
}

TEST(LevelScreenFlow, AButtonDraggedOffOrScrolledAwayChoosesNothing) {
    GameHarness g;
    OpenLevelScreen(g);
    auto* screen = g.layer<LevelScreen>();
    engine::Vec2 on = GameHarness::centre(screen->levelButton(2));
    // Down on the button, off it upwards (not along the row), released off it.
    g.down(on.x, on.y);
    g.move(on.x, on.y + 300);
    g.up(on.x, on.y + 300);
    // Down on the button, dragged along the row, released back on it.
    g.down(on.x, on.y);
    for (int i = 1; i <= 10; ++i) g.move(on.x - 20.0f * i, on.y);
    g.move(on.x, on.y);
    g.up(on.x, on.y);
    g.wait(1);
    EXPECT_EQ(LevelScreen_View_clicked, 0);
    EXPECT_TRUE(NodesOf<PlayArea_Enter_Loading>(g).empty());
}

TEST(LevelScreenFlow, StopsTheLoopingToolSoundLeftByAnActivity) {
    GameHarness g;
    Effect_sound = g.audio().playEffect("tap_sound_Duskfell.mp3", true);
    Is_Effect_Sound_Playing = true;
    ASSERT_TRUE(g.audio().isEffectPlaying(Effect_sound));
    g.director().replaceScene(LevelScreen::createScene());
    EXPECT_FALSE(Is_Effect_Sound_Playing);
    EXPECT_FALSE(g.audio().isEffectPlaying(Effect_sound));
}

}  // namespace
