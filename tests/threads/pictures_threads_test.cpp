// Pictures decoded ahead on worker threads while the game runs and draws frames on this one,
// through scene changes that release pictures still being decoded: the frames come out the
// same as when every picture is decoded here at its first draw.
#include <vector>

#include "engine/render_pixman.h"
#include "engine/texture.h"
#include "game/harness.h"

namespace {

// Main screen, level screen, the girl's dress-up; every frame drawn; the last frame's pixels.
std::vector<uint32_t> playAndDraw(bool decodeAhead) {
    engine::TextureCache::instance().clear();
    engine::TextureCache::instance().setDecodeAhead(decodeAhead);
    std::vector<uint32_t> last;
    {
        GameHarness game;
        engine::PixmanRenderer frame;
        auto run = [&](int n) {
            for (int i = 0; i < n; ++i) {
                game.frames(1);
                frame.renderFrame();
            }
        };
        run(5);
        game.tap(512, 240);  // the play button
        run(40);
        EXPECT_EQ(game.sceneClass(), "LevelScreen");
        game.director().replaceScene(CreateLevelScene(13), engine::TransitionKind::Fade, 0.3f);
        run(3);
        // Straight on to another activity while the first one's pictures may still decode.
        game.director().replaceScene(CreateLevelScene(15), engine::TransitionKind::Fade, 0.3f);
        run(40);
        EXPECT_EQ(game.sceneClass(), "Room_Decoration");
        last.assign(frame.pixels(), frame.pixels() + frame.width() * frame.height());
    }
    engine::TextureCache::instance().finishDecodes();
    engine::TextureCache::instance().setDecodeAhead(false);
    engine::TextureCache::instance().clear();
    return last;
}

TEST(PicturesDecodedAhead, DrawTheSameFramesAsDecodingOnFirstDraw) {
    std::vector<uint32_t> here = playAndDraw(false);
    std::vector<uint32_t> ahead = playAndDraw(true);
    ASSERT_EQ(here.size(), ahead.size());
    EXPECT_TRUE(here == ahead);
}

}  // namespace
