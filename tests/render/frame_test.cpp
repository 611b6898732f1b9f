// Frames of any pixel size: where the design area lies in frames of every shape, exact fit
// or kept at its shape, the way back from a frame pixel to a design point, the director's frame
// drawn at the view's size, and the bars beside a kept shape showing the scene's background.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/node.h"
#include "engine/render_pixman.h"
#include "engine/sprite.h"
#include "engine/texture.h"

using namespace engine;

namespace {

constexpr Size kDesign{1024, 768};

TEST(FrameLayout, LaysTheDesignAreaIntoFramesOfEveryShape) {
    struct Case {
        int w, h;
        FrameFit fit;
        int x0, y0, x1, y1;
    } cases[] = {
        {1024, 768, FrameFit::ExactFit, 0, 0, 1024, 768},
        {1024, 768, FrameFit::KeepAspect, 0, 0, 1024, 768},
        {2048, 1536, FrameFit::KeepAspect, 0, 0, 2048, 1536},
        {2400, 1080, FrameFit::ExactFit, 0, 0, 2400, 1080},
        {2400, 1080, FrameFit::KeepAspect, 480, 0, 1920, 1080},
        {1920, 1080, FrameFit::KeepAspect, 240, 0, 1680, 1080},
        {1280, 800, FrameFit::KeepAspect, 106, 0, 1173, 800},
        {768, 1024, FrameFit::KeepAspect, 0, 224, 768, 800},  // portrait: bars above and below
        {1, 1, FrameFit::KeepAspect, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) +
                     (c.fit == FrameFit::ExactFit ? " exact" : " keep"));
        FrameLayout l = FrameLayout::make(c.w, c.h, kDesign, c.fit);
        EXPECT_EQ(l.x0, c.x0);
        EXPECT_EQ(l.y0, c.y0);
        EXPECT_EQ(l.x1, c.x1);
        EXPECT_EQ(l.y1, c.y1);
        EXPECT_EQ(l.hasBars(), c.x0 > 0 || c.y0 > 0 || c.x1 < c.w || c.y1 < c.h);
        if (c.fit == FrameFit::KeepAspect && c.w > 1) {
            EXPECT_NEAR(l.sx / l.sy, 1.0, 0.002) << "a kept shape is not stretched";
        }
        // The design area's corners land on the game area's, and frame pixels map back onto
        // the design points they show.
        AffineTransform t = l.designToPixels();
        Vec2 lowerLeft = t.apply({0, 0}), upperRight = t.apply({1024, 768});
        EXPECT_FLOAT_EQ(lowerLeft.x, float(c.x0));
        EXPECT_FLOAT_EQ(lowerLeft.y, float(c.y1));
        EXPECT_FLOAT_EQ(upperRight.x, float(c.x1));
        EXPECT_FLOAT_EQ(upperRight.y, float(c.y0));
        for (Vec2 p : {Vec2{0, 0}, Vec2{512, 240}, Vec2{1023.5f, 767.25f}}) {
            Vec2 px = t.apply(p);
            Vec2 back = l.pixelsToDesign(px.x, px.y);
            EXPECT_NEAR(back.x, p.x, 1e-3);
            EXPECT_NEAR(back.y, p.y, 1e-3);
        }
    }
}

TEST(FrameLayout, TouchesInTheBarsAreNotTheGamesAndHeldOnesFollowItsEdge) {
    View view("test");
    view.setFrameSize({2400, 1080});
    view.setFrameFit(FrameFit::KeepAspect);
    struct Case {
        float px, py;
        bool inGame;
        Vec2 clamped;  // design point of the same pixel moved onto the game area
    } cases[] = {
        {480, 0, true, {0, 768}},  // the game area's top left pixel
        {1919.9f, 1079.9f, true, {1023.93f, 0.07f}},
        {479.9f, 540, false, {0, 384}},  // just left of it, in the bar
        {2399, 540, false, {1024, 384}},
        {100, -50, false, {0, 768}},  // a held mouse dragged past the window's corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        EXPECT_EQ(view.inGameArea(c.px, c.py), c.inGame);
        Vec2 d = view.pixelsToDesignClamped(c.px, c.py);
        EXPECT_NEAR(d.x, c.clamped.x, 0.01);
        EXPECT_NEAR(d.y, c.clamped.y, 0.01);
    }
    // Exact fit has no bars: every pixel of the frame is the game's.
    view.setFrameFit(FrameFit::ExactFit);
    EXPECT_TRUE(view.inGameArea(0, 0));
    EXPECT_TRUE(view.inGameArea(2399, 1079));
    Vec2 d = view.pixelsToDesign(1200, 540);
    EXPECT_NEAR(d.x, 512, 1e-3);
    EXPECT_NEAR(d.y, 384, 1e-3);
}

uint32_t argb(int r, int g, int b) {
    return 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

Sprite* sprite(std::shared_ptr<Texture> t, Vec2 at) {
    Sprite* s = makeRef<Sprite>();
    s->setTexture(std::move(t));
    s->setPosition(at.x, at.y);
    return s;
}

class Frames : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        root = makeRef<Node>();
        root->retain();
        // A 256 by 64 design area: a background whose left half is red and right half blue,
        // a white square in its middle and a green one parked outside the design area.
        std::vector<uint32_t> bg(256 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 256; ++x)
                bg[size_t(y * 256 + x)] = x < 128 ? argb(200, 40, 40) : argb(40, 40, 200);
        root->addChild(sprite(Texture::fromPixels("bg", 256, 64, bg), {128, 32}));
        root->addChild(sprite(
            Texture::fromPixels("white", 8, 8, std::vector<uint32_t>(64, 0xffffffff)), {128, 32}));
        root->addChild(sprite(
            Texture::fromPixels("green", 8, 8, std::vector<uint32_t>(64, 0xff00ff00)), {-40, 32}));
    }
    void TearDown() override {
        root->release();
        Director::instance().reset();
    }
    Node* root = nullptr;
};

TEST_F(Frames, ADenserFrameDrawsEveryPointOnMorePixels) {
    PixmanRenderer frame(FrameLayout::make(512, 128, {256, 64}, FrameFit::ExactFit), {256, 64});
    frame.renderScene(root);
    EXPECT_EQ(frame.pixel(10, 64), argb(200, 40, 40));
    EXPECT_EQ(frame.pixel(500, 64), argb(40, 40, 200));
    // The white square's 8 points are 16 pixels (248 to 263), centred; filtered, its edge
    // pixels blend with what is beside them.
    EXPECT_EQ(frame.pixel(250, 58), 0xffffffffu);
    EXPECT_EQ(frame.pixel(261, 69), 0xffffffffu);
    EXPECT_EQ(frame.pixel(246, 64), argb(200, 40, 40));
    EXPECT_EQ(frame.pixel(265, 64), argb(40, 40, 200));
}

TEST_F(Frames, BarsCarryTheBackgroundOutwardsAndShowNothingOffTheGameArea) {
    // 256 by 64 kept at its shape in a 640 by 64 frame: bars of 192 pixels each side.
    FrameLayout layout = FrameLayout::make(640, 64, {256, 64}, FrameFit::KeepAspect);
    ASSERT_EQ(layout.x0, 192);
    PixmanRenderer frame(layout, {256, 64});
    frame.renderScene(root);
    EXPECT_EQ(frame.pixel(192, 32), argb(200, 40, 40)) << "the game area as it is";
    for (int y : {0, 32, 63}) {
        for (int x : {150, 180, 460, 490}) {
            uint32_t p = frame.pixel(x, y);
            int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(p >> 24, 255u);
            EXPECT_GT(r + g + b, 120) << "no black band";
            // Near the game the left bar mirrors the red half, the right one the blue half,
            // dimmer than the stage; the green square parked left of the game never shows.
            if (x < 192) {
                EXPECT_GT(r, b + 40);
            }
            if (x >= 448) {
                EXPECT_GT(b, r + 40);
            }
            EXPECT_LT(std::max({r, g, b}), 200);
            EXPECT_LT(g, std::max(r, b));
        }
    }
    for (int x : {0, 639}) {
        uint32_t p = frame.pixel(x, 32);
        EXPECT_GT(int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255), 120) << "no black band";
    }
}

TEST_F(Frames, TheDirectorsFrameFollowsTheViewsSizeAndFit) {
    Scene* scene = makeRef<Scene>();
    scene->retain();
    scene->addChild(sprite(
        Texture::fromPixels("bg", 1024, 768, std::vector<uint32_t>(1024 * 768, argb(10, 200, 60))),
        {512, 384}));
    Director& director = Director::instance();
    director.setView(std::make_unique<View>("test"));
    director.runWithScene(scene);
    PixmanRenderer frame;
    struct Case {
        int w, h;
        FrameFit fit;
        int gameX;  // a pixel of the game area's left column
    } cases[] = {{2048, 1536, FrameFit::KeepAspect, 0},
                 {2400, 1080, FrameFit::KeepAspect, 480},
                 {2400, 1080, FrameFit::ExactFit, 0},
                 {1024, 768, FrameFit::ExactFit, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        director.getView()->setFrameSize({float(c.w), float(c.h)});
        director.getView()->setFrameFit(c.fit);
        frame.renderFrame();
        ASSERT_EQ(frame.width(), c.w);
        ASSERT_EQ(frame.height(), c.h);
        EXPECT_EQ(frame.pixel(c.gameX, 0), argb(10, 200, 60));
        EXPECT_EQ(frame.pixel(c.w - 1 - c.gameX, c.h - 1), argb(10, 200, 60));
        if (c.gameX > 0) {
            EXPECT_NE(frame.pixel(c.gameX - 1, 0), argb(10, 200, 60));
        }
    }
    director.reset();
    director.setView(nullptr);
    scene->release();
}

}  // namespace
