// The horizontal and vertical list view: a row of items that the finger drags, glides on
// after a fling, springs back from its ends and scrolls to an item; its scroll bar and the
// cues that show more lies beyond an edge.
//
// Sections: the scroll bar and the feel · items · scrolling · touches · scroll cues
#include "engine/list_view.h"

#include <algorithm>
#include <cmath>

#include "engine/director.h"
#include "engine/renderer.h"
#include "engine/sprite.h"

namespace engine::ui {
namespace {

// [SECTION] the scroll bar and the feel

// The bar that shows where the view lies along the row.
class ScrollBar : public Node {
public:
    const char* kind() const override { return "ScrollBar"; }
    void draw(Renderer& r, const AffineTransform& world) override {
        if (opacity_ == 0) return;
        r.fillRect(world, contentSize_, {color_.r, color_.g, color_.b, uint8_t(opacity_)},
                   BlendFunc::normal());
    }
};

// Fast at first, slowing to rest: the feel of a list coming to a stop.
float attenuate(float t) {
    // Takes t from 0 to 1 and returns 1 + (t - 1)^5, so 0 gives 0, 0.5 gives about 0.97 and 1
    // gives 1. The slope at 0 is 5, which touchEnded relies on when it sizes a glide.
    t -= 1;
    return t * t * t * t * t + 1;
}

constexpr float kBounceBackSeconds = 0.3f;
constexpr float kGlideSeconds = 0.8f;
// Released faster than this (points a second), the row glides on.
constexpr float kGlideMinSpeed = 100;
// Pulled past an end, the row follows the finger at half its pace.
constexpr float kOverPullResistance = 0.5f;

}  // namespace

// [SECTION] items

bool ListView::init() {
    anchor_ = {0, 0};
    inner_ = makeRef<Node>();
    if (!inner_) return false;
    addChild(inner_, 0);
    scrollBar_ = makeRef<ScrollBar>();
    if (!scrollBar_) return false;
    scrollBar_->setColor(scrollBarColor_);
    scrollBar_->setOpacity(100);
    // The bar is a child of the list, not of inner_, so it stays put while the items move.
    addChild(scrollBar_, 1);

    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Returning false declines the touch. Touches that a button forwards come in through
    // interceptTouch instead, and both ways share the same began, moved and ended methods.
    listener->onTouchBegan = [this](Touch* t, Event*) {
        if (!reachable() || !touchableWorldRect().containsPoint(t->getLocation())) return false;
        touchBegan(t);
        return true;
    };
    listener->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t, nullptr); };
    listener->onTouchEnded = [this](Touch*, Event*) { touchEnded(); };
    listener->onTouchCancelled = [this](Touch*, Event*) { touchEnded(); };
    addEventListener(listener);
    return true;
}

void ListView::setDirection(Direction d) {
    direction_ = d;
    relayout();
}

void ListView::setContentSize(Size s) {
    // The new size must be stored before relayout, which reads contentSize_. Since relayout also
    // uses inner_, init has to run before this call.
    Node::setContentSize(s);
    relayout();
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    relayout();
}

void ListView::setScrollBarEnabled(bool e) {
    scrollBarEnabled_ = e;
    updateScrollBar();
}

void ListView::setScrollBarColor(Color3B c) {
    scrollBarColor_ = c;
    scrollBar_->setColor(c);
}

void ListView::pushBackCustomItem(Node* item) {
    if (!item) return;
    // The parent must be set before relayout, which drops every entry whose parent is not inner_.
    inner_->addChild(item);
    items_.push_back(item);
    relayout();
}

Node* ListView::getItem(std::size_t index) const {
    // An item detached from inner_ by other means gives null here but keeps its slot until the
    // next relayout, after which the later items move down by one index.
    if (index >= items_.size() || items_[index]->getParent() != inner_) return nullptr;
    return items_[index];
}

void ListView::removeAllItems() {
    for (Node* item : items_)
        if (item->getParent() == inner_) inner_->removeChild(item);
    items_.clear();
    relayout();
}

Vec2 ListView::getInnerContainerPosition() const {
    return inner_->getPosition();
}

Size ListView::getInnerContainerSize() const {
    return inner_->getContentSize();
}

void ListView::setInnerContainerPosition(Vec2 p) {
    // A running auto scroll is not stopped: its next step sets the position from its own path
    // again.
    moveInner(clamped(p));
}

// Items keep the size they had when laid out; a button pulsing in place moves nothing.
void ListView::relayout() {
    std::erase_if(items_, [this](Node* item) { return item->getParent() != inner_; });
    // A column keeps its distance from its top edge, a row from its left edge.
    float fromTop = inner_->getPositionY() - minPosition().y;
    Size view = contentSize_;
    float length = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Size s = items_[i]->getBoundingBox().size;
        // The margin lies only between items: three items of 50 with a margin of 10 make 170.
        length += along({s.width, s.height}) + (i ? margin_ : 0);
    }
    bool row = direction_ == Direction::Horizontal;
    // The container is at least as large as the view, so a short list has no travel and clamped
    // holds it at 0.
    Size inner = row ? Size{std::max(view.width, length), view.height}
                     : Size{view.width, std::max(view.height, length)};
    inner_->setContentSize(inner);

    // A row runs from the left edge, centred across; a column from the top, centred across.
    float cursor = row ? 0 : inner.height;
    for (Node* item : items_) {
        Rect box = item->getBoundingBox();
        // Keeping this offset lets items with different anchors or scales be placed by the corner
        // of their box.
        Vec2 offset = item->getPosition() - box.origin;  // from the box's corner to the item
        Vec2 corner;
        if (row) {
            corner = {cursor, (inner.height - box.size.height) / 2};
            cursor += box.size.width + margin_;
        } else {
            // A column is filled downwards while y grows upwards, so the height comes off first to
            // reach the item's lower edge.
            cursor -= box.size.height;
            corner = {(inner.width - box.size.width) / 2, cursor};
            cursor -= margin_;
        }
        item->setPosition(corner + offset);
    }
    Vec2 p = inner_->getPosition();
    if (!row) p.y = minPosition().y + fromTop;
    moveInner(clamped(p));
}

// [SECTION] scrolling

Vec2 ListView::minPosition() const {
    Size inner = inner_->getContentSize();
    // The position at which the container's far edge meets the view's right or top edge. A row of
    // 800 in a view of 300 gives x = -500, and its x may lie from -500 to 0.
    return {contentSize_.width - inner.width, contentSize_.height - inner.height};
}

Vec2 ListView::clamped(Vec2 p) const {
    Vec2 lo = minPosition();
    // The lower bound is capped at 0 because std::clamp needs its bounds in order, even when the
    // view is larger than the container.
    return {std::clamp(p.x, std::min(lo.x, 0.0f), 0.0f),
            std::clamp(p.y, std::min(lo.y, 0.0f), 0.0f)};
}

Vec2 ListView::destinationForItem(std::size_t index, Vec2 ratio, Vec2 anchor) const {
    Node* item = getItem(index);
    // An index without an item gives the current position, so the callers have nowhere to move.
    if (!item) return inner_->getPosition();
    Rect box = item->getBoundingBox();
    Vec2 itemPoint{box.minX() + box.size.width * anchor.x, box.minY() + box.size.height * anchor.y};
    Vec2 inView{contentSize_.width * ratio.x, contentSize_.height * ratio.y};
    // In a row with a view 300 wide, an item 100 wide at x = 400 with ratio and anchor 0.5 gives
    // 150 - 450 = -300, before the ends are applied.
    return clamped(inView - itemPoint);
}

void ListView::jumpToItem(std::size_t index, Vec2 positionRatioInView, Vec2 itemAnchor) {
    stopAutoScroll();
    moveInner(destinationForItem(index, positionRatioInView, itemAnchor));
}

void ListView::scrollToItem(std::size_t index, Vec2 positionRatioInView, Vec2 itemAnchor,
                            float seconds) {
    startAutoScroll(destinationForItem(index, positionRatioInView, itemAnchor), seconds, true);
}

void ListView::scrollToTop(float seconds, bool attenuated) {
    Vec2 p = inner_->getPosition();
    Vec2 lo = minPosition();
    // With y growing upwards, a column shows its top at its lowest position, while a row shows its
    // left end at x = 0.
    startAutoScroll(direction_ == Direction::Horizontal ? Vec2{0, p.y} : Vec2{p.x, lo.y}, seconds,
                    attenuated);
}

void ListView::scrollToBottom(float seconds, bool attenuated) {
    Vec2 p = inner_->getPosition();
    Vec2 lo = minPosition();
    startAutoScroll(direction_ == Direction::Horizontal ? Vec2{lo.x, p.y} : Vec2{p.x, 0}, seconds,
                    attenuated);
}

void ListView::jumpToTop() {
    scrollToTop(0, false);
}

void ListView::jumpToBottom() {
    scrollToBottom(0, false);
}

void ListView::startAutoScroll(Vec2 to, float seconds, bool attenuated) {
    to = clamped(to);
    // Zero, negative and NaN durations all move at once, which also keeps stepAutoScroll from
    // dividing by zero. The jump methods pass 0 to use this.
    if (!(seconds > 0)) {
        stopAutoScroll();
        moveInner(to);
        return;
    }
    auto_ = {true, inner_->getPosition(), to, seconds, 0, attenuated};
    scheduleKeyed([this](float dt) { stepAutoScroll(dt); }, "ListView#autoScroll", 0,
                  kRepeatForever, 0);
}

void ListView::stepAutoScroll(float dt) {
    if (!auto_.active) return;
    auto_.elapsed += dt;
    // Capping t makes a long last frame stop at the target instead of running past it.
    float t = std::clamp(auto_.elapsed / auto_.duration, 0.0f, 1.0f);
    float k = auto_.attenuated ? attenuate(t) : t;
    moveInner(auto_.from + (auto_.to - auto_.from) * k);
    if (t >= 1) stopAutoScroll();
}

void ListView::stopAutoScroll() {
    auto_.active = false;
    unscheduleKeyed("ListView#autoScroll");
}

void ListView::moveInner(Vec2 p) {
    // Scrolling, dragging and layout all set the container's position through this method, which
    // keeps the bar in step with it.
    inner_->setPosition(p);
    updateScrollBar();
}

void ListView::updateScrollBar() {
    if (!scrollBar_) return;
    Size view = contentSize_;
    Size inner = inner_->getContentSize();
    float viewLength = along({view.width, view.height});
    float innerLength = along({inner.width, inner.height});
    bool show = scrollBarEnabled_ && innerLength > viewLength && viewLength > 0;
    scrollBar_->setVisible(show);
    if (!show) return;
    // The bar takes the same share of the view as the view takes of the row: a view of 300 on 900
    // gives 100. The lower limit of 12 keeps it visible on very long lists.
    float barLength = std::max(viewLength * viewLength / innerLength, 2 * kScrollBarThickness);
    // 0 at the first item's end, 1 at the last one's.
    float travel = innerLength - viewLength;
    Vec2 p = inner_->getPosition();
    // A column's y runs from -travel at the top to 0 at the bottom, hence the reversal. The check
    // on show guarantees that travel is above zero.
    float progress = direction_ == Direction::Horizontal ? -p.x / travel : 1 - (-p.y / travel);
    // While the row is pulled past an end, the bar rests at that end.
    progress = std::clamp(progress, 0.0f, 1.0f);
    float start = (viewLength - barLength) * progress;
    if (direction_ == Direction::Horizontal) {
        scrollBar_->setContentSize({barLength, kScrollBarThickness});
        scrollBar_->setPosition(start, kScrollBarMargin);
    } else {
        scrollBar_->setContentSize({kScrollBarThickness, barLength});
        // For a column, start counts from the top, so it is turned into a y from the bottom: with
        // a view of 300, a bar of 100 and start 100, y is 100.
        scrollBar_->setPosition(view.width - kScrollBarMargin - kScrollBarThickness,
                                viewLength - barLength - start);
    }
}

// [SECTION] touches

float ListView::overflowAtStart() const {
    Vec2 p = inner_->getPosition();
    Vec2 lo = minPosition();
    // For a column with a view of 300 and 900 of content at y = -500, the lowest y is -600, so 100
    // points are hidden above and 500 below. A row pulled past its start gives 0.
    return std::max(0.0f, direction_ == Direction::Horizontal ? -p.x : p.y - lo.y);
}

float ListView::overflowAtEnd() const {
    Vec2 p = inner_->getPosition();
    Vec2 lo = minPosition();
    return std::max(0.0f, direction_ == Direction::Horizontal ? p.x - lo.x : -p.y);
}

bool ListView::reachable() const {
    if (!touchEnabled_ || !visible_) return false;
    for (const Node* p = getParent(); p; p = p->getParent())
        if (!p->isVisible()) return false;
    return true;
}

void ListView::interceptTouch(TouchEventType type, Button* sender, Touch* touch) {
    switch (type) {
        case TouchEventType::Began:
            // Only the beginning is checked; later events are ignored by the touch methods unless
            // touching_ was set here.
            if (reachable()) touchBegan(touch);
            break;
        case TouchEventType::Moved:
            touchMoved(touch, sender);
            break;
        case TouchEventType::Ended:
        case TouchEventType::Cancelled:
            touchEnded();
            break;
    }
}

void ListView::touchBegan(Touch* t) {
    // A finger put down on a moving row catches it where it is.
    stopAutoScroll();
    touching_ = true;
    dragging_ = false;
    touchStart_ = t->getLocation();
    samples_.clear();
}

void ListView::touchMoved(Touch* t, Button* sender) {
    if (!touching_) return;
    if (!dragging_) {
        // Travel of exactly the threshold still counts as a tap. Movement across the list is not
        // measured.
        if (std::fabs(along(t->getLocation() - touchStart_)) <= kDragThreshold) return;
        dragging_ = true;
        if (sender) sender->cancelTouch();
    }
    // Only the latest step moves the row, so it does not jump by the travel made before the
    // threshold was crossed.
    float step = along(t->getDelta());
    Vec2 p = inner_->getPosition();
    Vec2 next = p + onAxis(step);
    if (bounce_) {
        // Past an end the row still follows, but reluctantly.
        if (clamped(next) != next) next = p + onAxis(step * kOverPullResistance);
    } else {
        next = clamped(next);
    }
    moveInner(next);
    // The finger's own step is stored, not the halved or clamped movement of the row.
    samples_.push_back({Director::instance().totalTime(), step});
    if (samples_.size() > 8) samples_.erase(samples_.begin());
}

void ListView::touchEnded() {
    if (!touching_) return;
    touching_ = false;
    if (!dragging_) return;
    dragging_ = false;
    Vec2 p = inner_->getPosition();
    // A row released past an end springs back and does not glide, whatever its speed.
    if (clamped(p) != p) {
        startAutoScroll(clamped(p), kBounceBackSeconds, true);
        return;
    }
    // The speed of the last tenth of a second of the drag carries the row on.
    double now = Director::instance().totalTime();
    float distance = 0;
    double since = now;
    for (const Sample& s : samples_)
        if (now - s.time <= 0.1) distance += s.distance, since = std::min(since, s.time);
    // The floor of one sixtieth of a second avoids dividing by zero when the only recent sample is
    // from this very frame. A finger held still for over 0.1 seconds leaves no recent samples, so
    // the speed is 0 and no glide starts.
    double span = std::max(now - since, 1.0 / 60);
    float speed = float(distance / span);
    if (std::fabs(speed) < kGlideMinSpeed) return;
    // The easing starts at 5 times its average speed, so dividing by 5 makes the glide begin at
    // the finger's speed. At 500 points a second the row travels 500 * 0.8 / 5 = 80 points, less
    // if an end comes first.
    startAutoScroll(p + onAxis(speed * kGlideSeconds / 5), kGlideSeconds, true);
}

void ListView::onExit() {
    // The end of a touch may not arrive once the list has left the scene, so the drag is dropped
    // here.
    touching_ = dragging_ = false;
    stopAutoScroll();
    Node::onExit();
}

// [SECTION] scroll cues

ScrollCues* ScrollCues::create(ListView* list, const std::string& picture, float gap) {
    return makeRef<ScrollCues>(list, picture, gap);
}

ScrollCues::ScrollCues(ListView* list, std::string picture, float gap)
    : list_(list), picture_(std::move(picture)), gap_(gap) {}

bool ScrollCues::init() {
    if (!list_) return false;
    start_ = Sprite::create(picture_);
    end_ = Sprite::create(picture_);
    if (!start_ || !end_) return false;
    // The arrows are turned only once, here, while update reads the direction every frame; set the
    // list's direction before creating the cues.
    bool row = list_->getDirection() == ListView::Direction::Horizontal;
    // Drawn pointing down: a column's end is down, its start up; a row's end is right.
    start_->setRotation(row ? 90 : 180);
    end_->setRotation(row ? -90 : 0);
    addChild(start_);
    addChild(end_);
    scheduleUpdate();
    // Places and hides the arrows at once, so that they are right before the first scheduled
    // update.
    update(0);
    return true;
}

void ScrollCues::update(float dt) {
    constexpr float kBobPoints = 3, kBobSeconds = 1.2f;
    // Wrapping at one full period keeps time_ small without a jump in the sine.
    time_ = std::fmod(time_ + dt, kBobSeconds);
    float bob = kBobPoints * std::sin(time_ / kBobSeconds * 2 * float(M_PI));
    // This box is in the space of the list's parent, but the arrows are placed in this node's
    // space, so the two agree only while this node stays at the parent's origin, unscaled and
    // unrotated.
    Rect r = list_->getBoundingBox();
    const auto& items = list_->getItems();
    auto half = [&](const Node* item) {
        Size s = item->getBoundingBox().size;
        return list_->getDirection() == ListView::Direction::Horizontal ? s.width / 2
                                                                        : s.height / 2;
    };
    // The empty check must come first, since front() needs an item. A first item 80 points long
    // brings up the arrow once 40 points are hidden.
    bool before = !items.empty() && list_->overflowAtStart() >= half(items.front());
    bool after = !items.empty() && list_->overflowAtEnd() >= half(items.back());
    start_->setVisible(list_->isVisible() && before);
    end_->setVisible(list_->isVisible() && after);
    if (list_->getDirection() == ListView::Direction::Horizontal) {
        // The bob has opposite signs on the two sides, so both arrows move outwards and back
        // together.
        start_->setPosition(r.minX() - gap_ - bob, r.midY());
        end_->setPosition(r.maxX() + gap_ + bob, r.midY());
    } else {
        start_->setPosition(r.midX(), r.maxY() + gap_ + bob);
        end_->setPosition(r.midX(), r.minY() - gap_ - bob);
    }
}

}  // namespace engine::ui
