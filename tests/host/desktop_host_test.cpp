// The desktop host: every host method exists, a rewarded video pays out after a second of
// game time from a second thread (the browser's host: from the game's own), and the exit
// dialog reaches the window's hook.
#include "host/desktop_host.h"
#include "app/AdmobHelper.h"
#include "app/PersistedKeys.h"
#include "host/host_activity.h"
#include "host/web_host.h"
#include "host_fixture.h"

namespace {

class DesktopHostTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        use(std::make_unique<DesktopHost>());
    }
    void use(std::unique_ptr<DesktopHost> host) {
        desktop_ = host.get();
        Host::setCurrent(std::move(host));
    }

    // Runs frames of 1/60 s, numbered as a headless run counts them, up to frame `last`.
    void runFramesTo(int last) {
        for (; frame_ <= last; ++frame_) desktop_->frame(frame_ / 60.0);
    }

    bool unlocked() const { return IsItemUnlocked(PersistedKeys::Girl_DressUp_Item_lock, 2, 4); }

    // Asks for a video at ten seconds and checks that exactly one reward comes one second
    // later; returns the thread the reward native ran on.
    std::thread::id rewardThread() {
        Is_Girl_DressUp = true;
        Girl_DressUp_MainTool_clicked = 2;
        Girl_DressUp_SubTool_clicked = 4;
        runFramesTo(600);
        AdmobHelper::hint_rewarded();
        AdmobHelper::hint_rewarded();  // a second tap while the video plays: still one reward

        runFramesTo(659);
        EXPECT_FALSE(unlocked());
        EXPECT_TRUE(desktop_->rewardPending());

        runFramesTo(660);
        EXPECT_TRUE(unlocked());
        EXPECT_FALSE(desktop_->rewardPending());

        runFramesTo(900);
        EXPECT_EQ(log_.category("native").size(), 1u);
        const auto lines = log_.lines();
        const auto native = std::find_if(lines.begin(), lines.end(), [](const LoggedLine& line) {
            return line.text == "native callCppMethod";
        });
        return native == lines.end() ? std::thread::id() : native->thread;
    }

    DesktopHost* desktop_ = nullptr;
    int frame_ = 0;
};

TEST_F(DesktopHostTest, HasEveryMethodOfTheHostActivity) {
    for (const HostActivityMethod& method : kHostActivityMethods) {
        EXPECT_NE(desktop_->findStaticMethod(AdmobHelper::kHostActivityClass, method.name,
                                             method.signature),
                  nullptr)
            << method.name;
    }
    desktop_->setScaleLevel(0.9f);
    AdmobHelper::getScale_View();
    EXPECT_EQ(scale_view, 0.9f);
}

TEST_F(DesktopHostTest, RewardArrivesOneSecondOfGameTimeLaterFromAnotherThread) {
    EXPECT_NE(rewardThread(), std::this_thread::get_id());
}

TEST_F(DesktopHostTest, BrowserHostPaysTheSameRewardOnTheGamesThread) {
    use(std::make_unique<WebHost>());
    EXPECT_EQ(rewardThread(), std::this_thread::get_id());
}

TEST_F(DesktopHostTest, RewardUsesTheSelectionWhenItIsGranted) {
    // The phone's host calls back whenever the video ends; the item is the one selected then.
    Is_Girl_DressUp = true;
    Girl_DressUp_MainTool_clicked = 1;
    Girl_DressUp_SubTool_clicked = 1;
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
    runFramesTo(120);
    EXPECT_FALSE(desktop_->rewardPending());
    EXPECT_TRUE(storeEntries().empty());
}

TEST_F(DesktopHostTest, ExitDialogShowsTheWindowsPromptWhenOneIsSet) {
    AdmobHelper::exitDialog();  // headless: only logged
    int shown = 0;
    desktop_->setExitDialog([&shown] { ++shown; });
    AdmobHelper::exitDialog();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(log_.category("host"), (std::vector<std::string>{"extiDialog", "extiDialog"}));
}

}  // namespace
