// What a treatment shows as it is played, read from the drawn frame: treated pimples leave no
// dot on the clean skin.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render_pixman.h"
#include "game/harness.h"
#include "scenes/spa/Girl_BackSpa.h"
#include "scenes/spa/Girl_HandSpa.h"
#include "scenes/spa/HealingMark.h"

namespace {

using engine::Vec2;
constexpr int kW = engine::PixmanRenderer::kFrameWidth, kH = engine::PixmanRenderer::kFrameHeight;

template <class T>
T* Enter(GameHarness& g) {
    g.director().replaceScene(T::createScene());
    g.frames(2);
    g.wait(1.5);  // the first tool set slides in
    return g.layer<T>();
}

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

}  // namespace
