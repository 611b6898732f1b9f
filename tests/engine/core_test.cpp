// The engine core's rules the game relies on: geometry and boxes, drawing order, action and
// timer timing at 60 frames a second, deferred release, scene changes and touch dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"

using namespace engine;

namespace {

// Gives each test a freshly reset Director running an empty Scene. The Director is a single shared
// instance, so scenes, timers or frame counts left by one test would otherwise reach the next.
class Core : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        EventLog::setSink([this](const std::string& l) { log.push_back(l); });
        scene = makeRef<Scene>();
        Director::instance().runWithScene(scene);
    }
    void TearDown() override {
        // The reset comes first so that anything it logs still finds the sink, which writes into
        // this fixture.
        Director::instance().reset();
        EventLog::setSink(nullptr);
    }
    // Steps time by exactly 1/60 s a frame, without waiting for a real clock. That is why the
    // tests can name the very frame in which something ends.
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::instance().mainLoop(1.0 / 60);
    }
    Node* sized(float w, float h) {
        Node* n = makeRef<Node>();
        n->setContentSize({w, h});
        return n;
    }
    // A queued touch is handled by the next mainLoop, so one frame is run at once. Each call
    // therefore also moves actions and timers on by 1/60 s.
    void touch(EventDispatcher::Phase p, float x, float y) {
        Director::instance().queueTouch(p, {x, y});
        frames(1);
    }
    Scene* scene = nullptr;
    std::vector<std::string> log;
};

// Tracks whether a node has been freed.
struct Probe : Node {
    // The destructor writes through this pointer, so the flag must outlive the node.
    explicit Probe(bool* freed) : freed_(freed) {}
    ~Probe() override { *freed_ = true; }
    bool* freed_;
};

// Boxes are x, y, width, height. For a 40 by 20 node at (100, 100) with a centred anchor, x is 100
// - 0.5 * 40 = 80 and y is 100 - 0.5 * 20 = 90. Turned by 90 degrees the sides swap, which gives
// (90, 80) and 20 by 40. Scale 0 shrinks the box to a point at the position.
TEST_F(Core, BoundingBoxFollowsAnchorScaleAndRotation) {
    struct Case {
        Vec2 pos, anchor;
        float sx, sy, rot;
        Rect expected;
    } cases[] = {
        {{100, 100}, {0.5f, 0.5f}, 1, 1, 0, {80, 90, 40, 20}},
        {{100, 100}, {0, 0}, 2, 1, 0, {100, 100, 80, 20}},
        {{100, 100}, {0.5f, 0}, 1, 1, 0, {80, 100, 40, 20}},
        {{100, 100}, {0.5f, 0.5f}, 1, 1, 90, {90, 80, 20, 40}},
        {{100, 100}, {0.5f, 0.5f}, 0, 0, 0, {100, 100, 0, 0}},
    };
    for (const auto& c : cases) {
        Node* n = sized(40, 20);
        n->setPosition(c.pos);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rot);
        Rect b = n->getBoundingBox();
        EXPECT_NEAR(b.minX(), c.expected.minX(), 1e-3);
        EXPECT_NEAR(b.minY(), c.expected.minY(), 1e-3);
        EXPECT_NEAR(b.maxX(), c.expected.maxX(), 1e-3);
        EXPECT_NEAR(b.maxY(), c.expected.maxY(), 1e-3);
    }
}

TEST_F(Core, BoxesThatTouchIntersectAndAnEmptyBoxIsAPoint) {
    Rect a{0, 0, 10, 10};
    EXPECT_TRUE(a.intersectsRect({10, 0, 5, 5}));
    EXPECT_FALSE(a.intersectsRect({10.01f, 0, 5, 5}));
    EXPECT_TRUE(a.intersectsRect({5, 5, 0, 0}));
    EXPECT_TRUE(a.intersectsRect({10, 10, 0, 0}));
    EXPECT_FALSE(a.intersectsRect({11, 5, 0, 0}));
}

TEST_F(Core, LayersPlaceTheirCornerButScaleAboutTheAnchor) {
    Layer* layer = makeRef<Layer>();
    // With this anchor a plain node would hang below its position; a layer still puts its lower
    // left corner there.
    layer->setAnchorPoint({0.5f, 1.0f});
    layer->setPosition(10, 20);
    EXPECT_EQ(layer->convertToWorldSpace({0, 0}), Vec2(10, 20));
    layer->setScale(1, 0.5f);
    // The top edge stays put when scaled about the middle of the top edge.
    EXPECT_NEAR(layer->convertToWorldSpace({0, 768}).y, 20 + 768, 1e-3);
    // The top edge is fixed at 20 + 768 = 788, and the halved height is 384, so the bottom rises
    // to 788 - 384 = 404, which is 20 + 384.
    EXPECT_NEAR(layer->convertToWorldSpace({0, 0}).y, 20 + 384, 1e-3);
}

// a and c share z 5 and keep the order in which they were added, so the sort must not swap equals.
// b has z 1 and comes first although it was added between them.
TEST_F(Core, ChildrenDrawInZOrderThenOrderOfArrival) {
    Node* parent = sized(1, 1);
    Node* a = sized(1, 1);
    Node* b = sized(1, 1);
    Node* c = sized(1, 1);
    parent->addChild(a, 5);
    parent->addChild(b, 1);
    parent->addChild(c, 5);
    EXPECT_EQ(parent->sortedChildren(), (std::vector<Node*>{b, a, c}));
}

TEST_F(Core, OpacityReadsBackExactly) {
    Node* n = sized(1, 1);
    // 150 and 254 are not round fractions of 255, so storing opacity as a fraction and cutting it
    // off on reading could return one less.
    for (int o : {0, 150, 254, 255}) {
        n->setOpacity(o);
        EXPECT_EQ(n->getOpacity(), o);
    }
}

TEST_F(Core, IntervalActionsEndAfterTheirDurationInFrames) {
    Node* n = sized(10, 10);
    scene->addChild(n);
    n->runAction(act::moveTo(1, {60, 0}));
    // The first frame starts it; 60 frames later it is done.
    frames(31);
    // Of the 31 frames the first adds no time, so 30/60 s has passed and the node is halfway to
    // 60.
    EXPECT_FLOAT_EQ(n->getPositionX(), 30);
    frames(29);
    // Now 60 frames have run, but just 59/60 s of the action, so it is still short of its end and
    // still counted as running.
    EXPECT_LT(n->getPositionX(), 60);
    EXPECT_EQ(n->numberOfRunningActions(), 1);
    frames(1);
    EXPECT_FLOAT_EQ(n->getPositionX(), 60);
    EXPECT_EQ(n->numberOfRunningActions(), 0);
}

// The delay of 0.5 s is 30 frames and the starting frame adds one, so the calls come in the 31st
// frame, whose number is 30. Both callbacks run in that same frame, the second leaving 99 as its
// mark.
TEST_F(Core, SequenceRunsEachInstantOnceAtItsTime) {
    Node* n = sized(10, 10);
    scene->addChild(n);
    std::vector<uint64_t> calls;
    n->runAction(act::sequence(act::delay(0.5f), act::callFunc([&] {
                                   calls.push_back(Director::instance().frameCount());
                               }),
                               act::callFunc([&] { calls.push_back(99); })));
    frames(30);
    EXPECT_TRUE(calls.empty());
    frames(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], 30u);  // frames counted from 0
    // More frames must not run the finished callbacks again.
    frames(10);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Core, IdleLoopKeepsItsPaceAndReturnsInPlace) {
    Node* n = sized(10, 10);
    n->setPosition(50, 50);
    scene->addChild(n);
    // One pass takes 2 + 1 + 1 + 1 + 1 = 6 s. The jump moves by {0, 0}, so it must land where it
    // took off, and the last scaleTo undoes the first; otherwise each pass would leave the node a
    // little off.
    n->runAction(act::repeatForever(act::sequence(act::delay(2), act::scaleTo(1, 0.9f),
                                                  act::jumpBy(1, {0, 0}, 20, 2),
                                                  act::rotateBy(1, 720), act::scaleTo(1, 1))));
    frames(1 + 60 * 3 + 30);  // the first frame starts it; now in the middle of the jumps
    EXPECT_GT(n->getPositionY(), 50);
    // Four seconds have now passed, which is the end of the jumps.
    frames(30);
    EXPECT_NEAR(n->getPositionY(), 50, 1e-3);
    frames(60 * 2);
    EXPECT_NEAR(n->getRotation(), 720, 1e-3);
    EXPECT_NEAR(n->getScale(), 1, 1e-3);
    // Ten more passes of 6 s at 60 frames a second, so that small errors have time to add up.
    // rotateBy goes on adding 720 a pass, hence the remainder in the last check.
    frames(60 * 6 * 10);
    EXPECT_NEAR(n->getPositionY(), 50, 1e-3);
    EXPECT_NEAR(std::fmod(n->getRotation(), 720.0f), 0, 1e-2);
}

TEST_F(Core, EaseBackOutOvershootsAndLandsExactly) {
    Node* n = sized(10, 10);
    scene->addChild(n);
    // The ease wraps the whole sequence, so the progress it pushes beyond the end has to pass
    // through the sequence to moveBy. The delay of 0 adds a step without length, which must not
    // upset how the time is shared out.
    n->runAction(act::easeBackOut(act::sequence(act::delay(0), act::moveBy(0.5f, {0, -120}))));
    float lowest = 0;
    // One starting frame and 30 for the 0.5 s. The position is read in each of them because the
    // overshoot is gone again by the last.
    for (int i = 0; i < 31; ++i) {
        frames(1);
        lowest = std::min(lowest, n->getPositionY());
    }
    EXPECT_LT(lowest, -120);
    EXPECT_FLOAT_EQ(n->getPositionY(), -120);
    n->runAction(act::easeBackOut(act::sequence(act::delay(0), act::moveBy(0.5f, {0, 120}))));
    frames(31);
    EXPECT_NEAR(n->getPositionY(), 0, 1e-3);
}

TEST_F(Core, CombinationsAndFades) {
    Node* n = sized(10, 10);
    scene->addChild(n);
    // Both parts start together. After 31 frames, half a second in, the fade is complete while the
    // scaling is only halfway; 30 more frames finish it.
    n->runAction(act::spawn(act::fadeTo(0.5f, 0), act::scaleTo(1, 2)));
    frames(31);
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_LT(n->getScale(), 2);
    frames(30);
    EXPECT_FLOAT_EQ(n->getScale(), 2);
    int count = 0;
    n->runAction(act::repeat(act::sequence(act::delay(0.1f), act::callFunc([&] { ++count; })), 3));
    // Three rounds of 0.1 s need about 0.3 s; a full second shows that the count then stays at 3.
    frames(60);
    EXPECT_EQ(count, 3);
    n->runAction(act::sequence(act::hide(), act::delay(0.1f), act::show()));
    // hide acts in the starting frame. The delay of 0.1 s is 6 frames, and show follows in the
    // last of them.
    frames(1);
    EXPECT_FALSE(n->isVisible());
    frames(6);
    EXPECT_TRUE(n->isVisible());
}

TEST_F(Core, ACallbackMayStopItsOwnActionsOrRemoveItsNode) {
    bool freed = false;
    Node* n = makeRef<Probe>(&freed);
    scene->addChild(n);
    int after = 0;
    // The sequence is stopped from inside its own first callback, so it must neither go on to the
    // second one nor use state that the stop has dropped.
    n->runAction(act::sequence(act::callFunc([n] { n->stopAllActions(); }),
                               act::callFunc([&] { ++after; })));
    frames(2);
    EXPECT_EQ(after, 0);
    n->runAction(act::sequence(act::delay(0.1f), act::callFunc([n] { n->removeFromParent(); }),
                               act::callFunc([&] { ++after; })));
    // A second action is still running when the callback removes the node, so the removal happens
    // while the node has more than one action to drop.
    n->runAction(act::repeatForever(act::rotateBy(1, 10)));
    // One starting frame and 6 for the delay of 0.1 s: the node is removed in the seventh.
    frames(7);
    EXPECT_TRUE(freed);  // released when the frame ended, after its callbacks
    EXPECT_EQ(after, 0);
    // The node is gone by now; an action left behind would work on freed memory in these frames.
    frames(5);
}

TEST_F(Core, TimersCountFromTheNextFrame) {
    Node* n = sized(1, 1);
    scene->addChild(n);
    std::vector<uint64_t> fired;
    // An interval of 0.2 s is 12 frames. The first frame, number 0, only starts the count, so the
    // timer fires in frames 12, 24 and 36, and 37 frames are just enough to reach the third.
    n->scheduleKeyed([&](float) { fired.push_back(Director::instance().frameCount()); }, "step",
                     0.2f, kRepeatForever, 0);
    frames(37);
    EXPECT_EQ(fired, (std::vector<uint64_t>{12, 24, 36}));
    n->unscheduleKeyed("step");
    // These are frames 37 to 48, and 48 is where the next call would have come.
    frames(12);
    EXPECT_EQ(fired.size(), 3u);
}

// Asking again under a key that is still waiting adds no second call. Both lambdas raise the same
// counter, so the test does not tell which of the two ran.
TEST_F(Core, APendingOneShotStaysOneCall) {
    Node* n = sized(1, 1);
    scene->addChild(n);
    int calls = 0;
    n->scheduleOnce([&](float) { ++calls; }, 0, "Particle");
    n->scheduleOnce([&](float) { ++calls; }, 0, "Particle");
    // Asked for during the coming frame's input: it runs on the frame after.
    frames(1);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    frames(3);
    EXPECT_EQ(calls, 1);
    // Asked again once it has run: a new call.
    n->scheduleOnce([&](float) { ++calls; }, 0, "Particle");
    frames(2);
    EXPECT_EQ(calls, 2);
}

// The timer, the action and the listener share one counter, so a single 0 at the end clears all
// three. The timer has interval 0 and the touch lies inside the node, so each had its chance to
// fire.
TEST_F(Core, ARemovedNodeTakesItsActionsTimersAndListenersWithIt) {
    Node* n = sized(100, 100);
    scene->addChild(n);
    int fired = 0;
    n->scheduleKeyed([&](float) { ++fired; }, "t", 0, kRepeatForever, 0);
    n->runAction(act::sequence(act::delay(0.1f), act::callFunc([&] { ++fired; })));
    auto l = EventListenerTouchOneByOne::create();
    // Raises the counter and, since the result is above 0, claims the touch as well.
    l->onTouchBegan = [&](Touch*, Event*) { return ++fired > 0; };
    n->addEventListener(l);
    scene->removeChild(n);
    frames(10);
    touch(EventDispatcher::Phase::Began, 5, 5);
    EXPECT_EQ(fired, 0);
}

TEST_F(Core, ReplacingWithAFadeBlocksInputAndReleasesTheOldSceneAfter) {
    bool freed = false;
    Scene* next = makeRef<Scene>();
    Node* old = makeRef<Probe>(&freed);
    scene->addChild(old);
    Director::instance().replaceScene(next, TransitionKind::Fade, 0.3f);
    // The change is logged when it is asked for; the line for the new scene follows when the fade
    // is over.
    EXPECT_EQ(log.back(), "t=0.000 replace Scene fade 0.3");
    int touched = 0;
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) { return ++touched > 0; };
    next->addEventListener(l);
    frames(1);
    EXPECT_TRUE(Director::instance().isTransitioning());
    // Work that may wait (decoding the coming scene's pictures) gets what a frame spares:
    // none in the frame that entered the scene, some in the fade's next ones, none after.
    EXPECT_EQ(Director::instance().spareSeconds(), 0);
    touch(EventDispatcher::Phase::Began, 1, 1);
    EXPECT_EQ(touched, 0);
    EXPECT_GT(Director::instance().spareSeconds(), 0);
    EXPECT_LE(Director::instance().spareSeconds(), Director::kSpareWithinFrameSeconds);
    // With the first frame and the one inside touch() this makes 18, so 17/60 s of the fade has
    // passed. The next frame reaches 18/60 = 0.3 s, ends the fade and frees the old scene's node.
    frames(16);
    EXPECT_FALSE(freed);
    frames(1);
    EXPECT_EQ(Director::instance().getRunningScene(), next);
    EXPECT_TRUE(freed);
    EXPECT_EQ(Director::instance().spareSeconds(), 0);
    EXPECT_EQ(log.back(), "t=0.300 scene Scene");
    touch(EventDispatcher::Phase::Began, 1, 1);
    EXPECT_EQ(touched, 1);
}

// high is asked first because of its z, not because it was added first. It declines, so the touch
// goes on to low and high never hears of its end.
TEST_F(Core, TouchesGoTopmostFirstAndOnlyClaimersSeeTheRest) {
    std::vector<std::string> seen;
    auto listen = [&](Node* n, const std::string& name, bool claim) {
        auto l = EventListenerTouchOneByOne::create();
        // name and claim are copied because they are gone once listen returns, long before a touch
        // arrives. seen lives as long as the test body and is taken by reference.
        l->onTouchBegan = [&seen, name, claim](Touch*, Event*) {
            seen.push_back(name + ".began");
            return claim;
        };
        l->onTouchEnded = [&seen, name](Touch*, Event*) { seen.push_back(name + ".ended"); };
        n->addEventListener(l);
    };
    Node* low = sized(1, 1);
    Node* high = sized(1, 1);
    scene->addChild(high, 10);
    scene->addChild(low, 1);
    listen(low, "low", true);
    listen(high, "high", false);
    touch(EventDispatcher::Phase::Began, 0, 0);
    touch(EventDispatcher::Phase::Ended, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"high.began", "low.began", "low.ended"}));
}

TEST_F(Core, MenusSwallowTheirItemsTouchesAndSkipHiddenOrDisabledOnes) {
    int activated = 0, below = 0;
    // The picture does not exist, so the item gets its touch area from the placeholder's size.
    auto* item =
        MenuItemImage::create("nothing_here.png", "nothing_here.png", [&](Node*) { ++activated; });
    Menu* menu = Menu::create({item});
    menu->setPosition(100, 100);
    scene->addChild(menu, 10);
    Node* under = sized(1, 1);
    scene->addChild(under, 0);
    auto l = EventListenerTouchOneByOne::create();
    // under is 1 by 1 but counts taps at 100 and at 300, so a listener is not limited to its
    // node's box.
    l->onTouchBegan = [&](Touch*, Event*) { return ++below > 0; };
    under->addEventListener(l);
    auto tapAt = [&](float x, float y) {
        touch(EventDispatcher::Phase::Began, x, y);
        touch(EventDispatcher::Phase::Ended, x, y);
    };
    tapAt(100, 100);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(below, 0);
    tapAt(300, 300);
    EXPECT_EQ(below, 1);
    // Dragged off before release: nothing.
    touch(EventDispatcher::Phase::Began, 100, 100);
    touch(EventDispatcher::Phase::Moved, 300, 300);
    touch(EventDispatcher::Phase::Ended, 300, 300);
    EXPECT_EQ(activated, 1);
    // A hidden item, and then a disabled menu, let the touch through to the node below instead of
    // swallowing it.
    item->setVisible(false);
    tapAt(100, 100);
    item->setVisible(true);
    menu->setEnabled(false);
    tapAt(100, 100);
    EXPECT_EQ(activated, 1);
    // The three are the tap at 300, the one on the hidden item and the one on the disabled menu.
    // The dragged touch began on the item, so it was swallowed.
    EXPECT_EQ(below, 3);
}

TEST_F(Core, AMissingPictureWarnsOnceAndShowsAPlaceholder) {
    Sprite* a = Sprite::create("no_such_picture.png");
    Sprite* b = Sprite::create("no_such_picture.png");
    EXPECT_EQ(a->getContentSize(), Size(Texture::kPlaceholderSize, Texture::kPlaceholderSize));
    // Both sprites share one placeholder texture for the missing name, in line with the single
    // warning counted below.
    EXPECT_EQ(b->getTexture(), a->getTexture());
    int warns = 0;
    // Searches inside each line, because lines here keep their time stamp; each match adds 1 to
    // the count.
    for (const auto& l : log)
        warns += l.find("warn picture no_such_picture.png") != std::string::npos;
    EXPECT_EQ(warns, 1);
}

}  // namespace
