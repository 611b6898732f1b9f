// The scene graph: nodes with a transform, opacity, colour and children drawn in z order;
// scenes, layers and colour layers. A node also owns (through the engine's managers) the
// actions, timers and touch listeners started on it, and loses them when it is removed.
//
// Sections: Node · selectors and scheduling · Scene, Layer, LayerColor
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Action;
class Renderer;
class EventListener;

// Repeat count meaning "until unscheduled".
constexpr unsigned kRepeatForever = 0xffffffffu;

// [SECTION] Node
class Node : public Ref {
public:
    Node();
    ~Node() override;
    virtual bool init() { return true; }

    // The engine kind shown by `dump tree` ("Sprite", "Menu", ...); game layers keep the
    // kind of their base and give their own class name.
    virtual const char* kind() const { return "Node"; }
    virtual std::string className() const { return kind(); }
    // The picture file this node shows, if any, and the text of a label.
    virtual std::optional<std::string> picture() const { return std::nullopt; }
    virtual std::optional<std::string> text() const { return std::nullopt; }

    // Transform. The position is where the anchor lies in the parent's space, except for
    // nodes that ignore the anchor for their position (layers, scenes, menus), whose position
    // is their lower-left corner; they still scale and rotate about the anchor.
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const {
        return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    }
    void setIgnoreAnchorPointForPosition(bool v) { ignoreAnchor_ = v; }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    virtual void setContentSize(Size s) { contentSize_ = s; }
    Size getContentSize() const { return contentSize_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx, scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    // Drawing only: a pose on top of the transform, scaled about `pivot` and moved by
    // `offset`, both in the node's own space. The node and its children are drawn posed, while
    // its position, scale, bounding box and every hit test stay as set: a character breathes
    // and hops without moving anything a finger or a script aims at.
    struct Pose {
        Vec2 pivot;
        Vec2 scale{1, 1};
        Vec2 offset;
        bool operator==(const Pose&) const = default;
        bool isRest() const {
            return scale.x == 1 && scale.y == 1 && offset.x == 0 && offset.y == 0;
        }
        // The pose as a transform of the node's own space.
        AffineTransform transform() const {
            return {scale.x,
                    0,
                    0,
                    scale.y,
                    pivot.x + offset.x - scale.x * pivot.x,
                    pivot.y + offset.y - scale.y * pivot.y};
        }
    };
    void setPose(const Pose& pose) { pose_ = pose; }
    const Pose& getPose() const { return pose_; }

    // Appearance. Opacity reads back exactly as set.
    virtual void setOpacity(int opacity);
    int getOpacity() const { return opacity_; }
    virtual void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& getName() const { return name_; }

    // Tree. Children draw in z order, equal z in the order they were added.
    void addChild(Node* child);
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    // Detaches the child; its actions, timers and listeners stop now, the memory goes when
    // the frame ends.
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent();
    void removeAllChildren();
    Node* getChildByTag(int tag) const;
    const std::vector<Node*>& getChildren() const { return children_; }
    // Children in drawing order (z, then order of arrival).
    std::vector<Node*> sortedChildren() const;
    Node* getParent() const { return parent_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }
    uint64_t orderOfArrival() const { return arrival_; }
    // The scene this node is in, or null.
    Node* rootNode();

    // Geometry.
    AffineTransform nodeToParentTransform() const;
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    // The content rectangle through the node's own transform, axis-aligned, in the parent's
    // space. Hidden nodes keep their boxes.
    Rect getBoundingBox() const;
    // The same box in world (scene) space.
    Rect worldBoundingBox() const;

    // Life in the running scene.
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Stops every action and timer and drops every listener of this node and its subtree.
    void cleanup();

    // Actions.
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    int numberOfRunningActions() const;

    // Touch and key listeners tied to this node (scene-graph priority).
    void addEventListener(std::shared_ptr<EventListener> listener);

    // Every-frame update, called with the frame's seconds while scheduled.
    virtual void update(float) {}
    void scheduleUpdate();
    void unscheduleUpdate();

    // [SECTION] selectors and scheduling
    // A member function taking the elapsed seconds. Scheduling the same selector again
    // updates its interval; a one-shot already pending stays one pending call.
    template <class T>
    void schedule(void (T::*selector)(float), float interval = 0, unsigned repeat = kRepeatForever,
                  float delay = 0) {
        T* self = static_cast<T*>(this);
        scheduleKeyed([self, selector](float dt) { (self->*selector)(dt); }, selectorKey(selector),
                      interval, repeat, delay);
    }
    template <class T>
    void scheduleOnce(void (T::*selector)(float), float delay) {
        schedule(selector, 0, 0, delay);
    }
    template <class T>
    void unschedule(void (T::*selector)(float)) {
        unscheduleKeyed(selectorKey(selector));
    }
    template <class T>
    bool isScheduled(void (T::*selector)(float)) const {
        return isScheduledKeyed(selectorKey(selector));
    }
    // The same with a callback and a key of the caller's choice.
    void scheduleKeyed(std::function<void(float)> fn, const std::string& key, float interval,
                       unsigned repeat, float delay);
    void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
        scheduleKeyed(std::move(fn), key, 0, 0, delay);
    }
    void unscheduleKeyed(const std::string& key);
    bool isScheduledKeyed(const std::string& key) const;
    void unscheduleAllCallbacks();

    template <class T>
    static std::string selectorKey(void (T::*selector)(float)) {
        unsigned char bytes[sizeof selector];
        std::memcpy(bytes, &selector, sizeof selector);
        static const char* hex = "0123456789abcdef";
        std::string key = typeid(T).name();
        key.push_back('#');
        for (unsigned char b : bytes) {
            key.push_back(hex[b >> 4]);
            key.push_back(hex[b & 15]);
        }
        return key;
    }

    // Drawing: the renderer walks the tree and asks each visible node to draw itself with
    // its world transform.
    virtual void draw(Renderer&, const AffineTransform&) {}

protected:
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    Pose pose_;
    int opacity_ = 255;
    Color3B color_;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    int tag_ = -1;
    std::string name_;

private:
    std::vector<Node*> children_;
    Node* parent_ = nullptr;
    int z_ = 0;
    uint64_t arrival_ = 0;
    bool running_ = false;
};

// [SECTION] Scene, Layer, LayerColor
// A node the size of the window whose position is its lower-left corner.
class Scene : public Node {
public:
    bool init() override;
    const char* kind() const override { return "Scene"; }
    // The class of the scene's first layer, which names the screen.
    std::string className() const override;
};

class Layer : public Node {
public:
    bool init() override;
    const char* kind() const override { return "Layer"; }
};

class LayerColor : public Layer {
public:
    explicit LayerColor(Color4B c = {0, 0, 0, 0}) : fill_(c) {}
    bool init() override;
    bool initWithColor(Color4B c, Size size);
    const char* kind() const override { return "LayerColor"; }
    void draw(Renderer& r, const AffineTransform& world) override;
    Color4B fillColor() const { return {color_.r, color_.g, color_.b, uint8_t(opacity_)}; }

private:
    Color4B fill_;
};

}  // namespace engine
