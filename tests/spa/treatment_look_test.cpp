// What a treatment shows as it is played, read from the drawn frame: treated pimples leave no
// dot on the clean skin; a fill, fade or transfer stroke changes the picture only along the
// tool's path, while the overlay's opacity counts its moves, and at the step's end the final
// value holds for the whole overlay; the brush's edge stays soft however often it passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render_pixman.h"
#include "engine/render_texture.h"
#include "engine/texture.h"
#include "game/harness.h"
#include "scenes/spa/Girl_BackSpa.h"
#include "scenes/spa/Girl_HandSpa.h"
#include "scenes/spa/HealingMark.h"
#include "scenes/spa/StrokeOverlay.h"
#include "spa/spa_play.h"

namespace {

using engine::Vec2;
using namespace spaplay;
constexpr int kW = engine::PixmanRenderer::kFrameWidth, kH = engine::PixmanRenderer::kFrameHeight;

// The running scene as drawn, premultiplied pixels, rows top first.
std::vector<uint32_t> Frame(GameHarness& g) {
    engine::PixmanRenderer r;
    r.renderScene(g.scene());
    return {r.pixels(), r.pixels() + size_t(kW) * kH};
}

uint32_t At(const std::vector<uint32_t>& f, Vec2 p) {
    int x = int(p.x), y = kH - 1 - int(p.y);
    return f[size_t(y) * kW + size_t(x)];
}

// Picks tool 1 and touches each pimple with the hit marker at `markerOffset` from the finger.
template <class T>
void PopPimples(GameHarness& g, T* s, Vec2 markerOffset) {
    g.tap(s->tool(1)->getPosition());
    ASSERT_EQ(s->activeTool(), 1);
    g.down(0, 0);
    for (int i = 1; i <= 5; ++i) {
        Vec2 f = s->pimple(i)->getPosition() - markerOffset;
        g.move(f.x, f.y);
    }
    g.up(0, 0);
    g.wait(1.2);
}

// Every pimple keeps its treated scale and opacity, and the skin under it shows as if it
// were not there.
template <class T>
void ExpectHealed(GameHarness& g, T* s) {
    std::vector<uint32_t> drawn = Frame(g);
    for (int i = 1; i <= 5; ++i) {
        engine::Sprite* p = s->pimple(i);
        EXPECT_EQ(p->getTag(), SpaScene::kTreated);
        EXPECT_FLOAT_EQ(p->getScaleX(), 0.2f);
        EXPECT_EQ(p->getOpacity(), 255);
        EXPECT_TRUE(p->isVisible());
    }
    for (int i = 1; i <= 5; ++i) s->pimple(i)->setVisible(false);
    std::vector<uint32_t> bare = Frame(g);
    for (int i = 1; i <= 5; ++i) {
        Vec2 c = s->pimple(i)->getPosition();
        for (Vec2 d : {Vec2{0, 0}, Vec2{2, 0}, Vec2{-2, 1}, Vec2{1, -2}})
            EXPECT_EQ(At(drawn, c + d), At(bare, c + d)) << "pimple " << i << " still shows";
    }
}

TEST(TreatmentLook, TreatedPimplesHealOutOfSight) {
    {
        GameHarness g;
        auto* s = Enter<Girl_HandSpa>(g);
        // Half-way through its shrink a pimple is still seen, fainter.
        g.tap(s->tool(1)->getPosition());
        Vec2 f = s->pimple(1)->getPosition() - Vec2{-50, 35};
        g.down(f.x, f.y);
        g.move(f.x, f.y);
        g.wait(0.15);
        auto* mark = dynamic_cast<HealingMark*>(s->pimple(1));
        ASSERT_NE(mark, nullptr);
        EXPECT_GT(mark->visibleShare(), 0.f);
        EXPECT_LT(mark->visibleShare(), 1.f);
        g.up(f.x, f.y);
        PopPimples(g, s, {-50, 35});
        ExpectHealed(g, s);
    }
    {
        GameHarness g;
        auto* s = Enter<Girl_BackSpa>(g);
        PopPimples(g, s, {-50, 45});
        ExpectHealed(g, s);
    }
}

// The frame with what moves by itself or with the finger (particles, tools, the hands of
// the hint and the hit marker) left out, so two frames differ by the overlays alone.
std::vector<uint32_t> StillFrame(GameHarness& g, SpaScene* s) {
    std::vector<engine::Node*> moving = {s->hintHand(), s->hitMarker()};
    for (int k = 1; s->tool(k); ++k) moving.push_back(s->tool(k));
    for (engine::Node* n : s->getChildren())
        if (std::string(n->kind()) == "ParticleSystem") moving.push_back(n);
    std::vector<bool> shown;
    for (engine::Node* n : moving) shown.push_back(n->isVisible()), n->setVisible(false);
    // Drawn twice: a turned picture (the tool panel) is drawn from a kept copy from its second
    // frame on, a fraction of a pixel from where the first frame put it.
    Frame(g);
    std::vector<uint32_t> f = Frame(g);
    for (size_t i = 0; i < moving.size(); ++i) moving[i]->setVisible(shown[i]);
    return f;
}

struct StrokeCase {
    const char* what;
    int step;
    LimbWork overlay;  // the overlay the stroke works on
    bool on;           // the stroke brings it in (else takes it away)
    LimbWork partner;  // a transfer's water, brought in as the source goes
    Vec2 from, to;     // the finger's stroke, 12 moves, over the lower palm
    OverlayBrush brush;
    int finalOpacity;
};
void PrintTo(const StrokeCase& c, std::ostream* os) {
    *os << c.what;
}

class StrokeLook : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(StrokeLook, AShortStrokeChangesOnlyWhatTheToolPassesAndTheCountHolds) {
    const StrokeCase& c = GetParam();
    GameHarness g;
    auto* s = Enter<Girl_HandSpa>(g);
    PlayLimbSpa(g, s, c.step);
    Pick(g, s, c.step);
    auto* overlay = dynamic_cast<StrokeOverlay*>(s->overlay(c.overlay));
    auto* partner = dynamic_cast<StrokeOverlay*>(s->overlay(c.partner));
    ASSERT_NE(overlay, nullptr);
    int opacity = overlay->getOpacity();
    std::vector<uint32_t> before = StillFrame(g, s);

    constexpr int kMoves = 12;
    g.down(c.from.x, c.from.y);
    for (int i = 1; i <= kMoves; ++i) {
        Vec2 p = c.from + (c.to - c.from) * (float(i) / kMoves);
        g.move(p.x, p.y);
    }
    g.up(c.to.x, c.to.y);
    // Every move qualifies: the counts are the specified ones.
    EXPECT_EQ(overlay->getOpacity(), opacity + (c.on ? 5 : -5) * kMoves);
    if (partner) {
        EXPECT_EQ(partner->getOpacity(), 5 * kMoves);
    }
    std::vector<uint32_t> after = StillFrame(g, s);

    // Every pixel that changed lies within the brush's reach of the working area's path (here
    // the finger's), and the stroke shows along its middle.
    Vec2 a = c.from + c.brush.offset, b = c.to + c.brush.offset;
    float reachX = c.brush.width / 2 + 3, reachY = c.brush.height / 2 + 3;
    int changed = 0, astray = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            size_t i = size_t(kH - 1 - y) * kW + size_t(x);
            if (before[i] == after[i]) continue;
            ++changed;
            bool near = float(x) >= std::min(a.x, b.x) - reachX &&
                        float(x) <= std::max(a.x, b.x) + reachX &&
                        float(y) >= std::min(a.y, b.y) - reachY &&
                        float(y) <= std::max(a.y, b.y) + reachY;
            astray += !near;
        }
    EXPECT_EQ(astray, 0) << changed << " pixels changed";
    Vec2 mid = (a + b) * 0.5f;
    EXPECT_NE(At(before, mid), At(after, mid)) << "the stroke does not show";
    EXPECT_EQ(overlay->shownAt(mid), c.on ? 255 : 0);

    // The rest of the step's moves, anywhere on the overlay: at its end the final value holds
    // for the whole overlay, inside the hand.
    Vec2 centre = overlay->getPosition();
    g.down(centre.x, centre.y);
    for (int i = 0; i < 50 - kMoves; ++i) g.move(centre.x + float(i % 2), centre.y);
    g.up(centre.x, centre.y);
    EXPECT_EQ(s->activeTool(), SpaScene::kActiveBlocked) << "the step did not complete";
    EXPECT_EQ(overlay->getOpacity(), c.finalOpacity);
    EXPECT_FALSE(overlay->isStroked());
    Vec2 far{c.from.x, c.from.y + 230};  // up on the fingers, far from the stroke
    EXPECT_EQ(overlay->shownAt(far) > 0, c.finalOpacity > 0);
}

const StrokeCase kStrokes[] = {
    {"MaskBrushedOn",
     3,
     LimbWork::Mask,
     true,
     LimbWork::None,
     {470, 250},
     {560, 250},
     SpaScene::kRubBrush,
     255},
    {"MaskShoweredOff",
     4,
     LimbWork::Mask,
     false,
     LimbWork::Water,
     {470, 420},
     {560, 420},
     SpaScene::kSprayBrush,
     0},
    {"WaterTowelledOff",
     7,
     LimbWork::Water,
     false,
     LimbWork::None,
     {470, 250},
     {560, 250},
     SpaScene::kRubBrush,
     0},
};
INSTANTIATE_TEST_SUITE_P(HandSpa, StrokeLook, ::testing::ValuesIn(kStrokes),
                         [](const auto& row) { return std::string(row.param.what); });

}  // namespace

namespace {

struct EdgeCase {
    const char* what;
    bool on;      // brushed on over nothing, or taken away from a full overlay
    int density;  // pixels a point of the picture and of the frame (a tablet shows the 2x pack)
};
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.what;
}

class BrushEdge : public ::testing::TestWithParam<EdgeCase> {};

// A hair wash passes the same place hundreds of times. However often the brush goes over it,
// the stroke's edge eases from full to nothing over several points, with no step in it: not
// hardened into a sharp rim by the repeats, nor stair-stepped by the mask's coarser grid, and
// as smooth at twice the pixels.
TEST_P(BrushEdge, StaysSoftHoweverOftenTheBrushPasses) {
    const EdgeCase& c = GetParam();
    GameHarness g;
    constexpr int kPw = 200, kPh = 120;  // points
    const int d = c.density;
    // White on its right half, clear on its left: the stroke shows the picture as it is.
    std::vector<uint32_t> white(size_t(kPw * d) * size_t(kPh * d), 0);
    for (size_t i = 0; i < white.size(); ++i)
        if (int(i % size_t(kPw * d)) >= kPw / 2 * d) white[i] = 0xffffffffu;
    auto picture = engine::Texture::fromPixels("white", kPw, kPh, std::move(white), d);
    StrokeOverlay* overlay = StrokeOverlay::create("");
    ASSERT_NE(overlay, nullptr);
    engine::RefPtr<StrokeOverlay> keep(overlay);
    overlay->setTexture(picture);
    overlay->setPosition(kPw / 2.f, kPh / 2.f);  // its points are its parent's
    overlay->setOpacity(c.on ? 0 : 255);
    const OverlayBrush brush{60, 60, {0, 0}};
    for (int i = 0; i < 300; ++i)
        overlay->stroke({30.f + float(i % 2) * 3, 60}, {170.f - float(i % 3), 60}, brush, c.on);

    engine::RefPtr<engine::RenderTexture> frame(engine::RenderTexture::create(kPw, kPh, d));
    ASSERT_NE(frame.get(), nullptr);
    frame->visit(overlay);
    // A column through the stroke's middle, from its centre line (y 60) down past its rim
    // (y 30), pixel by pixel: how much of the overlay shows.
    const std::vector<uint32_t>& px = frame->pixels();
    auto row = [&](int y) { return size_t(kPh * d - 1 - y) * size_t(kPw * d); };
    EXPECT_EQ(px[row(60 * d) + size_t(50 * d)], 0u) << "the clear half shows";
    const int x = 150 * d;
    std::vector<int> shown;
    for (int y = 60 * d; y >= 20 * d; --y) {
        unsigned a = px[row(y) + size_t(x)] >> 24;
        shown.push_back(c.on ? int(a) : 255 - int(a));
    }
    EXPECT_EQ(shown.front(), 255) << "the stroke does not show along its middle";
    EXPECT_EQ(shown.back(), 0) << "the stroke shows past its brush";
    int ramp = 0, steepest = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_LE(shown[i], shown[i - 1]) << "the edge is not one ramp, at pixel " << i;
        steepest = std::max(steepest, shown[i - 1] - shown[i]);
        ramp += shown[i] > 0 && shown[i] < 255;
    }
    EXPECT_GE(ramp, 8 * d) << "the edge is hard";
    EXPECT_LE(steepest, 40 / d) << "the edge has a step in it";
}

const EdgeCase kEdges[] = {
    {"BrushedOn", true, 1},
    {"TakenAway", false, 1},
    {"BrushedOnDense", true, 2},
    {"TakenAwayDense", false, 2},
};
INSTANTIATE_TEST_SUITE_P(StrokeOverlay, BrushEdge, ::testing::ValuesIn(kEdges),
                         [](const auto& row) { return std::string(row.param.what); });

}  // namespace
