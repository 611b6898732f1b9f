// Pictures decoded ahead on worker threads while the game runs and draws frames on this one,
// through scene changes that release pictures still being decoded: the frames come out the
// same as when every picture is decoded here at its first draw.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/render_pixman.h"
#include "engine/sprite.h"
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

// A picture a loader makes on a worker (the album's photos) fills in: the frames drawn while
// the worker is busy neither wait for it nor show anything of it, and once it is ready the
// next frame shows it. Without decoding ahead it is made at its first draw, as any picture.
constexpr uint32_t kGreen = 0xff00c000u;

TEST(PicturesThatFillIn, NeverHoldAFrameAndShowOnceReady) {
    using namespace std::chrono_literals;
    for (bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "decoded ahead" : "decoded at the first draw");
        GameHarness game;
        engine::TextureCache::instance().setDecodeAhead(ahead);
        // The loader waits to be let go (for ten seconds at most, so a frame that wrongly
        // waits for it fails the time check below instead of hanging).
        auto go = std::make_shared<std::atomic<bool>>(!ahead);
        auto picture = engine::TextureCache::instance().fromLoader(
            "filling", 64, 48, [go](std::vector<uint32_t>& px, bool& opaque) {
                auto until = std::chrono::steady_clock::now() + 10s;
                while (!*go && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(1ms);
                px.assign(64 * 48, kGreen);
                opaque = true;
                return true;
            });
        EXPECT_EQ(picture->fillsIn(), ahead);
        auto* sprite = engine::Sprite::create("black_bg_Duskfell.png");
        sprite->setTexture(picture);
        sprite->setPosition(100, 100);
        game.scene()->addChild(sprite, 30000);
        engine::PixmanRenderer frame;
        auto pixel = [&] { return frame.pixels()[size_t(768 - 100) * 1024 + 100]; };
        if (ahead) {
            auto start = std::chrono::steady_clock::now();
            game.frames(1);
            frame.renderFrame();
            EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the frame waited";
            EXPECT_FALSE(picture->isReady());
            EXPECT_NE(pixel(), kGreen) << "drawn before it was ready";
            *go = true;
            auto until = std::chrono::steady_clock::now() + 10s;
            while (!picture->isReady() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
        }
        game.frames(1);
        frame.renderFrame();
        EXPECT_EQ(pixel(), kGreen);
        EXPECT_TRUE(picture->isDecoded());
        engine::TextureCache::instance().finishDecodes();
        engine::TextureCache::instance().setDecodeAhead(false);
    }
}

// Pictures that fill in are first drawn a few a frame, so a dozen ready at once (the album's
// thumbnails, each turned and filtered on its first draw) spread their cost over frames.
TEST(PicturesThatFillIn, AFewAreFirstDrawnEachFrame) {
    GameHarness game;
    engine::TextureCache::instance().setDecodeAhead(true);
    std::vector<std::shared_ptr<engine::Texture>> pictures;
    for (int i = 0; i < 5; ++i) {
        pictures.push_back(engine::TextureCache::instance().fromLoader(
            "filling", 32, 32, [](std::vector<uint32_t>& px, bool& opaque) {
                px.assign(32 * 32, kGreen);
                opaque = true;
                return true;
            }));
        auto* sprite = engine::Sprite::create("black_bg_Duskfell.png");
        sprite->setTexture(pictures.back());
        sprite->setPosition(100 + 40 * float(i), 100);
        game.scene()->addChild(sprite, 30000);
    }
    engine::TextureCache::instance().finishDecodes();
    engine::PixmanRenderer frame;
    std::vector<size_t> shown;
    for (int f = 0; f < 2; ++f) {
        game.frames(1);
        frame.renderFrame();
        size_t n = 0;
        for (const auto& p : pictures) n += p->isDecoded();
        shown.push_back(n);
    }
    EXPECT_EQ(shown, (std::vector<size_t>{3, 5}));
    engine::TextureCache::instance().setDecodeAhead(false);
}
