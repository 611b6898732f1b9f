// The desktop host: every host method exists, a rewarded video pays out after a second of
// game time from a second thread (the browser's host: from the game's own); in a window (and
// in the browser's page) its screens show what a phone would open.
#include "host/desktop_host.h"

#include <cmath>
#include <optional>

#include "app/AdmobHelper.h"
#include "app/ParentalGate.h"
#include "app/PersistedKeys.h"
#include "engine/render_pixman.h"
#include "host/desktop_screens.h"
#include "host/host_activity.h"
#include "host/web_host.h"
#include "host_fixture.h"

namespace {

// Drives a desktop host by hand: frames are fed to it as numbers, so a test can stand just before
// and just after the moment something is due. Calls enter through AdmobHelper, reach whichever
// host is current, and their effects are read back from the item locks, the log and, in the
// derived fixture, the screens attached to the host. The selection variables are shared globals
// and decide which item a reward unlocks, so tests set them before the frame that grants it. The
// picture tests at the end need no host at all.
class DesktopHostTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        use(std::make_unique<DesktopHost>());
    }
    // Takes the raw pointer before the move empties the unique_ptr; from then on Host owns the
    // object. Swapping hosts anywhere else would leave desktop_ pointing at the old one.
    void use(std::unique_ptr<DesktopHost> host) {
        desktop_ = host.get();
        Host::setCurrent(std::move(host));
    }

    // Runs frames of 1/60 s, numbered as a headless run counts them, up to frame `last`.
    void runFramesTo(int last) {
        // Each time is computed from the frame number, not summed, so no rounding error builds up:
        // frame 660 is exactly 11 s. Asking for a frame already run does nothing.
        for (; frame_ <= last; ++frame_) desktop_->frame(frame_ / 60.0);
    }

    bool unlocked() const { return IsItemUnlocked(PersistedKeys::Girl_DressUp_Item_lock, 2, 4); }

    // Asks for a video at ten seconds and checks that exactly one reward comes one second
    // later; returns the thread the reward native ran on.
    std::thread::id rewardThread() {
        // These three values select the item that unlocked() looks up, main tool 2 and item 4; the
        // two places must change together.
        Is_Girl_DressUp = true;
        Girl_DressUp_MainTool_clicked = 2;
        Girl_DressUp_SubTool_clicked = 4;
        runFramesTo(600);
        AdmobHelper::hint_rewarded();
        AdmobHelper::hint_rewarded();  // a second tap while the video plays: still one reward

        // Frame 600 was 10 s, so 659 is the last frame before the full second has passed.
        runFramesTo(659);
        EXPECT_FALSE(unlocked());
        EXPECT_TRUE(desktop_->rewardPending());

        // The lock is read as soon as frame() returns, so a grant made on a second thread has to
        // be finished by then.
        runFramesTo(660);
        EXPECT_TRUE(unlocked());
        EXPECT_FALSE(desktop_->rewardPending());

        // Four more seconds leave ample time for a second payout; the single native line shows
        // that the second tap started none.
        runFramesTo(900);
        EXPECT_EQ(log_.category("native").size(), 1u);
        const auto lines = log_.lines();
        const auto native = std::find_if(lines.begin(), lines.end(), [](const LoggedLine& line) {
            return line.text == "native callCppMethod";
        });
        // A default id equals that of no running thread, so the browser test, which expects the
        // game's own thread, fails if the line is not found.
        return native == lines.end() ? std::thread::id() : native->thread;
    }

    DesktopHost* desktop_ = nullptr;
    // The next frame to run, not the last one run.
    int frame_ = 0;
};

TEST_F(DesktopHostTest, HasEveryMethodOfTheHostActivity) {
    desktop_->setParentalGate(true);  // the two methods it has only when asked to
    desktop_->setKeepAspect(true);
    // Walks the shared table, so a method added there without a desktop counterpart fails here
    // under its own name.
    for (const HostActivityMethod& method : kHostActivityMethods) {
        EXPECT_NE(desktop_->findStaticMethod(AdmobHelper::kHostActivityClass, method.name,
                                             method.signature),
                  nullptr)
            << method.name;
    }
    desktop_->setScaleLevel(0.9f);
    AdmobHelper::getScale_View();
    // Exact comparison is fine because the same float is handed through without arithmetic.
    EXPECT_EQ(scale_view, 0.9f);
}

TEST_F(DesktopHostTest, AsksForTheParentsGateOnlyWithItsFlag) {
    for (bool on : {false, true}) {
        desktop_->setParentalGate(on);
        ParentalGate::readFromHost();
        EXPECT_EQ(ParentalGate::required(), on);
    }
    // The loop ends with the gate required, and that is static state outside the host, so it is
    // put back for later tests.
    ParentalGate::setRequired(false);
}

TEST_F(DesktopHostTest, AsksToKeepTheGamesShapeUnlessStretched) {
    for (bool on : {false, true}) {
        desktop_->setKeepAspect(on);
        auto ask = desktop_->findStaticMethod(AdmobHelper::kHostActivityClass,
                                              GameApplication::kKeepAspectMethod, "()Z");
        // With the flag off the lookup itself returns null: a missing method is how the host says
        // no, and there is nothing to call.
        EXPECT_EQ(ask != nullptr, on);
        if (!ask) continue;
        EXPECT_TRUE(ask->callBool());
        // The two questions are told apart.
        EXPECT_FALSE(desktop_->findStaticMethod(AdmobHelper::kHostActivityClass,
                                                "isParentalGateRequired", "()Z"));
    }
}

TEST_F(DesktopHostTest, RewardArrivesOneSecondOfGameTimeLaterFromAnotherThread) {
    EXPECT_NE(rewardThread(), std::this_thread::get_id());
}

TEST_F(DesktopHostTest, BrowserHostPaysTheSameRewardOnTheGamesThread) {
    use(std::make_unique<WebHost>());
    // The same helper runs on both hosts, so the timing and the single payout are checked here
    // too, not only the thread.
    EXPECT_EQ(rewardThread(), std::this_thread::get_id());
}

TEST_F(DesktopHostTest, RewardUsesTheSelectionWhenItIsGranted) {
    // The phone's host calls back whenever the video ends; the item is the one selected then.
    Is_Girl_DressUp = true;
    Girl_DressUp_MainTool_clicked = 1;
    Girl_DressUp_SubTool_clicked = 1;
    // Asked for before any frame has run, so the second counts from 0: the selection changes at
    // frame 30 (0.5 s) and the reward falls due at frame 60.
    AdmobHelper::hint_rewarded();
    runFramesTo(30);
    Girl_DressUp_MainTool_clicked = 2;
    Girl_DressUp_SubTool_clicked = 4;
    runFramesTo(60);
    EXPECT_TRUE(unlocked());
    EXPECT_FALSE(IsItemUnlocked(PersistedKeys::Girl_DressUp_Item_lock, 1, 1));
}

TEST_F(DesktopHostTest, LackedRewardedVideoGrantsNothing) {
    Is_Girl_DressUp = true;
    desktop_->lackMethod("callRewardedVideo");
    AdmobHelper::hint_rewarded();
    // Two seconds, twice the usual delay, so a reward that was merely late would show up.
    runFramesTo(120);
    EXPECT_FALSE(desktop_->rewardPending());
    EXPECT_TRUE(storeEntries().empty());
}

// [SECTION] the window's screens
// The host as the window sets it up: its screens see every call, the video lasts as long as
// the window plays it.
class DesktopScreensTest : public DesktopHostTest {
protected:
    using Phase = engine::EventDispatcher::Phase;

    void SetUp() override {
        DesktopHostTest::SetUp();
        // Must follow the base SetUp, which creates the host that desktop_ points to.
        desktop_->setScreens(&screens_);
        // Ties the payout to the length of the video, so the reward and the end of the picture
        // fall on the same frame.
        desktop_->setRewardDelay(DesktopScreens::kVideoSeconds);
        runFramesTo(60);
    }
    void TearDown() override {
        // The host holds a plain pointer to screens_, a member of this fixture, so it is detached
        // before the base teardown and before the member is destroyed.
        desktop_->setScreens(nullptr);
        DesktopHostTest::TearDown();
    }
    // Rounds to the nearest frame, since plain truncation would lose one whenever the product
    // lands a hair under a whole number. 1.5 s gives 90.
    static int frames(double seconds) { return int(std::lround(seconds * 60)); }
    // Runs exactly `n` more frames.
    void advance(int n) { runFramesTo(frame_ + n - 1); }
    static void call(const char* method) {
        if (auto m =
                Host::current()->findStaticMethod(AdmobHelper::kHostActivityClass, method, "()V"))
            m->call();
    }
    // True means the screens took the touch; false leaves it to the game.
    bool touch(Phase phase, float x, float y) { return screens_.touch(phase, {x, y}); }
    bool tap(engine::Vec2 at) {
        bool began = touch(Phase::Began, at.x, at.y);
        // The release is sent even when the press was not taken, because it stands before the &&;
        // the other order could leave a finger down.
        return touch(Phase::Ended, at.x, at.y) && began;
    }
    // The colour the screens put at design point (x, y) over a black frame.
    uint32_t drawnAt(float x, float y) {
        engine::PixmanRenderer frame;
        frame.clear({0, 0, 0, 255});
        screens_.draw(frame);
        // Design y grows upwards and pixel rows downwards, so y is flipped: in a frame 768 rows
        // high, y 560 is row 207.
        return frame.pixel(int(x), engine::PixmanRenderer::kFrameHeight - 1 - int(y));
    }

    DesktopScreens screens_;
};

TEST_F(DesktopScreensTest, EveryCallAPhoneAnswersWithAScreenShowsANoticeThatFades) {
    struct Case {
        const char* method;
        // Empty for the calls that hide a banner: they must raise no notice and log no window
        // line.
        std::optional<HostSymbol> symbol;
        const char* logged;
    } cases[] = {
        {"showRatingBarDialog", HostSymbol::StoreRating, "notice store-rating"},
        {"moreGames", HostSymbol::StoreGames, "notice store-games"},
        {"Game_1_clicked", HostSymbol::StoreGame, "notice store-game"},
        {"Game_2_clicked", HostSymbol::StoreGame, "notice store-game"},
        {"shareApp", HostSymbol::ShareSheet, "notice share-sheet"},
        {"showFullAd", HostSymbol::Advert, "notice advert"},
        {"showBannerAd", HostSymbol::Advert, "notice advert"},
        {"hideBannerAd", std::nullopt, nullptr},
        {"hide_RectAngle_BannerAd", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        log_.clear();
        call(c.method);
        EXPECT_EQ(screens_.notice(), c.symbol) << c.method;
        EXPECT_EQ(log_.category("window"),
                  c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{})
            << c.method;
        if (!c.symbol) continue;
        EXPECT_NE(drawnAt(512, 560), 0xff000000u) << c.method;
        EXPECT_FALSE(screens_.blocksInput()) << "a notice lets the game go on: " << c.method;
        EXPECT_FALSE(touch(Phase::Began, 512, 560)) << c.method;
        // Stops one frame short of the notice's full time, so the next single frame pins down when
        // it goes. Each notice is therefore gone before the next case starts.
        advance(frames(DesktopScreens::kNoticeSeconds) - 1);
        EXPECT_TRUE(screens_.notice()) << c.method;
        advance(1);
        EXPECT_FALSE(screens_.notice()) << c.method;
        EXPECT_EQ(drawnAt(512, 560), 0xff000000u) << c.method;
    }
    AdmobHelper::Show_RectAngleBannerAd(AdmobHelper::rectangleBannerPostion(3));
    EXPECT_EQ(screens_.notice(), HostSymbol::Advert);
    AdmobHelper::Hide_RectAngleBannerAd();  // the banner goes, and its notice fades at once
    advance(frames(DesktopScreens::kNoticeFadeSeconds));
    EXPECT_FALSE(screens_.notice());
}

TEST_F(DesktopScreensTest, TheVideoCoversTheGameAndTakesEveryTouchUntilTheReward) {
    Is_Girl_DressUp = true;
    Girl_DressUp_MainTool_clicked = 2;
    Girl_DressUp_SubTool_clicked = 4;
    // A touch that began on the game before the video belongs to the game.
    EXPECT_FALSE(touch(Phase::Began, 100, 100));
    AdmobHelper::hint_rewarded();
    EXPECT_TRUE(screens_.videoShowing());
    EXPECT_TRUE(screens_.blocksInput());
    // Input is blocked by now, yet the release still goes where its press went; otherwise the game
    // would wait for a finger that never lifts.
    EXPECT_FALSE(touch(Phase::Ended, 100, 100));
    EXPECT_EQ(drawnAt(2, 2), 0xff22183cu) << "the video covers the whole window";

    advance(frames(DesktopScreens::kVideoSeconds / 2));
    EXPECT_NEAR(screens_.videoProgress(), 0.5f, 0.02f);
    EXPECT_TRUE(tap({700, 300}));
    EXPECT_TRUE(screens_.key(DesktopScreens::Key::Back)) << "the back key cannot skip it";
    EXPECT_TRUE(touch(Phase::Began, 300, 300)) << "a finger put down during the video";

    // With the 3 s video of the log line below, 90 frames have run and 89 more make 179; the
    // reward is due on the 180th.
    advance(frames(DesktopScreens::kVideoSeconds / 2) - 1);
    EXPECT_FALSE(unlocked());
    advance(1);
    EXPECT_TRUE(unlocked());
    EXPECT_FALSE(screens_.videoShowing());
    EXPECT_TRUE(touch(Phase::Ended, 300, 300)) << "stays with the video to its end";
    // Only the finger held over from the video was still taken; a new press reaches the game
    // again.
    EXPECT_FALSE(touch(Phase::Began, 300, 300));
    EXPECT_FALSE(screens_.key(DesktopScreens::Key::Back));
    EXPECT_EQ(log_.category("window"), (std::vector<std::string>{"video 3.0", "video done"}));
}

TEST_F(DesktopScreensTest, ExitDialogOnceAPressWithTickAndCrossForMouseAndKeys) {
    using Key = DesktopScreens::Key;
    using Button = DesktopScreens::ExitButton;
    const engine::Vec2 tick = DesktopScreens::buttonCentre(Button::Quit);
    const engine::Vec2 cross = DesktopScreens::buttonCentre(Button::Stay);

    AdmobHelper::exitDialog();
    // The second request finds the dialog open and adds nothing: the log below has one opening
    // line before the first stay.
    AdmobHelper::exitDialog();
    EXPECT_TRUE(screens_.dialogShowing());
    EXPECT_EQ(screens_.focusedButton(), Button::Stay) << "a stray key keeps the child playing";
    EXPECT_TRUE(screens_.key(Key::Back));
    EXPECT_FALSE(screens_.dialogShowing());
    EXPECT_FALSE(screens_.quitChosen());

    AdmobHelper::exitDialog();
    EXPECT_TRUE(tap({512, 700})) << "taken, though it misses both buttons";
    // Pressed on the tick and let go on the cross: the button under the press and the one under
    // the release must agree before either counts.
    EXPECT_TRUE(touch(Phase::Began, tick.x, tick.y));
    EXPECT_TRUE(touch(Phase::Moved, cross.x, cross.y));
    EXPECT_TRUE(touch(Phase::Ended, cross.x, cross.y));
    EXPECT_TRUE(screens_.dialogShowing()) << "a press slid off its button chooses nothing";
    EXPECT_TRUE(tap(cross));
    EXPECT_FALSE(screens_.dialogShowing());
    EXPECT_FALSE(screens_.quitChosen());

    AdmobHelper::exitDialog();
    EXPECT_TRUE(screens_.key(Key::Next));
    EXPECT_EQ(screens_.focusedButton(), Button::Quit);
    EXPECT_TRUE(screens_.key(Key::Activate));
    EXPECT_TRUE(screens_.quitChosen());

    EXPECT_EQ(log_.category("window"),
              (std::vector<std::string>{"exit-dialog", "exit-dialog stay", "exit-dialog",
                                        "exit-dialog stay", "exit-dialog", "exit-dialog quit"}));
    // Two requests at first and one for each later opening make four, although only three dialogs
    // opened.
    EXPECT_EQ(log_.category("host").size(), 4u) << "every request still reaches the host";
}

TEST_F(DesktopScreensTest, ExitDialogTickQuitsByMouse) {
    AdmobHelper::exitDialog();
    EXPECT_NE(drawnAt(512, 400), 0xff000000u);
    EXPECT_TRUE(tap(DesktopScreens::buttonCentre(DesktopScreens::ExitButton::Quit)));
    EXPECT_TRUE(screens_.quitChosen());
}

TEST(DesktopSymbols, EachSymbolIsItsOwnPictureOnATransparentGround) {
    // The full-bleed icon is left out because its corners are opaque, which would fail the corner
    // check below; it has its own test.
    constexpr HostSymbol all[] = {
        HostSymbol::StoreRating, HostSymbol::StoreGames, HostSymbol::StoreGame,
        HostSymbol::ShareSheet,  HostSymbol::Advert,     HostSymbol::Video,
        HostSymbol::ExitPanel,   HostSymbol::Tick,       HostSymbol::Cross,
        HostSymbol::FocusRing,   HostSymbol::AppIcon};
    std::vector<std::vector<uint32_t>> seen;
    for (HostSymbol symbol : all) {
        auto texture = DrawHostSymbol(symbol, 64);
        ASSERT_EQ(texture->width(), 64);
        const auto& px = texture->pixels();
        EXPECT_EQ(px.front() >> 24, 0u) << texture->name() << ": the corner is transparent";
        // Alpha is the top byte. Asking for at least one fully opaque pixel catches a picture that
        // came out empty.
        EXPECT_TRUE(std::any_of(px.begin(), px.end(), [](uint32_t p) { return p >> 24 == 255; }))
            << texture->name();
        // Compares whole pixel arrays, so two symbols fail only if they are identical throughout.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), px), 0) << texture->name();
        seen.push_back(px);
    }
}

TEST(DesktopSymbols, TheFullBleedIconIsTheIconWithItsSkyToEveryEdge) {
    auto icon = DrawHostSymbol(HostSymbol::AppIcon, 64);
    auto bleed = DrawHostSymbol(HostSymbol::AppIconFullBleed, 64);
    const auto& px = bleed->pixels();
    // Indices into rows of 64 pixels: the first row's ends are 0 and 63, the last row's 4032 and
    // 4095.
    for (size_t corner : {size_t(0), size_t(63), size_t(63 * 64), size_t(64 * 64 - 1)})
        EXPECT_EQ(px[corner] >> 24, 255u) << "corner " << corner;
    // The middle, the crown's jewel, is the same picture.
    EXPECT_EQ(px[32 * 64 + 32], icon->pixels()[32 * 64 + 32]);
}

}  // namespace
