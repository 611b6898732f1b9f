// The host's natives from a second thread while real scenes run frames on this one: the
// dress-up scene polls its lock keys every frame, the back-key poller reads its flag, the
// level screen clears the activity flags when it is built.
#include <atomic>
#include <thread>

#include "app/natives.h"
#include "game/harness.h"
#include "scenes/Levels.h"

namespace {

TEST(ScenesAndNativesOnTwoThreads, RunWithoutRacing) {
    GameHarness game;
    game.director().replaceScene(CreateLevelScene(13));
    game.frames(1);
    ASSERT_EQ(game.sceneClass(), "Girl_DressUp");

    std::atomic<bool> stop{false}, started{false};
    std::thread host([&stop, &started] {
        // At least one whole round, however late the thread gets going.
        for (int i = 0; i == 0 || !stop; ++i) {
            started = true;
            callCppMethod();
            if (i % 7 == 0) KeybackCalled();
            if (i % 50 == 0) AppRated();
            TimerStart();
            std::this_thread::yield();
        }
    });
    while (!started) std::this_thread::yield();
    // Frames of the dress-up scene; the back key takes it to the level screen, which clears
    // the flags; entering the activity again sets them.
    for (int round = 0; round < 4; ++round) {
        game.frames(30);
        if (game.sceneClass() != "Girl_DressUp") {
            game.director().replaceScene(CreateLevelScene(13));
            game.frames(1);
        }
    }
    stop = true;
    host.join();
    game.frames(2);
    EXPECT_TRUE(game.store().getBool("Rate_Once"));
    // The first reward came while the scene was open with category 1 and no item tapped yet.
    EXPECT_TRUE(game.store().getBool("Girl_DressUp_Item_lock[1][0]"));
}

}  // namespace
