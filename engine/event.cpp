/*
 * Routes touches and keys to listeners according to where their nodes stand in the scene's drawing
 * order. Each dispatch calls ordered(), which numbers the scene's nodes through visitOrder() and
 * returns a fresh list of shared pointers. Callbacks can therefore add or remove listeners while
 * the list is being walked; the registered_ flag tells the loop which ones have gone. A touch
 * lives from Began to Ended or Cancelled in touch_ and touchDown_, and claimed_ marks the
 * listeners that follow it.
 */
#include "engine/event.h"

#include <algorithm>
#include <unordered_map>

#include "engine/node.h"

namespace engine {
namespace {

// Drawing order of every node under `node`: negative z children, the node, the rest.
void visitOrder(Node* node, std::unordered_map<const Node*, int>& order, int& next) {
    // The children must come sorted by z, as the first loop stops at the first one that is not
    // negative. A node with children at z -1 and 0 gives them 0 and 2 and takes 1 itself.
    auto children = node->sortedChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        visitOrder(children[i], order, next);
    order[node] = next++;
    for (; i < children.size(); ++i) visitOrder(children[i], order, next);
}

}  // namespace

// A listener belongs to one node at a time: adding it again while registered changes nothing. The
// node is kept as a plain pointer, so its listeners must be removed before it is destroyed.
void EventDispatcher::addListener(std::shared_ptr<EventListener> listener, Node* node) {
    if (!listener || listener->registered_) return;
    listener->node_ = node;
    listener->registered_ = true;
    listeners_.push_back(std::move(listener));
}

void EventDispatcher::removeListenersForTarget(const Node* node) {
    // The flag is cleared before erasing because a dispatch in progress may still hold the
    // listener in its own list and checks the flag before calling it.
    for (auto& l : listeners_)
        if (l->node_ == node) l->registered_ = false;
    std::erase_if(listeners_, [](const auto& l) { return !l->registered_; });
}

void EventDispatcher::removeListener(EventListener* listener) {
    std::erase_if(listeners_, [&](const auto& l) {
        if (l.get() != listener) return false;
        l->registered_ = false;
        return true;
    });
}

template <class L>
std::vector<std::shared_ptr<L>> EventDispatcher::ordered(Node* scene) {
    std::vector<std::shared_ptr<L>> out;
    if (!scene) return out;
    std::unordered_map<const Node*, int> order;
    int next = 0;
    visitOrder(scene, order, next);
    std::vector<std::pair<int, std::shared_ptr<L>>> found;
    for (size_t i = 0; i < listeners_.size(); ++i) {
        auto typed = std::dynamic_pointer_cast<L>(listeners_[i]);
        if (!typed || !typed->isEnabled() || !typed->node_->isRunning()) continue;
        auto it = order.find(typed->node_);
        // A running node outside this scene's tree has no number and is left out, as when two
        // scenes are entered during a transition.
        if (it == order.end()) continue;
        found.emplace_back(it->second, typed);
    }
    // Topmost first; among listeners of one node, the one added last first.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

void EventDispatcher::dispatchTouch(Node* scene, Phase phase, Vec2 location) {
    if (phase == Phase::Began) {
        // A new touch while one is down ends the old one as cancelled.
        if (touchDown_) dispatchTouch(scene, Phase::Cancelled, touch_.location_);
        // All three points start equal, so the first getDelta() is zero.
        touch_.start_ = touch_.previous_ = touch_.location_ = location;
        touchDown_ = true;
        for (auto& l : listeners_)
            if (auto t = std::dynamic_pointer_cast<EventListenerTouchOneByOne>(l))
                t->claimed_ = false;
        for (auto& l : ordered<EventListenerTouchOneByOne>(scene)) {
            // Checked again for each listener, since an earlier callback may have removed or
            // disabled it or stopped its node.
            if (!l->registered_ || !l->isEnabled() || !l->node_->isRunning()) continue;
            bool claimed = l->onTouchBegan ? l->onTouchBegan(&touch_, nullptr) : false;
            // A listener removed during its own callback keeps no claim, though its answer can
            // still swallow the touch below.
            l->claimed_ = claimed && l->registered_;
            if (claimed && l->swallow_) break;
        }
        return;
    }
    if (!touchDown_) return;
    // Shifted before the new point is stored: a move from (100, 100) to (110, 95) gives a delta of
    // (10, -5).
    touch_.previous_ = touch_.location_;
    touch_.location_ = location;
    // Cleared before the callbacks, so a handler that begins a new touch does not cancel the one
    // already ending.
    if (phase != Phase::Moved) touchDown_ = false;
    for (auto& l : ordered<EventListenerTouchOneByOne>(scene)) {
        if (!l->claimed_ || !l->registered_ || !l->node_->isRunning()) continue;
        switch (phase) {
            case Phase::Moved:
                if (l->onTouchMoved) l->onTouchMoved(&touch_, nullptr);
                break;
            case Phase::Ended:
                l->claimed_ = false;
                if (l->onTouchEnded) l->onTouchEnded(&touch_, nullptr);
                break;
            case Phase::Cancelled:
                l->claimed_ = false;
                if (l->onTouchCancelled) l->onTouchCancelled(&touch_, nullptr);
                break;
            case Phase::Began:
                break;
        }
    }
}

// Unlike Phase::Cancelled this calls no listener. Moves and ends that follow are ignored until the
// next Began.
void EventDispatcher::cancelTouch() {
    touchDown_ = false;
    for (auto& l : listeners_)
        if (auto t = std::dynamic_pointer_cast<EventListenerTouchOneByOne>(l)) t->claimed_ = false;
}

// Keys have no claim or swallowing: one listener's handling does not keep the key from the next.
void EventDispatcher::dispatchKey(Node* scene, KeyCode key, bool pressed) {
    for (auto& l : ordered<EventListenerKeyboard>(scene)) {
        if (!l->registered_ || !l->node_->isRunning()) continue;
        auto& fn = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (fn) fn(key, nullptr);
    }
}

void EventDispatcher::clear() {
    // Lets a dispatch in progress skip the remaining listeners, and lets them be added again
    // later.
    for (auto& l : listeners_) l->registered_ = false;
    listeners_.clear();
    touchDown_ = false;
}

}  // namespace engine
