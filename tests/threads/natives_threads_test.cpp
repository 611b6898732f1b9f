// The host's natives running on a host thread while the game's thread does what a running
// dress-up scene does: set its flag and tool numbers, poll its lock keys and the back key.
// Run under ThreadSanitizer, this is what proves the shared state free of data races.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "app/PersistedKeys.h"
#include "app/natives.h"
#include "engine/log.h"
#include "engine/store.h"
#include "host/desktop_host.h"

namespace {

class NativesThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameState();
        engine::KeyValueStore::setShared(engine::KeyValueStore::inMemory());
        engine::EventLog::setSink([this](const std::string&) { lines_.fetch_add(1); });
    }
    void TearDown() override {
        engine::EventLog::setSink(nullptr);
        Host::setCurrent(nullptr);
        ResetGameState();
    }

    std::atomic<int> lines_{0};
};

TEST_F(NativesThreadsTest, NativesOnAHostThreadWhileTheSceneReadsAndWrites) {
    constexpr int kRounds = 2000;
    std::atomic<bool> done{false};
    std::thread hostThread([&done] {
        for (int i = 0; i < kRounds; ++i) {
            callCppMethod();
            KeybackCalled();
            if (i % 100 == 0) AppRated();
            TimerStart();
        }
        done = true;
    });

    int backPresses = 0;
    int round = 0;
    while (!done) {
        // A dress-up scene being built, then switching categories and items.
        Is_Girl_MakeUp = round % 2 == 0;
        Is_Girl_DressUp = true;
        Girl_MakeUp_MainTool_clicked = 1 + round % 3;
        Girl_MakeUp_SubTool_clicked = 1 + round % 5;
        Girl_DressUp_MainTool_clicked = 2;
        Girl_DressUp_SubTool_clicked = 1 + round % 4;
        // Its per-frame lock check and the back-key poller.
        for (int item = 1; item <= 5; ++item) {
            static_cast<void>(IsItemUnlocked(PersistedKeys::Girl_MakeUp_Item_lock,
                                             Girl_MakeUp_MainTool_clicked, item));
        }
        if (Is_keyBackClicked.exchange(false)) ++backPresses;
        static_cast<void>(ReadKey(PersistedKeys::Rate_Once));
        static_cast<void>(GameStateJson());
        ++round;
    }
    hostThread.join();

    EXPECT_TRUE(ReadKey(PersistedKeys::Rate_Once));
    // Every unlock written is one the scene could have selected.
    for (const auto& entry : engine::KeyValueStore::shared().entries()) {
        if (entry.key == "Rate_Once") continue;
        const bool makeUp = entry.key.rfind("Girl_MakeUp_Item_lock[", 0) == 0;
        const bool dressUp = entry.key.rfind("Girl_DressUp_Item_lock[2][", 0) == 0;
        EXPECT_TRUE(makeUp || dressUp) << entry.key;
    }
    EXPECT_GT(lines_.load(), kRounds);
    static_cast<void>(backPresses);
}

TEST_F(NativesThreadsTest, DesktopRewardCrossesThreadsWhileTheSceneRuns) {
    auto owned = std::make_unique<DesktopHost>();
    DesktopHost* host = owned.get();
    Host::setCurrent(std::move(owned));
    Is_Boy_DressUp = true;
    Boy_DressUp_MainTool_clicked = 4;

    for (int frame = 0, item = 1; frame < 60 * 20; ++frame) {
        host->frame(frame / 60.0);
        Boy_DressUp_SubTool_clicked = item;
        if (!host->rewardPending() &&
            !IsItemUnlocked(PersistedKeys::Boy_DressUp_Item_lock, 4, item)) {
            AdmobHelper::hint_rewarded();
        } else if (IsItemUnlocked(PersistedKeys::Boy_DressUp_Item_lock, 4, item)) {
            ++item;
        }
    }
    for (int item = 1; item <= 10; ++item) {
        EXPECT_TRUE(IsItemUnlocked(PersistedKeys::Boy_DressUp_Item_lock, 4, item)) << item;
    }
}

}  // namespace
