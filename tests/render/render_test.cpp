// The pixel renderer checked pixel by pixel: copies, opacity, tint, rotation, flip, blend
// functions, drawing order, hidden subtrees, clipping, transitions, screenshots, and render
// textures captured and erased.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/list_view.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/render_pixman.h"
#include "engine/render_texture.h"
#include "engine/screenshot.h"
#include "engine/sprite.h"
#include "engine/texture.h"

using namespace engine;

namespace {

// Each test hangs sprites with flat or generated pixels under a root node, renders them into a 64
// by 64 frame and compares single pixels with values worked out by hand. The fixture owns the
// frame, the root and the captured log; the scene tests go through Director and a full-size
// renderer instead. The renderer remembers earlier frames: a turned or scaled picture that holds
// still gets a kept filtered copy, so how often and in what order a test renders is part of what
// it checks. The byte count of those copies is shared by all renderers, so tests compare it with a
// value taken beforehand.
constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff,
                   kBlack = 0xff000000;

// Channels are held as int so that subtracting two of them can go below zero without wrapping.
struct Rgba {
    int r, g, b, a;
};
// Unpacks 0xAARRGGBB, with alpha last in the result: 0xff336699 becomes {51, 102, 153, 255}.
Rgba split(uint32_t p) {
    return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255), int(p >> 24)};
}
::testing::AssertionResult near(uint32_t got, Rgba want, int tol = 2) {
    // The tolerance holds for each channel by itself and includes its limit; 0 asks for an exact
    // match. Returning an AssertionResult lets a failed EXPECT_TRUE print both colours.
    Rgba g = split(got);
    if (std::abs(g.r - want.r) <= tol && std::abs(g.g - want.g) <= tol &&
        std::abs(g.b - want.b) <= tol && std::abs(g.a - want.a) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << g.r << "," << g.g << "," << g.b << "," << g.a << ") wanted (" << want.r
           << "," << want.g << "," << want.b << "," << want.a << ")";
}

// The colour is premultiplied, so half-transparent red is 0x80800000, not 0x80ff0000.
std::shared_ptr<Texture> solid(int w, int h, uint32_t argb) {
    return Texture::fromPixels("solid", w, h, std::vector<uint32_t>(size_t(w * h), argb));
}
// Left half one colour, right half another.
std::shared_ptr<Texture> halves(int w, int h, uint32_t left, uint32_t right) {
    // Rows are filled one after another. The split is at w / 2 in whole numbers: a width of 8
    // gives columns 0 to 3 the left colour and 4 to 7 the right.
    std::vector<uint32_t> px(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = x < w / 2 ? left : right;
    return Texture::fromPixels("halves", w, h, px);
}

// The position is the picture's centre: a 64 by 64 picture at (32, 32) fills the test frame. The
// sprite comes back without a retain, so the caller passes it to a parent or uses it at once.
Sprite* sprite(std::shared_ptr<Texture> t, float x, float y) {
    Sprite* s = makeRef<Sprite>();
    s->setTexture(std::move(t));
    s->setPosition(x, y);
    return s;
}

// Where a test draws nothing, the frame is opaque black, which is why so many checks expect {0, 0,
// 0, 255}.
class Render : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        EventLog::setSink([this](const std::string& l) { log.push_back(l); });
        root = makeRef<Node>();
        // No parent or scene holds the root, so the fixture keeps its own reference and gives it
        // back in TearDown.
        root->retain();
    }
    void TearDown() override {
        root->release();
        Director::instance().reset();
        // The sink captured this fixture; left in place, the next logged line would be written
        // into a destroyed object.
        EventLog::setSink(nullptr);
    }
    // A small frame, one point a pixel; (x, y) in design points, y up.
    uint32_t at(int x, int y) const { return frame.pixel(x, frame.height() - 1 - y); }
    // Draws the root directly, without Director. A second call with nothing changed is not a mere
    // repeat: it may draw from a kept copy.
    void render() { frame.renderScene(root); }

    PixmanRenderer frame{64, 64, {64, 64}};
    Node* root = nullptr;
    std::vector<std::string> log;
};

TEST_F(Render, CopyOpacityAndTintOverWhatLiesBeneath) {
    struct Case {
        const char* what;
        uint32_t under, picture;
        int opacity;
        Color3B tint;
        // Worked out as source plus what lies beneath times (1 - source alpha). Red at opacity 128
        // over white keeps red at 128 + 127 = 255 and leaves green and blue at 127. White tinted
        // red at opacity 102 over black gives 102.
        Rgba want;
    } cases[] = {
        {"plain copy", kBlack, kRed, 255, Color3B::white(), {255, 0, 0, 255}},
        {"half opacity", kBlack, kRed, 128, Color3B::white(), {128, 0, 0, 255}},
        {"half opacity over white", kWhite, kRed, 128, Color3B::white(), {255, 127, 127, 255}},
        {"tint multiplies", kBlack, kWhite, 255, {0, 255, 0}, {0, 255, 0, 255}},
        // An opaque picture hides what is under it in every channel, whatever its tint.
        {"tint over white", kWhite, kRed, 255, {0, 0, 255}, {0, 0, 0, 255}},
        {"tint and opacity", kBlack, kWhite, 102, {255, 0, 0}, {102, 0, 0, 255}},
        {"half-transparent picture", kBlue, 0x80800000, 255, Color3B::white(), {128, 0, 127, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the root, so a case never blends with the pictures of the one before.
        root->removeAllChildren();
        root->addChild(sprite(solid(64, 64, c.under), 32, 32));
        // Covers 16 to 24 both ways, so (20, 20) is well inside and (5, 5) shows the background
        // untouched.
        Sprite* s = sprite(solid(8, 8, c.picture), 20, 20);
        s->setOpacity(c.opacity);
        s->setColor(c.tint);
        root->addChild(s);
        render();
        EXPECT_TRUE(near(at(20, 20), c.want));
        EXPECT_TRUE(near(at(5, 5), split(c.under), 0)) << "outside the picture";
    }
}

TEST_F(Render, RotationFlipAndScalePlaceThePixels) {
    // 8 by 4: red on the left, green on the right.
    auto pic = halves(8, 4, kRed, kGreen);
    // Centred on (32, 32), the picture covers x 28 to 36 and y 30 to 34, with the colours meeting
    // at x 32.
    Sprite* s = sprite(pic, 32, 32);
    root->addChild(s);

    render();
    EXPECT_TRUE(near(at(29, 32), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(near(at(34, 32), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(near(at(32, 36), {0, 0, 0, 255}, 0)) << "above the picture";

    s->setFlippedX(true);
    render();
    EXPECT_TRUE(near(at(29, 32), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(near(at(34, 32), {255, 0, 0, 255}, 0));

    // A quarter turn clockwise: the left end points up, the right end down.
    s->setFlippedX(false);
    // Turned, it covers x 30 to 34 and y 28 to 36, red above y 32. The colour checks allow 8
    // levels because filtering may mix neighbouring pixels; the checks outside stay exact.
    s->setRotation(90);
    for (int pass = 0; pass < 3; ++pass) {  // first drawn directly, then from the kept copy
        SCOPED_TRACE(pass);
        render();
        EXPECT_TRUE(near(at(32, 34), {255, 0, 0, 255}, 8));
        EXPECT_TRUE(near(at(32, 29), {0, 255, 0, 255}, 8));
        EXPECT_TRUE(near(at(36, 32), {0, 0, 0, 255}, 0)) << "right of the turned picture";
        EXPECT_TRUE(near(at(32, 37), {0, 0, 0, 255}, 0)) << "above the turned picture";
    }

    s->setRotation(0);
    // Twice the size is 16 by 8: x 24 to 40 and y 28 to 36, so y 38 lies just above it.
    s->setScale(2);
    render();
    EXPECT_TRUE(near(at(25, 33), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(near(at(38, 30), {0, 255, 0, 255}, 8));
    EXPECT_TRUE(near(at(32, 38), {0, 0, 0, 255}, 0));
}

TEST_F(Render, KeptCopyOfATurnedPictureMatchesTheDirectDraw) {
    std::vector<uint32_t> px(32 * 24);
    // Neighbouring pixels differ strongly, so a copy shifted by part of a pixel would show; a flat
    // colour would hide it. Alpha is forced to 255 and the values are the same on every run.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xff000000u | uint32_t(i * 2654435761u >> 8);
    Sprite* s = sprite(Texture::fromPixels("noise", 32, 24, px), 30.5f, 31.25f);
    s->setRotation(33);
    s->setScale(1.3f);
    root->addChild(s);
    render();
    // The first render has no kept copy to use, the second does. The pixels are copied out because
    // the next render overwrites the frame.
    std::vector<uint32_t> direct(frame.pixels(), frame.pixels() + 64 * 64);
    render();
    std::vector<uint32_t> cached(frame.pixels(), frame.pixels() + 64 * 64);
    int worst = 0;
    for (size_t i = 0; i < direct.size(); ++i) {
        Rgba a = split(direct[i]), b = split(cached[i]);
        // Keeps the largest difference in any colour channel over the whole frame, so one bad
        // pixel is enough to fail; an average would hide it.
        worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
    EXPECT_LE(worst, 2);
}

TEST_F(Render, CopiesPreparedAheadAreTheOnesTheSceneFirstDrawsWith) {
    std::vector<uint32_t> px(32 * 24);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xff000000u | uint32_t(i * 2654435761u >> 8);
    Node* coming = makeRef<Node>();
    // This scene is not under the root while it is being prepared, so the test holds it itself
    // until the last line.
    coming->retain();
    Sprite* turned = sprite(Texture::fromPixels("noise", 32, 24, px), 30.5f, 31.25f);
    turned->setRotation(33);
    turned->setScale(1.3f);
    coming->addChild(turned);
    Sprite* plain = sprite(solid(8, 8, kBlue), 8, 8);  // a plain copy keeps nothing
    coming->addChild(plain);
    root->addChild(sprite(solid(64, 64, kGreen), 32, 32));

    std::vector<DrawRecord> drawn;
    frame.setDrawLog(&drawn);
    // Two frames of another scene, each with time to spare: the first looks, the second
    // makes the copy of what held still.
    size_t before = PixmanRenderer::filteredCopyBytes();
    render();
    frame.prepareCopies(coming, 0);
    EXPECT_EQ(PixmanRenderer::filteredCopyBytes(), before) << "no time, no copy";
    frame.prepareCopies(coming, 1);
    render();
    frame.prepareCopies(coming, 1);
    size_t prepared = PixmanRenderer::filteredCopyBytes();
    EXPECT_GT(prepared, before);
    // One record for the green sprite in each of the two render() calls.
    EXPECT_EQ(drawn.size(), 2u) << "preparing draws nothing into the frame's log";
    EXPECT_TRUE(near(at(40, 40), {0, 255, 0, 255}, 0)) << "nor into the frame";
    // The log is a local vector and the frame outlives it, so the pointer is taken back; it also
    // keeps the draws below out of the record.
    frame.setDrawLog(nullptr);

    // The scene's first frame draws from the prepared copy, as its second frame would.
    frame.renderScene(coming);
    EXPECT_EQ(PixmanRenderer::filteredCopyBytes(), prepared) << "no copy made again";
    std::vector<uint32_t> first(frame.pixels(), frame.pixels() + 64 * 64);
    frame.renderScene(coming);
    // Exact equality is fair here because both frames draw from the same copy. A direct draw
    // followed by a copy could differ by a level or two.
    EXPECT_EQ(std::vector<uint32_t>(frame.pixels(), frame.pixels() + 64 * 64), first);
    coming->release();
}

TEST_F(Render, DrawingOrderFollowsZThenArrival) {
    Sprite* parent = sprite(solid(10, 10, kRed), 32, 32);
    // A child's position counts from its parent's lower-left corner. The parent covers 27 to 37,
    // so (5, 5) is (32, 32) in the frame and the child covers 22 to 42, showing as a border at
    // (24, 24).
    Sprite* below = sprite(solid(20, 20, kGreen), 5, 5);  // z < 0: under its parent
    parent->addChild(below, -1);
    root->addChild(parent);
    render();
    EXPECT_TRUE(near(at(32, 32), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(near(at(24, 24), {0, 255, 0, 255}, 0)) << "the child shows around its parent";

    Sprite* first = sprite(solid(6, 6, kBlue), 10, 10);
    Sprite* second = sprite(solid(6, 6, kWhite), 10, 10);
    // Both squares lie on exactly the same spot, so the colour at (10, 10) tells which was drawn
    // last.
    root->addChild(first, 1);
    root->addChild(second, 1);
    render();
    EXPECT_TRUE(near(at(10, 10), {255, 255, 255, 255}, 0)) << "equal z: the later one on top";
    first->setLocalZOrder(2);
    render();
    EXPECT_TRUE(near(at(10, 10), {0, 0, 255, 255}, 0));
    first->setLocalZOrder(1);  // a new arrival at z 1: above the one already there
    render();
    EXPECT_TRUE(near(at(10, 10), {0, 0, 255, 255}, 0));
}

TEST_F(Render, APoseMovesThePixelsOfASubtreeButNoBox) {
    // A 10 by 10 red square with a 4 by 4 green child at its lower-left corner.
    Sprite* body = sprite(solid(10, 10, kRed), 32, 20);
    Sprite* child = sprite(solid(4, 4, kGreen), 2, 2);
    body->addChild(child);
    root->addChild(body);
    // Measured before the pose is set, to be compared with the boxes once it is in force.
    const Rect bodyBox = body->worldBoundingBox(), childBox = child->worldBoundingBox();

    // Twice as tall about its bottom edge's middle, and 10 points up.
    body->setPose({{5, 0}, {1, 2}, {0, 10}});
    render();
    EXPECT_TRUE(near(at(32, 18), {0, 0, 0, 255}, 0)) << "its old place is empty";
    EXPECT_TRUE(near(at(32, 38), {255, 0, 0, 255}, 0)) << "posed: from y 25 up to 45";
    EXPECT_TRUE(near(at(28, 42), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(near(at(28, 28), {0, 255, 0, 255}, 0)) << "the child is drawn posed too";
    EXPECT_TRUE(near(at(32, 47), {0, 0, 0, 255}, 0));
    EXPECT_EQ(body->worldBoundingBox(), bodyBox);
    EXPECT_EQ(child->worldBoundingBox(), childBox);

    // An empty pose is the resting one, so the body goes back to y 15 to 25.
    body->setPose({});
    render();
    EXPECT_TRUE(near(at(32, 20), {255, 0, 0, 255}, 0)) << "at rest again";
    EXPECT_TRUE(near(at(32, 38), {0, 0, 0, 255}, 0));
}

TEST_F(Render, APosedPictureIsDrawnFromItselfWithoutKeptCopies) {
    // A breath creeps from frame to frame, now and then by less than a kept copy tells apart:
    // copies made for it would be stale or thrown away at once, and would push the copies of
    // the pictures that do hold still out of their budget. A posed body is drawn from its
    // picture every frame, exactly as a fresh frame draws it.
    std::vector<uint32_t> px(100 * 100);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xff000000u | uint32_t(i * 2654435761u >> 8);
    Sprite* body = sprite(Texture::fromPixels("noise", 100, 100, px), 160.3f, 160.6f);
    body->setScale(2.5f);
    root->addChild(body);
    const size_t before = PixmanRenderer::filteredCopyBytes();
    PixmanRenderer posed{320, 320, {320, 320}};
    for (int frameNo = 0; frameNo < 8; ++frameNo) {
        // The last step scales by 1.000007, which moves the top edge of the 250-pixel picture by
        // under 0.002 of a pixel.
        body->setPose({{50, 0}, {1, 1 + 1e-6f * float(frameNo)}, {}});
        posed.renderScene(root);
    }
    EXPECT_EQ(PixmanRenderer::filteredCopyBytes(), before);
    // A renderer with no earlier frames has nothing stale to draw from. The body still has the
    // last pose of the loop, so both frames show the same state.
    PixmanRenderer fresh{320, 320, {320, 320}};
    fresh.renderScene(root);
    int differ = 0;
    // Each unequal pixel adds 1; no tolerance is given.
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) differ += posed.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(differ, 0);
}

TEST_F(Render, HiddenSubtreeDrawsNothing) {
    Sprite* parent = sprite(solid(10, 10, kRed), 32, 32);
    // Placed at (47, 47) in the frame, wholly outside its parent, so the test fails if hiding
    // stops at the parent's own picture.
    parent->addChild(sprite(solid(4, 4, kGreen), 20, 20));
    root->addChild(parent);
    parent->setVisible(false);
    render();
    for (auto [x, y] : {std::pair{32, 32}, {47, 47}, {0, 0}})
        EXPECT_TRUE(near(at(x, y), {0, 0, 0, 255}, 0));
    parent->setVisible(true);
    render();
    EXPECT_TRUE(near(at(47, 47), {0, 255, 0, 255}, 0));
}

TEST_F(Render, BlendFunctionsAddAndErase) {
    root->addChild(sprite(solid(64, 64, kGreen), 32, 32));
    Sprite* add = sprite(solid(8, 8, kRed), 16, 16);
    // Red added to green gives yellow, and alpha stays capped at 255.
    add->setBlendFunc(BlendFunc::additive());
    root->addChild(add);
    Sprite* erase = sprite(solid(8, 8, kWhite), 48, 48);
    // An opaque source takes everything away, alpha included, leaving a hole in the frame and not
    // black.
    erase->setBlendFunc(BlendFunc::eraser());
    root->addChild(erase);
    Sprite* none = sprite(solid(8, 8, kWhite), 48, 16);
    // Source times zero plus destination times one: the white square is drawn but changes nothing.
    none->setBlendFunc({BlendFactor::Zero, BlendFactor::One});
    root->addChild(none);
    render();
    EXPECT_TRUE(near(at(16, 16), {255, 255, 0, 255}, 0)) << "additive";
    EXPECT_TRUE(near(at(48, 48), {0, 0, 0, 0}, 0)) << "eraser";
    EXPECT_TRUE(near(at(48, 16), {0, 255, 0, 255}, 0)) << "zero, one leaves it";
}

TEST_F(Render, ColourLayerFillsWithItsOpacity) {
    auto* layer = makeRef<LayerColor>(Color4B{0, 0, 255, 255});
    // Unlike the sprites, the layer starts with its lower-left corner at the origin, so it covers
    // x 0 to 20 and y 0 to 10. Opacity 128 over black gives blue 128.
    layer->setContentSize({20, 10});
    layer->setOpacity(128);
    root->addChild(layer);
    render();
    EXPECT_TRUE(near(at(5, 5), {0, 0, 128, 255}, 1));
    EXPECT_TRUE(near(at(25, 5), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(near(at(5, 12), {0, 0, 0, 255}, 0));
}

TEST_F(Render, ListViewShowsItsChildrenOnlyInsideItself) {
    auto* list = ui::ListView::create();
    list->setContentSize({20, 20});
    list->setScrollBarEnabled(false);
    list->setPosition(10, 10);
    // The list covers 10 to 30 both ways, while this child reaches from -10 to 50. (35, 15) and
    // (5, 5) are therefore inside the child and black only because the list clips it.
    list->addChild(sprite(solid(60, 60, kRed), 10, 10));
    root->addChild(list);
    render();
    EXPECT_TRUE(near(at(15, 15), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(near(at(35, 15), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(near(at(5, 5), {0, 0, 0, 255}, 0));
}

TEST_F(Render, TransitionsShowBothScenes) {
    auto makeScene = [](uint32_t colour) {
        Scene* s = makeRef<Scene>();
        s->addChild(sprite(solid(1024, 768, colour), 512, 384));
        return s;
    };
    Director& d = Director::instance();
    d.runWithScene(makeScene(kRed));
    d.mainLoop(1.0 / 60);
    d.replaceScene(makeScene(kGreen), TransitionKind::Fade, 1.0f);
    d.mainLoop(1.0 / 60);  // the replacement starts at the end of a frame
    ASSERT_TRUE(d.isTransitioning());
    PixmanRenderer big;
    while (d.transitionProgress() < 0.25f) d.mainLoop(1.0 / 60);
    // The loop stops at the first frame past 0.25, not exactly on it, so the expected colour is
    // computed from the progress really reached.
    float p = d.transitionProgress();
    big.renderFrame();
    // The old scene fades to black over the first half: at 0.25 red is 255 * 0.5, about 127. The
    // new one rises from black over the second half by the mirrored formula. pixel() counts rows
    // from the top, unlike at().
    EXPECT_TRUE(near(big.pixel(100, 100), {int(255 * (1 - 2 * p)), 0, 0, 255}, 3));
    while (d.transitionProgress() < 0.75f) d.mainLoop(1.0 / 60);
    p = d.transitionProgress();
    big.renderFrame();
    EXPECT_TRUE(near(big.pixel(100, 100), {0, int(255 * (2 - 2 * p)), 0, 255}, 3));
    while (d.isTransitioning()) d.mainLoop(1.0 / 60);

    // Clockwise from 12 o'clock: at a little over a quarter the upper right quadrant is new.
    d.replaceScene(makeScene(kBlue), TransitionKind::RadialClockwise, 1.0f);
    d.mainLoop(1.0 / 60);
    ASSERT_TRUE(d.isTransitioning());
    while (d.transitionProgress() < 0.3f) d.mainLoop(1.0 / 60);
    // At 0.3 the hand has swept 108 degrees. (900, 400) lies at about 92 degrees from the centre
    // and is new; (500, 700), at about 182, is still old.
    big.renderFrame();
    EXPECT_TRUE(near(big.pixel(900, 100), {0, 0, 255, 255}, 0)) << "upper right";
    EXPECT_TRUE(near(big.pixel(900, 400), {0, 0, 255, 255}, 0)) << "just past 3 o'clock";
    EXPECT_TRUE(near(big.pixel(100, 100), {0, 255, 0, 255}, 0)) << "upper left";
    EXPECT_TRUE(near(big.pixel(500, 700), {0, 255, 0, 255}, 0)) << "bottom";
    while (d.isTransitioning()) d.mainLoop(1.0 / 60);
    big.renderFrame();
    EXPECT_TRUE(near(big.pixel(100, 100), {0, 0, 255, 255}, 0));
}

TEST_F(Render, ScreenshotWritesTheFrameAsAPng) {
    Scene* s = makeRef<Scene>();
    s->addChild(sprite(solid(100, 50, 0xff336699), 50, 25));
    Director::instance().runWithScene(s);
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(writeScreenshot(path));
    std::string bytes;
    // readAll looks a name up in the search paths, so the folder has to be set before the file can
    // be read back.
    Files::setSearchPaths({dir.string()});
    ASSERT_TRUE(Files::readAll("shot.png", bytes));
    auto pic = TextureCache::decode("shot", bytes);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width(), 1024);
    EXPECT_EQ(pic->height(), 768);
    // Rows in the file run from the top, so row 767 is the bottom one, where the 100 by 50 sprite
    // lies.
    EXPECT_EQ(pic->pixels()[size_t(767 * 1024 + 10)], 0xff336699u) << "lower left";
    EXPECT_EQ(pic->pixels()[10], 0xff000000u) << "upper left is empty";
    EXPECT_FALSE(writeScreenshot((dir / "no_such_dir" / "x.png").string()));
    EXPECT_NE(log.back().find("warn"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_F(Render, RenderTextureCapturesThenErases) {
    RenderTexture* rt = RenderTexture::create(40, 30);
    ASSERT_TRUE(rt);
    // Made blank: nothing of its memory taken, nothing drawn, until it is used.
    EXPECT_TRUE(rt->getTexture()->isBlank());
    // At this position the texture covers x 0 to 40 and y 0 to 30 of the frame, so its own points
    // and the frame's agree.
    rt->setPosition(20, 15);
    root->addChild(rt);
    render();
    EXPECT_TRUE(rt->getTexture()->isBlank()) << "drawing a blank one does not make its pixels";
    EXPECT_EQ(rt->alphaAt(10, 10), 0);
    // Asking for the pixels is what creates them, so the blank checks have to come before this.
    EXPECT_EQ(rt->pixels().size(), 40u * 30u) << "looked at, it is there, all transparent";
    rt->removeFromParent();
    Sprite* face = sprite(solid(10, 10, kRed), 10, 10);
    Sprite* hidden = sprite(solid(10, 10, kGreen), 30, 10);
    hidden->setVisible(false);
    // Drawing into the texture goes between a begin and an end. The visited sprites need no
    // parent; their positions are points of the texture.
    rt->beginWithClear({0, 0, 0, 0});
    rt->visit(face);
    rt->visit(hidden);
    rt->end();
    EXPECT_EQ(rt->pixelAt(10, 10), kRed);
    EXPECT_EQ(rt->alphaAt(30, 10), 0) << "hidden nodes draw nothing";
    EXPECT_EQ(rt->countOpaquePixels(), 100u);

    // Shown as a sprite of its own, centred on its position.
    rt->setPosition(20, 15);
    root->addChild(rt);
    render();
    EXPECT_TRUE(near(at(10, 10), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(near(at(30, 10), {0, 0, 0, 255}, 0));

    // A brush with the eraser's blend, stamped along a stroke, without clearing.
    Sprite* brush = sprite(solid(2, 2, kWhite), 12000, 12000);
    brush->setBlendFunc(BlendFunc::eraser());
    brush->setScale(2);
    // begin() without a clear keeps the red square for the brush to cut into.
    rt->begin();
    // The scaled brush is 4 by 4, so the stroke covers x 4 to 16 and y 8.5 to 12.5. The square
    // spans 5 to 15: rows 9 to 11 go entirely, rows 8 and 12 in part, and the 50 pixels of the
    // other rows stay, hence the loose bounds of 40 and 100.
    for (int x = 6; x <= 14; x += 2) {
        brush->setPosition(float(x), 10.5f);
        rt->visit(brush);
    }
    rt->end();
    EXPECT_EQ(rt->alphaAt(10, 10), 0);
    EXPECT_EQ(rt->alphaAt(6, 13), 255) << "beside the stroke";
    EXPECT_LT(rt->countOpaquePixels(), 100u);
    EXPECT_GT(rt->countOpaquePixels(), 40u);
    // The texture was already shown once with the full square, so this fails if the renderer keeps
    // drawing its earlier pixels.
    render();
    EXPECT_TRUE(near(at(10, 10), {0, 0, 0, 255}, 0)) << "the frame shows the erased pixels";

    rt->clear({0, 0, 0, 0});
    EXPECT_EQ(rt->countOpaquePixels(), 0u);
}

TEST_F(Render, OnlyWhatIsNotTransparentIsDrawnAndAnEmptyRenderTextureHoldsNothing) {
    // A picture with transparent margins: the box of its ink, and the same pixels drawn.
    std::vector<uint32_t> px(20 * 10, 0);
    for (int y = 2; y < 7; ++y)
        for (int x = 5; x < 15; ++x) px[size_t(y * 20 + x)] = 0x80400000u;  // half red
    auto margins = Texture::fromPixels("margins", 20, 10, px);
    // Left, top, right and bottom in pixels from the top left, the last two exclusive: columns 5
    // to 14 and rows 2 to 6 hold ink.
    EXPECT_EQ(margins->inkBox(), (PixelBox{5, 2, 15, 7}));
    EXPECT_TRUE(Texture::fromPixels("none", 4, 4, std::vector<uint32_t>(16, 0))->inkBox().empty());
    root->addChild(sprite(solid(64, 64, kBlue), 32, 32));
    // The picture covers x 10 to 30 and y 15 to 25, its ink x 15 to 25 and y 18 to 23, so (18, 20)
    // hits ink and (11, 21) the margin.
    root->addChild(sprite(margins, 20, 20));
    render();
    EXPECT_TRUE(near(at(18, 20), {64, 0, 127, 255}, 1)) << "a quarter red at half alpha over blue";
    EXPECT_TRUE(near(at(11, 21), {0, 0, 255, 255}, 0)) << "the margin leaves the blue";

    // A render texture nothing was drawn into is not drawn (its pixels are not even made);
    // once drawn into, its content's box goes with it, and a clear to transparent empties it.
    RenderTexture* rt = RenderTexture::create(40, 30, 2);
    ASSERT_TRUE(rt);
    root->addChild(rt);
    rt->setPosition(20, 15);
    render();
    EXPECT_TRUE(rt->getTexture()->isBlank());
    EXPECT_TRUE(near(at(20, 15), {0, 0, 255, 255}, 0));
    rt->visit(sprite(solid(4, 4, kRed), 10, 10));
    ASSERT_EQ(rt->pixels().size(), size_t(80 * 60));
    // The square covers 8 to 12 points both ways, which is 16 to 24 across. Rows count from the
    // top: 30 - 12 = 18 to 30 - 8 = 22 points, or 36 to 44 pixels.
    EXPECT_EQ(rt->getTexture()->inkBox(), (PixelBox{16, 36, 24, 44})) << "4 points at 2 a point";
    EXPECT_EQ(rt->pixelAt(10, 10), kRed);
    render();
    EXPECT_TRUE(near(at(10, 10), {255, 0, 0, 255}, 0));
    rt->clear({0, 0, 0, 0});
    // The box has to shrink along with the pixels; a stale one would have the renderer draw an
    // empty area.
    EXPECT_TRUE(rt->getTexture()->inkBox().empty());
}

}  // namespace
