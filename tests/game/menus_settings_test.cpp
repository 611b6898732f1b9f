// The settings panels: the one-second lock after a tap, folding that exactly undoes the
// unfolding in every direction, the sound switch that follows the player into the next
// scene, and the activities' home action through the exit loading screen.
#include <gtest/gtest.h>

#include <string>

#include "app/GameState.h"
#include "harness.h"
#include "scenes/Levels.h"
#include "scenes/menus/LoadingScreens.h"
#include "scenes/menus/SettingsPanels.h"

namespace {

// One absolute bound serves both the button positions and the rotation of button 1.
constexpr float kTolerance = 1e-3f;

void ExpectAt(engine::Node* n, engine::Vec2 p, const std::string& what) {
    EXPECT_NEAR(n->getPositionX(), p.x, kTolerance) << what;
    EXPECT_NEAR(n->getPositionY(), p.y, kTolerance) << what;
}

// Folded means that each button's menu sits on the same point. Buttons are numbered from 1, so the
// loop includes kButtonCount itself.
void ExpectStacked(SettingsPanelBase* panel, engine::Vec2 stack) {
    for (int t = 1; t <= SettingsPanelBase::kButtonCount; ++t)
        ExpectAt(panel->menu(t), stack, "stacked button " + std::to_string(t));
}

// The panel starts open, so the first tap folds it. Had the second tap been accepted, it would
// have unfolded the panel again, which the isOpen check after it would catch.
TEST(SettingsPanels, ASecondTapWithinTheLockIsIgnoredAndFoldingRestoresTheStack) {
    GameHarness g;
    auto* panel = Mainscreen_setting;
    ASSERT_NE(panel, nullptr);
    const engine::Vec2 stack{700, 150};
    // The main screen unfolds its panel at once, upwards.
    EXPECT_TRUE(panel->isOpen());
    g.wait(1.5);
    // Button t rests 120 * (t - 1) above the stack: button 1 stays at y = 150 and button 5 reaches
    // 150 + 480 = 630.
    for (int t = 1; t <= 5; ++t)
        ExpectAt(panel->menu(t), stack + engine::Vec2{0, 120.0f * (t - 1)},
                 "unfolded button " + std::to_string(t));

    // Taken once and reused for all three taps, which works because button 1 has no offset and
    // stays in place whether the panel is open or folded.
    engine::Vec2 settings = GameHarness::centre(panel->button(1));
    g.tap(settings);
    EXPECT_FALSE(panel->isOpen());
    g.wait(0.5);
    g.tap(settings);  // within the second: ignored
    EXPECT_FALSE(panel->isOpen());
    // With the half second before, this puts the next tap 2 s after the accepted one, when the
    // folding and the lock are both over.
    g.wait(1.5);
    ExpectStacked(panel, stack);
    g.tap(settings);
    EXPECT_TRUE(panel->isOpen());
}

TEST(SettingsPanels, FoldingExactlyUndoesUnfoldingInEveryDirection) {
    struct Case {
        int mode;
        engine::Vec2 step;  // button t moves by (t - 1) steps
    };
    // Mode 7 has a zero step: its buttons stay on the stack even when unfolded, so only the
    // rotation of button 1 shows that the panel opened.
    const Case cases[] = {
        {1, {0, -120}}, {2, {0, 120}}, {3, {120, 0}}, {4, {-120, 0}}, {7, {0, 0}}};
    GameHarness g;
    const engine::Vec2 stack{60, 960};
    for (const Case& c : cases) {
        // This is shared state, set before the panel exists so that its creation, unfolding and
        // folding all run under the same mode.
        setting_panel_open_mode = c.mode;
        auto* panel = Setting_Playarea::create();
        g.scene()->addChild(panel, 100000);
        panel->tapMainButton();
        g.wait(1.5);
        // In mode 3, for example, button 5 must end at x = 60 + 4 * 120 = 540 with y still 960.
        for (int t = 1; t <= 5; ++t)
            ExpectAt(panel->menu(t), stack + c.step * float(t - 1),
                     "mode " + std::to_string(c.mode) + " button " + std::to_string(t));
        EXPECT_NEAR(panel->button(1)->getRotation(), 180, kTolerance);
        panel->tapMainButton();
        g.wait(1.5);
        ExpectStacked(panel, stack);
        EXPECT_NEAR(panel->button(1)->getRotation(), 0, kTolerance);
        // Taken out before the next mode, so that only one of these panels is in the scene at a
        // time.
        panel->removeFromParent();
    }
}

TEST(SettingsPanels, SoundOffFollowsIntoTheNextSceneAndSwitchingOnPlaysTheTapTwice) {
    GameHarness g;
    g.wait(1.5);
    g.tap(GameHarness::centre(Mainscreen_setting->button(3)));
    EXPECT_FALSE(is_music_on);
    EXPECT_EQ(g.audio().effectsVolume(), 0);
    EXPECT_EQ(g.audio().backgroundMusicVolume(), 0);
    EXPECT_EQ(Mainscreen_setting->button(3)->normalImage(), "Sound-Off_Duskfell.png");

    // Something turned the volumes up meanwhile: the next panel mutes them again.
    g.audio().setEffectsVolume(1);
    g.audio().setBackgroundMusicVolume(1);
    g.director().replaceScene(CreateLevelScene(13));
    g.frames(2);
    auto* panel = Setting_Girl_DressUp;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->button(3)->normalImage(), "Sound-Off_Duskfell.png");
    // The zeros must come from the new panel, since both volumes were raised to 1 just before the
    // scene change. Without that step the old mute would satisfy these checks by itself.
    EXPECT_EQ(g.audio().effectsVolume(), 0);
    EXPECT_EQ(g.audio().backgroundMusicVolume(), 0);

    g.clearLog();
    // Calls the handler directly instead of tapping, so both tap sounds counted below come from
    // the handler.
    panel->panel_clicked(panel->button(3));
    EXPECT_TRUE(is_music_on);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 2u);
    EXPECT_FLOAT_EQ(g.audio().effectsVolume(), 1.0f);
    // Music returns to 0.3, its level at start-up, and not to the 1 set earlier in this test.
    EXPECT_FLOAT_EQ(g.audio().backgroundMusicVolume(), 0.3f);
    EXPECT_EQ(panel->button(3)->normalImage(), "Sound-On_Duskfell.png");
}

TEST(SettingsPanels, TheActivityMenuButtonLeadsThroughTheExitLoadingScreenToTheLevelScreen) {
    GameHarness g;
    g.director().replaceScene(CreateLevelScene(13));
    g.frames(2);
    auto* panel = Setting_Girl_DressUp;
    ASSERT_NE(panel, nullptr);
    // Kept before the taps, because the exit loading layer is expected as a child of the activity
    // and not of the panel.
    engine::Node* activity = panel->getParent();
    g.tap(GameHarness::centre(panel->button(1)));
    g.wait(1.5);
    // The centre is read only after the wait, when button 2 has moved off the stack to its
    // unfolded place.
    g.tap(GameHarness::centre(panel->button(2)));
    auto exitLayer = [&]() -> engine::Node* {
        for (engine::Node* c : activity->getChildren())
            if (dynamic_cast<PlayArea_Exit_Loading*>(c)) return c;
        return nullptr;
    };
    // The two waits bracket a delay of about one second: no layer 0.9 s after the tap, but one by
    // 1.05 s.
    g.wait(0.9);
    EXPECT_EQ(exitLayer(), nullptr);
    g.wait(0.15);
    ASSERT_NE(exitLayer(), nullptr);
    EXPECT_EQ(exitLayer()->getLocalZOrder(), 100000);

    g.host().clearCalls();
    g.wait(7);
    auto calls = g.host().methodNames();
    auto hide = std::find(calls.begin(), calls.end(), "hide_RectAngle_BannerAd");
    ASSERT_NE(hide, calls.end());
    // Searching from the hide call onwards checks the order too: a full-screen ad shown only
    // before the banner was hidden would not be found.
    EXPECT_NE(std::find(hide, calls.end(), "showFullAd"), calls.end());
    EXPECT_TRUE(g.logged("replace LevelScreen radial 1"));
    g.wait(1.1);
    EXPECT_EQ(g.sceneClass(), "LevelScreen");
}

}  // namespace
