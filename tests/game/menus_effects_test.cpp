// The celebration and the completion view as the activities use them: direct celebrations
// add up, requests within one frame give one, the completion view dims and blocks the
// scene and asks for the rating only while the game has not been rated.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "app/PersistedKeys.h"
#include "harness.h"

namespace {

// A bare activity-like layer that celebrates the way the treatments do.
class CelebratingLayer : public engine::Layer {
public:
    static CelebratingLayer* create() { return engine::makeRef<CelebratingLayer>(); }
    // Reads point when it runs, not when it was requested, so a deferred call celebrates wherever
    // point lies by then. The newest node is kept in last for the test to inspect.
    void Particle(float) { last = PlayCelebration(this, point); }
    engine::Vec2 point;
    engine::Node* last = nullptr;
};

// Looks at direct children only and keeps their order, which the completion test relies on when it
// matches systems to colours by index.
std::vector<engine::Node*> Systems(engine::Node* layer) {
    std::vector<engine::Node*> out;
    for (engine::Node* c : layer->getChildren())
        if (std::string(c->kind()) == "ParticleSystem") out.push_back(c);
    return out;
}

// The names go through a set first, because a sound listed twice in kPraiseSounds would otherwise
// have its log lines counted twice. The trailing space makes the match end with the whole file
// name.
size_t PraiseCount(GameHarness& g) {
    std::set<std::string> names(kPraiseSounds.begin(), kPraiseSounds.end());
    size_t n = 0;
    for (const std::string& praise : names) n += g.countLog("sound play " + praise + " ");
    return n;
}

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer_ = CelebratingLayer::create();
        g_.scene()->addChild(layer_, 1);
        // Cleared last, so that whatever the harness logged while starting does not count in a
        // test.
        g_.clearLog();
    }
    GameHarness g_;
    CelebratingLayer* layer_ = nullptr;
};

TEST_F(EffectsTest, DirectCelebrationsAddUpWhileRequestsWithinAFrameGiveOne) {
    layer_->point = {300, 400};
    layer_->Particle(0);
    engine::Node* first = layer_->last;
    layer_->Particle(0);
    ASSERT_EQ(Systems(layer_).size(), 2u);
    EXPECT_NE(first, layer_->last);
    EXPECT_EQ(PraiseCount(g_), 2u);
    EXPECT_EQ(first->getLocalZOrder(), kEffectZ);
    EXPECT_EQ(first->getPosition(), (engine::Vec2{300, 400}));

    // Both requests are made before a frame runs, and point moves from (300, 400) to (500, 100)
    // between them, so the position checked below tells which value the one celebration used.
    RequestCelebration(layer_, &CelebratingLayer::Particle);
    layer_->point = {500, 100};
    RequestCelebration(layer_, &CelebratingLayer::Particle);
    // A request by itself creates nothing; the two systems here are still the direct ones.
    EXPECT_EQ(Systems(layer_).size(), 2u);
    g_.frames(3);
    // Two direct celebrations plus one for both requests make three.
    ASSERT_EQ(Systems(layer_).size(), 3u);
    EXPECT_EQ(layer_->last->getPosition(), (engine::Vec2{500, 100}));
    EXPECT_EQ(PraiseCount(g_), 3u);
}

TEST_F(EffectsTest, CompletionViewDimsBlocksAndAsksForTheRatingOnlyUntilRated) {
    // Both passes share one layer. Removing all its children at the end of a pass is what lets the
    // next one find exactly four systems and its own menu.
    for (bool rated : {false, true}) {
        WriteKey(PersistedKeys::Rate_Once, rated);
        g_.host().clearCalls();
        g_.clearLog();
        int coverTaps = 0;
        ShowCompletionView(layer_, [&](engine::Node*) { ++coverTaps; });

        auto calls = g_.host().methodNames();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "showRatingBarDialog"), rated ? 0 : 1);
        EXPECT_TRUE(g_.logged("sound play cheering_Duskfell.mp3"));

        auto systems = Systems(layer_);
        ASSERT_EQ(systems.size(), 4u);
        const engine::Color3B colours[] = {engine::Color3B::red(), engine::Color3B::green(),
                                           engine::Color3B::magenta(), engine::Color3B::blue()};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(systems[i]->getColor(), colours[i]);
            // For i = 0 to 3 this expects x = 100, 200, 300 and 400, all at y = 0.
            EXPECT_EQ(systems[i]->getPosition(), (engine::Vec2{100.0f * (i + 1), 0}));
        }

        // Relies on the menu being the last child, behind the four systems; the kind check below
        // stops the test if that order changes.
        engine::Node* menu = layer_->getChildren().back();
        ASSERT_EQ(std::string(menu->kind()), "Menu");
        EXPECT_EQ(menu->getLocalZOrder(), kEffectZ);
        EXPECT_EQ(menu->getPosition(), engine::Vec2{});
        engine::Node* cover = menu->getChildren().front();
        EXPECT_EQ(cover->picture(), "black_bg_Duskfell.png");
        EXPECT_EQ(cover->getOpacity(), 150);
        EXPECT_FLOAT_EQ(cover->getScaleX(), 2);

        // Taps anywhere on the screen land on the cover and do nothing else.
        bool below = false;
        auto listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return below = true; };
        layer_->addEventListener(listener);
        g_.tap(900, 700);
        g_.tap(20, 20);
        // One callback per tap: the cover answers at both (900, 700) and (20, 20).
        EXPECT_EQ(coverTaps, 2);
        EXPECT_FALSE(below);
        layer_->removeAllChildren();
    }
}

}  // namespace
