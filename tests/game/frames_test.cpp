// The game on screens of other sizes and shapes: a tablet's frame drawn from the denser
// pictures is sharper than the 1024 by 768 frame enlarged, a round button stays round on a
// 16:9 screen, and pictures switch density when the frame crosses 1.5 pixels a point.
#include <cmath>
#include <string>
#include <vector>

#include "engine/render_pixman.h"
#include "engine/sprite.h"
#include "game/harness.h"
#include "scenes/menus/Mainscreen.h"

namespace {

using engine::FrameFit;
using engine::PixmanRenderer;

void setFrame(GameHarness& g, int w, int h, FrameFit fit) {
    g.director().getView()->setFrameSize({float(w), float(h)});
    g.director().getView()->setFrameFit(fit);
}

double luma(uint32_t p) {
    return 0.30 * double(p >> 16 & 255) + 0.59 * double(p >> 8 & 255) + 0.11 * double(p & 255);
}

// Edge detail: the energy of the differences between neighbouring pixels. A soft edge spreads
// the same step over more pixels, each a smaller difference, and loses energy.
double edgeEnergy(const uint32_t* px, int w, int h) {
    double sum = 0;
    for (int y = 0; y + 1 < h; ++y) {
        for (int x = 0; x + 1 < w; ++x) {
            double c = luma(px[size_t(y) * size_t(w) + size_t(x)]);
            double dx = luma(px[size_t(y) * size_t(w) + size_t(x + 1)]) - c;
            double dy = luma(px[size_t(y + 1) * size_t(w) + size_t(x)]) - c;
            sum += dx * dx + dy * dy;
        }
    }
    return sum;
}

TEST(Frames, ATabletFrameIsSharperThanTheSmallFrameEnlarged) {
    GameHarness g;
    g.wait(1);
    PixmanRenderer frame;
    frame.renderFrame();
    ASSERT_EQ(frame.width(), 1024);
    // The 1024 by 768 frame enlarged twice with the renderer's own filter...
    auto small = engine::Texture::fromPixels(
        "small", 1024, 768, std::vector<uint32_t>(frame.pixels(), frame.pixels() + 1024 * 768));
    auto* enlarged = engine::makeRef<engine::Sprite>();
    enlarged->retain();
    enlarged->setTexture(small);
    enlarged->setAnchorPoint({0, 0});
    enlarged->setScale(2);
    PixmanRenderer big(2048, 1536, {2048, 1536});
    big.renderScene(enlarged);
    enlarged->release();
    // ...against the same moment drawn at 2048 by 1536 from the denser pictures.
    setFrame(g, 2048, 1536, FrameFit::KeepAspect);
    frame.renderFrame();
    ASSERT_EQ(frame.width(), 2048);
    double sharp = edgeEnergy(frame.pixels(), 2048, 1536);
    double soft = edgeEnergy(big.pixels(), 2048, 1536);
    EXPECT_GE(sharp, 1.5 * soft) << "edge detail " << sharp << " against " << soft;
}

// The box of the pixels that change when `node` is hidden. Each picture is drawn twice first,
// so both frames come from the renderer's kept filtered copies alike.
struct Drawn {
    int x0, y0, x1, y1;
};
Drawn drawnBox(PixmanRenderer& frame, engine::Node* node) {
    frame.renderFrame();
    frame.renderFrame();
    std::vector<uint32_t> with(frame.pixels(), frame.pixels() + frame.width() * frame.height());
    node->setVisible(false);
    frame.renderFrame();
    frame.renderFrame();
    node->setVisible(true);
    Drawn d{frame.width(), frame.height(), -1, -1};
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (with[size_t(y) * size_t(frame.width()) + size_t(x)] != frame.pixel(x, y))
                d = {std::min(d.x0, x), std::min(d.y0, y), std::max(d.x1, x + 1),
                     std::max(d.y1, y + 1)};
    return d;
}

TEST(Frames, ARoundButtonStaysRoundOnAWideScreen) {
    struct Case {
        int w, h;
        FrameFit fit;
        bool round;
    } cases[] = {
        {1920, 1080, FrameFit::KeepAspect, true},
        {2400, 1080, FrameFit::KeepAspect, true},
        {1280, 800, FrameFit::KeepAspect, true},
        // Stretched, as the phone's exact fit is: the same button an oval.
        {1920, 1080, FrameFit::ExactFit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        GameHarness g;
        setFrame(g, c.w, c.h, c.fit);
        g.wait(1);
        auto* main = g.layer<Mainscreen>();
        ASSERT_NE(main, nullptr);
        // Held still, so both pictures show the same moment of its bounce.
        main->playButton()->stopAllActions();
        PixmanRenderer frame;
        Drawn d = drawnBox(frame, main->playButton());
        ASSERT_GT(d.x1, d.x0);
        double ratio = double(d.x1 - d.x0) / double(d.y1 - d.y0);
        if (c.round) {
            EXPECT_NEAR(ratio, 1.0, 0.02) << "drawn " << d.x1 - d.x0 << " by " << d.y1 - d.y0;
        } else {
            EXPECT_GT(ratio, 1.2) << "drawn " << d.x1 - d.x0 << " by " << d.y1 - d.y0;
        }
    }
}

TEST(Frames, PicturesTakeTheDensityOfTheFrameAndKeepTheirSize) {
    GameHarness g;
    g.wait(1);
    auto* button = g.layer<Mainscreen>()->playButton();
    const engine::Texture& picture = *button->getTexture();
    engine::Rect box = button->getBoundingBox();
    struct Step {
        int w, h;
        int density;
    } steps[] = {{2048, 1536, 2}, {1400, 1050, 1}, {1536, 1152, 2}, {1024, 768, 1}};
    PixmanRenderer frame;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        setFrame(g, s.w, s.h, FrameFit::KeepAspect);
        frame.renderFrame();
        EXPECT_EQ(picture.pixelWidth(), picture.width() * s.density);
        EXPECT_EQ(picture.pixelHeight(), picture.height() * s.density);
        EXPECT_EQ(int(picture.pixels().size()), picture.pixelWidth() * picture.pixelHeight());
        engine::Rect now = button->getBoundingBox();
        EXPECT_EQ(now.origin.x, box.origin.x);
        EXPECT_EQ(now.size.width, box.size.width);
        EXPECT_EQ(now.size.height, box.size.height);
    }
}

}  // namespace
