// A list view: a window onto a row (horizontal) or a column (vertical) of items laid out
// one after another with a margin between them. The finger drags the row; released, it
// glides on and stops at the ends (with bounce on it may be pulled past an end and springs
// back). Items can be scrolled to by index. A drag longer than a few points takes the
// touch away from a button inside the list, so the button's tap does not fire.
//
// Children are meant to be seen only inside the view: clipWorldRect() is the rectangle the
// renderer clips them to, and nothing outside it can be touched.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/ui_button.h"

namespace engine::ui {

class ListView : public Node, public TouchInterceptor {
public:
    enum class Direction { Vertical, Horizontal };
    // How far (design points) a touch must travel along the list before it scrolls.
    static constexpr float kDragThreshold = 10;
    static constexpr float kScrollBarThickness = 6;
    static constexpr float kScrollBarMargin = 8;

    static ListView* create() { return makeRef<ListView>(); }
    bool init() override;
    const char* kind() const override { return "ListView"; }

    void setDirection(Direction d);
    Direction getDirection() const { return direction_; }
    // The view's size; the items are laid out again.
    void setContentSize(Size s) override;
    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }
    void setBounceEnabled(bool b) { bounce_ = b; }
    bool isBounceEnabled() const { return bounce_; }
    void setScrollBarEnabled(bool e);
    bool isScrollBarEnabled() const { return scrollBarEnabled_; }
    void setScrollBarColor(Color3B c);
    Color3B getScrollBarColor() const { return scrollBarColor_; }
    void setTouchEnabled(bool e) { touchEnabled_ = e; }
    bool isTouchEnabled() const { return touchEnabled_; }
    void setClippingEnabled(bool e) { clipping_ = e; }
    bool isClippingEnabled() const { return clipping_; }

    // Items: appended at the end of the row and kept by the list.
    void pushBackCustomItem(Node* item);
    Node* getItem(std::size_t index) const;
    const std::vector<Node*>& getItems() const { return items_; }
    std::size_t itemCount() const { return items_.size(); }
    void removeAllItems();

    // The node that holds the items and moves as the list scrolls.
    Node* getInnerContainer() const { return inner_; }
    Vec2 getInnerContainerPosition() const;
    Size getInnerContainerSize() const;
    // Moves the row at once, kept within its ends.
    void setInnerContainerPosition(Vec2 p);

    // Brings item `index` so that its point at `itemAnchor` (0..1 of its box) would lie at
    // `positionRatioInView` times the view's size from the view's lower-left corner; the row
    // stops at its ends. Over `seconds`, slowing down at the end, or at once.
    void jumpToItem(std::size_t index, Vec2 positionRatioInView, Vec2 itemAnchor);
    void scrollToItem(std::size_t index, Vec2 positionRatioInView, Vec2 itemAnchor,
                      float seconds = 1.0f);
    // The first item's end (top of a column, left of a row) and the last one's.
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToLeft(float seconds, bool attenuated) { scrollToTop(seconds, attenuated); }
    void scrollToRight(float seconds, bool attenuated) { scrollToBottom(seconds, attenuated); }
    void jumpToTop();
    void jumpToBottom();
    bool isAutoScrolling() const { return auto_.active; }
    bool isDragging() const { return dragging_; }
    void stopAutoScroll();

    // How far the row runs on past the view, in design points (never negative): past its
    // start (above a column's top edge, left of a row's left edge) and past its end.
    float overflowAtStart() const;
    float overflowAtEnd() const;

    Rect clipWorldRect() const { return worldBoundingBox(); }
    Rect touchableWorldRect() const override { return worldBoundingBox(); }
    void interceptTouch(TouchEventType type, Button* sender, Touch* touch) override;
    void onExit() override;

private:
    struct AutoScroll {
        bool active = false;
        Vec2 from, to;
        float duration = 0, elapsed = 0;
        bool attenuated = true;
    };
    void relayout();
    // Where the row may lie: its position between these corners, per axis.
    Vec2 minPosition() const;
    Vec2 clamped(Vec2 p) const;
    Vec2 destinationForItem(std::size_t index, Vec2 ratio, Vec2 anchor) const;
    void startAutoScroll(Vec2 to, float seconds, bool attenuated);
    void stepAutoScroll(float dt);
    void moveInner(Vec2 p);
    void updateScrollBar();
    float along(Vec2 v) const { return direction_ == Direction::Horizontal ? v.x : v.y; }
    Vec2 onAxis(float d) const {
        return direction_ == Direction::Horizontal ? Vec2{d, 0} : Vec2{0, d};
    }
    bool reachable() const;
    void touchBegan(Touch* t);
    void touchMoved(Touch* t, Button* sender);
    void touchEnded();

    Direction direction_ = Direction::Vertical;
    float margin_ = 0;
    bool bounce_ = false;
    bool touchEnabled_ = true;
    bool clipping_ = true;
    bool scrollBarEnabled_ = true;
    Color3B scrollBarColor_{52, 65, 87};
    Node* inner_ = nullptr;
    Node* scrollBar_ = nullptr;
    std::vector<Node*> items_;
    AutoScroll auto_;
    bool touching_ = false;
    bool dragging_ = false;
    Vec2 touchStart_;
    // Recent drag steps (seconds, distance along the list) for the glide after release.
    struct Sample {
        double time;
        float distance;
    };
    std::vector<Sample> samples_;
};

// Two small arrows beside a list view that say it scrolls: each shows, bobbing gently, while
// at least half of the item at that end lies hidden past it, so a list that holds all it
// shows (or nearly: a few points of margin) shows none. Added to the list's parent; the
// arrows sit `gap` points outside the list's edges (negative: inside), centred across it.
// The picture is drawn pointing down (past a column's end); it is turned for the other ends.
class ScrollCues : public Node {
public:
    static ScrollCues* create(ListView* list, const std::string& picture, float gap);
    ScrollCues(ListView* list, std::string picture, float gap);
    bool init() override;
    const char* kind() const override { return "ScrollCues"; }
    ListView* list() const { return list_; }
    // The arrow past the start (0) or the end (1) of the list; null before init.
    Node* cue(int end) const { return end == 0 ? start_ : end_; }
    void update(float dt) override;

private:
    ListView* list_;  // a sibling: both live as long as their parent
    std::string picture_;
    float gap_;
    Node* start_ = nullptr;
    Node* end_ = nullptr;
    float time_ = 0;
};

}  // namespace engine::ui
