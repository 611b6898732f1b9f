/*
 * Keeps the node tree, its transforms and the hooks that tie nodes to the director's managers. A
 * parent holds one reference to each child, taken in addChild and given up in removeChild or the
 * destructor, while parent_ is a plain back pointer. The running flag spreads down through onEnter
 * and onExit, and adding to a running node enters the child at once. Actions, timers and listeners
 * live in the managers under their node, which is why both cleanup and the destructor clear them.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>

#include "engine/director.h"
#include "engine/renderer.h"

namespace engine {
namespace {

uint64_t nextArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

Director& director() {
    return Director::instance();
}

}  // namespace

Node::Node() : anchor_(0, 0) {}

Node::~Node() {
    // Whatever still refers to this node by pointer lets go of it now.
    director().getActionManager().removeAllFromTarget(this);
    director().getScheduler().unscheduleAllForTarget(this);
    director().getEventDispatcher().removeListenersForTarget(this);
    for (Node* child : children_) {
        // The child may outlive this node if something else holds a reference, so its back pointer
        // is cleared first.
        child->parent_ = nullptr;
        child->release();
    }
}

void Node::setOpacity(int opacity) {
    opacity_ = std::clamp(opacity, 0, 255);
}

void Node::addChild(Node* child) {
    addChild(child, child ? child->z_ : 0);
}

void Node::addChild(Node* child, int z) {
    // A child that already has a parent is left where it is; to move a node, remove it from the
    // old parent first.
    if (!child || child == this || child->parent_) return;
    child->retain();
    child->parent_ = this;
    child->z_ = z;
    child->arrival_ = nextArrival();
    children_.push_back(child);
    if (running_) child->onEnter();
}

void Node::addChild(Node* child, int z, int tag) {
    if (!child) return;
    child->setTag(tag);
    addChild(child, z);
}

void Node::removeChild(Node* child, bool doCleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    if (child->running_) child->onExit();
    // With doCleanup false the actions, timers and listeners stay registered, for a child that the
    // caller retains and adds again.
    if (doCleanup) child->cleanup();
    child->parent_ = nullptr;
    children_.erase(it);
    // Freed when the frame ends, never while something may still be walking it.
    child->autorelease();
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this, true);
}

void Node::removeAllChildren() {
    while (!children_.empty()) removeChild(children_.back(), true);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

std::vector<Node*> Node::sortedChildren() const {
    std::vector<Node*> v = children_;
    std::stable_sort(v.begin(), v.end(), [](const Node* a, const Node* b) {
        if (a->z_ != b->z_) return a->z_ < b->z_;
        return a->arrival_ < b->arrival_;
    });
    return v;
}

void Node::setLocalZOrder(int z) {
    if (z_ == z) return;
    z_ = z;
    // A fresh arrival number puts the node after, and so on top of, the others that share its new
    // z.
    arrival_ = nextArrival();
}

Node* Node::rootNode() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

AffineTransform Node::nodeToParentTransform() const {
    Vec2 anchorPts = getAnchorPointInPoints();
    Vec2 pos = position_;
    // Adding the anchor offset cancels its subtraction below, so an unscaled, unrotated node has
    // its lower-left corner at position_.
    if (ignoreAnchor_) pos = pos + anchorPts;
    float rad = rotation_ * float(M_PI) / 180.0f;
    float c = 1, s = 0;
    if (rotation_ != 0) {
        c = std::cos(rad);
        s = std::sin(rad);
    }
    // Clockwise rotation in a y-up space.
    AffineTransform t{c * scaleX_, -s * scaleX_, s * scaleY_, c * scaleY_, 0, 0};
    // The offset makes the anchor land on pos. With anchorPts (50, 20), pos (100, 100), scale 1
    // and 90 degrees, a and d are about 0, b is -1 and c is 1, so tx is 80 and ty is 150; the
    // anchor then maps to (100, 100).
    t.tx = pos.x - (t.a * anchorPts.x + t.c * anchorPts.y);
    t.ty = pos.y - (t.b * anchorPts.x + t.d * anchorPts.y);
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Each parent's transform goes on the left, so the node's own applies first and the root's
    // last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    return nodeToParentTransform().applyRect({0, 0, contentSize_.width, contentSize_.height});
}

Rect Node::worldBoundingBox() const {
    return nodeToWorldTransform().applyRect({0, 0, contentSize_.width, contentSize_.height});
}

void Node::onEnter() {
    // Set before the walk, so a child added during it is entered by addChild, and one removed and
    // put back is not entered twice.
    running_ = true;
    // A child's onEnter may add or remove siblings: walk a copy that holds them.
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& c : kids)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    running_ = false;
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (auto& c : kids)
        if (c->running_) c->onExit();
}

void Node::cleanup() {
    director().getActionManager().removeAllFromTarget(this);
    director().getScheduler().unscheduleAllForTarget(this);
    director().getEventDispatcher().removeListenersForTarget(this);
    for (Node* c : children_) c->cleanup();
}

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!action) return nullptr;
    return director().getActionManager().add(std::move(action), this);
}

void Node::stopAllActions() {
    director().getActionManager().removeAllFromTarget(this);
}
void Node::stopAction(Action* action) {
    director().getActionManager().remove(action);
}
int Node::numberOfRunningActions() const {
    return director().getActionManager().countForTarget(this);
}

void Node::addEventListener(std::shared_ptr<EventListener> listener) {
    director().getEventDispatcher().addListener(std::move(listener), this);
}

void Node::scheduleUpdate() {
    // The fixed key lets unscheduleUpdate find this timer; a caller of scheduleKeyed should not
    // pick "#update" for its own.
    scheduleKeyed([this](float dt) { update(dt); }, "#update", 0, kRepeatForever, 0);
}
void Node::unscheduleUpdate() {
    unscheduleKeyed("#update");
}

void Node::scheduleKeyed(std::function<void(float)> fn, const std::string& key, float interval,
                         unsigned repeat, float delay) {
    director().getScheduler().schedule(this, key, std::move(fn), interval, repeat, delay);
}
void Node::unscheduleKeyed(const std::string& key) {
    director().getScheduler().unschedule(this, key);
}
bool Node::isScheduledKeyed(const std::string& key) const {
    return director().getScheduler().isScheduled(this, key);
}
void Node::unscheduleAllCallbacks() {
    director().getScheduler().unscheduleAllForTarget(this);
}

bool Scene::init() {
    ignoreAnchor_ = true;
    anchor_ = {0.5f, 0.5f};
    contentSize_ = Director::instance().getWinSize();
    return true;
}

std::string Scene::className() const {
    for (Node* c : getChildren()) return c->className();
    return kind();
}

bool Layer::init() {
    ignoreAnchor_ = true;
    anchor_ = {0.5f, 0.5f};
    contentSize_ = Director::instance().getWinSize();
    return true;
}

bool LayerColor::init() {
    return initWithColor(fill_, Director::instance().getWinSize());
}

bool LayerColor::initWithColor(Color4B c, Size size) {
    Layer::init();
    fill_ = c;
    // The colour is split into color_ and opacity_, which draw reads through fillColor, so later
    // setColor and setOpacity calls take effect.
    color_ = {c.r, c.g, c.b};
    opacity_ = c.a;
    // Replaces the window size that Layer::init has just set, so it must come after that call.
    contentSize_ = size;
    return true;
}

}  // namespace engine

namespace engine {

void LayerColor::draw(Renderer& r, const AffineTransform& world) {
    if (opacity_ == 0) return;
    r.fillRect(world, contentSize_, fillColor(), BlendFunc::normal());
}

}  // namespace engine
