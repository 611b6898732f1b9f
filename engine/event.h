// Input: one touch at a time and the back key. Listeners are tied to a node and asked in the
// reverse of drawing order (the topmost node first). A touch listener that claims a touch
// (began returns true) receives its moves and its end; one that swallows stops the others
// from seeing the touch at all.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/geometry.h"

namespace engine {

class Node;

class Touch {
public:
    Vec2 getLocation() const { return location_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getDelta() const { return location_ - previous_; }
    int getId() const { return 0; }

private:
    friend class EventDispatcher;
    Vec2 location_, start_, previous_;
};

class Event {};

enum class KeyCode { Back, Other };

class EventListener {
public:
    virtual ~EventListener() = default;
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    Node* node() const { return node_; }

private:
    friend class EventDispatcher;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool registered_ = false;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static std::shared_ptr<EventListenerTouchOneByOne> create() {
        return std::make_shared<EventListenerTouchOneByOne>();
    }
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    friend class EventDispatcher;
    bool swallow_ = false;
    bool claimed_ = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static std::shared_ptr<EventListenerKeyboard> create() {
        return std::make_shared<EventListenerKeyboard>();
    }
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

class EventDispatcher {
public:
    enum class Phase { Began, Moved, Ended, Cancelled };

    void addListener(std::shared_ptr<EventListener> listener, Node* node);
    void removeListenersForTarget(const Node* node);
    void removeListener(EventListener* listener);
    // Delivers to the listeners of `scene`'s running nodes.
    void dispatchTouch(Node* scene, Phase phase, Vec2 location);
    void dispatchKey(Node* scene, KeyCode key, bool pressed);
    // Forgets the touch in progress (a scene change or a transition took the screen).
    void cancelTouch();
    bool touchInProgress() const { return touchDown_; }
    void clear();

private:
    // Listeners of type L whose nodes are running in `scene`, topmost first.
    template <class L>
    std::vector<std::shared_ptr<L>> ordered(Node* scene);
    std::vector<std::shared_ptr<EventListener>> listeners_;
    Touch touch_;
    bool touchDown_ = false;
};

}  // namespace engine
