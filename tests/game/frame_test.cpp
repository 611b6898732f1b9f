// The frame every activity shares, checked for all eighteen against the level table: the
// settings panel's place and z-order, the activity flag, the background and its particles,
// the decoration group's buttons and lock check, the analytics event, the ignored back key.
#include <string>

#include "app/ActivityFrame.h"
#include "app/natives.h"
#include "game/harness.h"
#include "scenes/Levels.h"
#include "scenes/menus/SettingsPanels.h"

namespace {

// Looks at direct children only and returns the first match, or null. A child without a picture
// holds an empty optional, which equals no string, so it is passed over.
engine::Node* childShowing(engine::Node* parent, const std::string& picture) {
    for (engine::Node* c : parent->getChildren())
        if (c->picture() == picture) return c;
    return nullptr;
}

// The menu holding an item that shows `picture`.
engine::Node* menuShowing(engine::Node* parent, const std::string& picture) {
    // Only a menu's first item is compared, so a menu of several is found by that one alone. The
    // empty check must come before front(), which is undefined on an empty list.
    for (engine::Node* c : parent->getChildren())
        if (std::string(c->kind()) == "Menu" && !c->getChildren().empty() &&
            c->getChildren().front()->picture() == picture)
            return c;
    return nullptr;
}

TEST(ActivityFrame, EveryActivityBuildsItsFrameFromTheTable) {
    for (const LevelEntry& info : Levels()) {
        SCOPED_TRACE(info.className);
        // A new harness for each row, so no scene or log line carries over from the level before.
        GameHarness game;
        game.clearLog();
        game.director().replaceScene(CreateLevelScene(info.level));
        game.frames(1);
        ASSERT_EQ(game.sceneClass(), info.className);
        auto* activity = game.layer<ActivityScene>();
        ASSERT_NE(activity, nullptr);

        EXPECT_TRUE(game.logged(std::string("host SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_") +
                                info.className + "\""));
        EXPECT_TRUE(info.state->flag->load());
        EXPECT_EQ(setting_panel_open_mode, info.openMode);
        // The table holds the address of the panel pointer, not the panel, so it is read only now,
        // after the scene is built.
        Setting_Playarea* panel = *info.state->panel;
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getParent(), activity);
        EXPECT_EQ(panel->getPosition(), info.panelPosition);
        EXPECT_EQ(panel->getLocalZOrder(), info.panelZ);
        EXPECT_FALSE(panel->isOpen());
        // Null for an activity without dress-up state, which then has no main tool to check.
        if (const DressUpState* tools = info.state->dressUp()) {
            EXPECT_EQ(tools->mainTool->load(), 1);
        }

        if (info.background) {
            engine::Node* bg = childShowing(activity, info.background);
            ASSERT_NE(bg, nullptr);
            // The middle of the 1024 by 768 screen.
            EXPECT_EQ(bg->getPosition(), engine::Vec2(512, 384));
            EXPECT_EQ(bg->getLocalZOrder(), 0);
        }
        int particles = 0;
        for (engine::Node* c : activity->getChildren())
            if (std::string(c->kind()) == "ParticleSystem" &&
                c->getPosition() == info.particlePosition)
                ++particles;
        EXPECT_GE(particles, 1);

        engine::Node* more = menuShowing(activity, "More_Duskfell.png");
        engine::Node* rate = menuShowing(activity, "Rate-Us_Duskfell.png");
        // Compared both ways: a row without decoration buttons fails if one turns up.
        EXPECT_EQ(more != nullptr, info.decorationButtons);
        EXPECT_EQ(rate != nullptr, info.decorationButtons);
        // The checks above go on after a failure, so either menu may still be null here.
        if (more && rate) {
            EXPECT_EQ(more->getPosition(), engine::Vec2(185, 250));
            EXPECT_EQ(rate->getPosition(), engine::Vec2(830, 250));
            EXPECT_EQ(more->getLocalZOrder(), 100);
            // With the buttons at 100, a row that has them needs a panelZ above 100, or they would
            // draw over the panel.
            EXPECT_LT(more->getLocalZOrder(), panel->getLocalZOrder());
        }
        EXPECT_EQ(activity->isScheduled(&ActivityScene::Lock_Open), info.lockCheck);

        // The back key is ignored: no scene change, no sound, no host call.
        game.clearLog();
        // Building the activity has already logged its event, so log and calls are emptied to
        // leave only what the key causes.
        game.host().clearCalls();
        game.backKey();
        game.wait(0.5);
        EXPECT_EQ(game.sceneClass(), info.className);
        EXPECT_FALSE(game.logged("sound play"));
        EXPECT_TRUE(game.host().calls().empty());
    }
}

TEST(ActivityFrame, BuildingTheSameActivityAgainTakesTheNewPanel) {
    GameHarness game;
    game.director().replaceScene(CreateLevelScene(13));
    game.frames(1);
    Setting_Playarea* first = Setting_Girl_DressUp;
    // Lowered by hand, so that finding it true below proves the second build raised it.
    Is_Girl_DressUp = false;
    game.director().replaceScene(CreateLevelScene(13));
    game.frames(1);
    // The first panel is compared by address only; its scene has been replaced, so it must not be
    // dereferenced.
    EXPECT_NE(Setting_Girl_DressUp, first);
    EXPECT_EQ(Setting_Girl_DressUp->getParent(), game.layer<ActivityScene>());
    EXPECT_TRUE(Is_Girl_DressUp);
}

TEST(ActivityFrame, TheHostsBackKeyLeadsFromAnActivityToTheLevelScreen) {
    GameHarness game;
    game.director().replaceScene(CreateLevelScene(1));
    game.frames(1);
    KeybackCalled();
    game.frames(1);
    // One frame takes up the request: the flag is down again and exactly one replacement is
    // logged.
    EXPECT_FALSE(Is_keyBackClicked);
    EXPECT_EQ(game.countLog("replace LevelScreen fade 0.3"), 1u);
    // Outlasts the 0.3 second fade, so the level screen is the running scene when its class is
    // read.
    game.wait(0.5);
    EXPECT_EQ(game.sceneClass(), "LevelScreen");
}

// The frame reaches the settings panel and the level screen only through the registered
// screen table; an entry left empty is a warning and nothing built, never a crash.
TEST(ActivityFrame, AnActivityWithoutRegisteredScreensWarnsAndGoesOn) {
    GameHarness game;
    RegisterScreens({});
    game.director().replaceScene(CreateLevelScene(1));
    game.frames(1);
    EXPECT_EQ(game.sceneClass(), "Girl_HandSpa");
    // Null rather than a pointer left from an activity built earlier.
    EXPECT_EQ(Girl_HandSpa_setting, nullptr);
    EXPECT_TRUE(game.logged("warn no settings panel registered"));
    KeybackCalled();
    game.frames(1);
    EXPECT_TRUE(game.logged("warn no level screen registered"));
    game.wait(0.5);
    EXPECT_EQ(game.sceneClass(), "Girl_HandSpa");
    // The table outlives this harness, so it is filled again for later tests. The checks above are
    // all EXPECTs, which do not return early and skip this.
    RegisterScreens(GameScreens());
}

}  // namespace
