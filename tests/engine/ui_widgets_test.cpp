// UI buttons and list views as a finger uses them: a tap fires only when released on the
// button, a drag off cancels, a drag across a list scrolls it and keeps the pressed button
// from firing, and the row stops at its ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/director.h"
#include "engine/list_view.h"
#include "engine/ui_button.h"

using engine::Director;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::ListView;
using engine::ui::TouchEventType;
using Phase = engine::EventDispatcher::Phase;

namespace {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        scene_ = engine::makeRef<engine::Scene>();
        Director::instance().runWithScene(scene_);
    }
    void TearDown() override { Director::instance().reset(); }

    void frame() { Director::instance().mainLoop(1.0 / 60); }
    void touch(Phase phase, Vec2 p) {
        Director::instance().queueTouch(phase, p);
        frame();
    }
    // A button that records every event it reports.
    Button* recordingButton(std::vector<TouchEventType>& events) {
        // No such picture: the placeholder's fixed size is the button's size.
        Button* b = Button::create("ui_test_button.png", "ui_test_button_pressed.png");
        b->addTouchEventListener(
            [&events](engine::Node*, TouchEventType t) { events.push_back(t); });
        return b;
    }

    engine::Scene* scene_ = nullptr;
};

constexpr float kSide = engine::Texture::kPlaceholderSize;

TEST_F(WidgetTest, ButtonEndsOnlyWhenReleasedOnItAndCancelsWhenDraggedOff) {
    std::vector<TouchEventType> events;
    Button* b = recordingButton(events);
    b->setPosition(200, 200);
    scene_->addChild(b);

    touch(Phase::Began, {200, 200});
    EXPECT_TRUE(b->isHighlighted());
    touch(Phase::Ended, {205, 195});
    EXPECT_EQ(events, (std::vector{TouchEventType::Began, TouchEventType::Ended}));

    events.clear();
    touch(Phase::Began, {200, 200});
    touch(Phase::Moved, {400, 400});
    EXPECT_FALSE(b->isHighlighted());
    touch(Phase::Ended, {400, 400});
    EXPECT_EQ(events, (std::vector{TouchEventType::Began, TouchEventType::Moved,
                                   TouchEventType::Cancelled}));

    // A touch that begins beside the button is not the button's; nor is one on a disabled
    // or hidden button.
    events.clear();
    touch(Phase::Began, {200 + kSide, 200});
    touch(Phase::Ended, {200, 200});
    b->setEnabled(false);
    touch(Phase::Began, {200, 200});
    touch(Phase::Ended, {200, 200});
    b->setEnabled(true);
    b->setVisible(false);
    touch(Phase::Began, {200, 200});
    touch(Phase::Ended, {200, 200});
    EXPECT_TRUE(events.empty());
}

TEST_F(WidgetTest, ButtonSwallowsItsTouchAndKeepsTheNormalPictureName) {
    std::vector<TouchEventType> events;
    Button* b = recordingButton(events);
    b->setPosition(100, 100);
    scene_->addChild(b, 1);
    bool layerSaw = false;
    auto listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return layerSaw = true; };
    scene_->addEventListener(listener);

    touch(Phase::Began, {100, 100});
    touch(Phase::Ended, {100, 100});
    EXPECT_FALSE(layerSaw);
    EXPECT_EQ(b->picture(), "ui_test_button.png");
    b->loadTextures("ui_test_other.png", "ui_test_other_pressed.png");
    EXPECT_EQ(b->picture(), "ui_test_other.png");
    EXPECT_EQ(b->pressedImage(), "ui_test_other_pressed.png");
}

class ListTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        list_ = ListView::create();
        list_->setDirection(ListView::Direction::Horizontal);
        list_->setContentSize({400, 100});
        list_->setItemsMargin(20);
        list_->setPosition(0, 100);
        scene_->addChild(list_);
        for (int i = 0; i < 10; ++i) {
            Button* b = recordingButton(events_);
            b->setTag(i + 1);
            list_->pushBackCustomItem(b);
        }
    }
    float innerX() const { return list_->getInnerContainerPosition().x; }
    float minX() const { return 400 - list_->getInnerContainerSize().width; }
    void settle() {
        for (int i = 0; i < 120; ++i) frame();
    }

    ListView* list_ = nullptr;
    std::vector<TouchEventType> events_;
};

TEST_F(ListTest, LaysItemsOutInARowWithTheMargin) {
    EXPECT_FLOAT_EQ(list_->getInnerContainerSize().width, 10 * kSide + 9 * 20);
    for (int i = 0; i < 10; ++i) {
        engine::Rect box = list_->getItem(i)->getBoundingBox();
        EXPECT_FLOAT_EQ(box.minX(), i * (kSide + 20)) << i;
        EXPECT_FLOAT_EQ(box.midY(), 50) << i;
    }
    EXPECT_EQ(list_->getItem(10), nullptr);
}

TEST_F(ListTest, DragOverAButtonScrollsAndCancelsTheButton) {
    Vec2 first = {kSide / 2, 150};
    touch(Phase::Began, first);
    for (int i = 1; i <= 10; ++i) touch(Phase::Moved, {first.x - 10.0f * i, 150});
    // The finger comes to rest before lifting, so the row does not glide on.
    for (int i = 0; i < 10; ++i) touch(Phase::Moved, {first.x - 100, 150});
    touch(Phase::Ended, {first.x - 100, 150});
    settle();
    EXPECT_EQ(events_.front(), TouchEventType::Began);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), TouchEventType::Ended), 0);
    EXPECT_EQ(events_.back(), TouchEventType::Cancelled);
    // The row followed the finger once it had moved past the threshold.
    EXPECT_NEAR(innerX(), -100 + ListView::kDragThreshold, 10.5f);
    EXPECT_LT(innerX(), -80);

    // A small wobble is still a tap.
    events_.clear();
    Vec2 on = list_->getItem(3)->worldBoundingBox().origin + Vec2{kSide / 2, kSide / 2};
    touch(Phase::Began, on);
    touch(Phase::Moved, on + Vec2{4, 0});
    touch(Phase::Ended, on + Vec2{4, 0});
    EXPECT_EQ(events_.back(), TouchEventType::Ended);
}

TEST_F(ListTest, StopsAtItsEndsAndSpringsBackWhenPulledPast) {
    list_->setBounceEnabled(true);
    // Pull right at the start: past the left end, then back to it.
    touch(Phase::Began, {300, 150});
    for (int i = 1; i <= 10; ++i) touch(Phase::Moved, {300 + 10.0f * i, 150});
    EXPECT_GT(innerX(), 0);
    touch(Phase::Ended, {400, 150});
    settle();
    EXPECT_FLOAT_EQ(innerX(), 0);

    // A long throw to the left ends exactly at the right end.
    touch(Phase::Began, {390, 150});
    for (int i = 1; i <= 6; ++i) touch(Phase::Moved, {390 - 60.0f * i, 150});
    touch(Phase::Ended, {30, 150});
    settle();
    EXPECT_FLOAT_EQ(innerX(), minX());
}

TEST_F(ListTest, ScrollsToAnItemByRatioWithinItsEnds) {
    struct Case {
        float ratio;
        float expected;  // where the row ends up
    };
    float second = kSide + 20 + kSide / 2;  // centre of item 1 in the row
    const Case cases[] = {
        {0.5f, 0},              // would move the row right of its start: stays at the end
        {-0.1f, -40 - second},  // within the ends
        {-5.0f, 400 - (10 * kSide + 9 * 20)},  // far past the other end: stops there
    };
    for (const Case& c : cases) {
        list_->jumpToTop();
        list_->scrollToItem(1, {c.ratio, 0}, {0.5f, 0.5f}, 1.0f);
        frame();
        EXPECT_TRUE(list_->isAutoScrolling());
        for (int i = 0; i < 62; ++i) frame();
        EXPECT_FALSE(list_->isAutoScrolling());
        EXPECT_FLOAT_EQ(innerX(), c.expected) << c.ratio;
    }
    list_->jumpToItem(1, {-0.1f, 0}, {0.5f, 0.5f});
    EXPECT_FLOAT_EQ(innerX(), -40 - second);
}

TEST_F(ListTest, ItemsOutsideTheViewCannotBeTapped) {
    engine::Node* last = list_->getItem(9);
    Vec2 p = last->worldBoundingBox().origin + Vec2{kSide / 2, kSide / 2};
    ASSERT_GT(p.x, 400);
    touch(Phase::Began, p);
    touch(Phase::Ended, p);
    EXPECT_TRUE(events_.empty());
}

}  // namespace
