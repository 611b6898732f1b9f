// Actions: timed changes of a node (move, scale, rotate, fade, jump, frame animation),
// instants (show, hide, call back) and their combinations (sequence, spawn, repeat, ease).
// An interval action's first step starts it at progress 0; it then advances by each frame's
// seconds and ends at progress 1 exactly once.
//
// Sections: base classes · instants · intervals · combinations · easing · factories
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace engine {

// Only pointers to these two types are held here, so declarations are enough. A shared_ptr, unlike
// a unique_ptr, can be destroyed where its type is incomplete.
class Node;
class Texture;

// [SECTION] base classes
class Action {
public:
    // Actions are owned and deleted through base pointers.
    virtual ~Action() = default;
    // The target is borrowed, never owned. Overrides call this version first and then record the
    // node's starting state, which also makes a stopped action ready to run again.
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    // Applies progress t in [0, 1].
    virtual void update(float t) = 0;
    // Asked by the manager, and by RepeatForever of its inner action. Sequence, Spawn, Repeat and
    // EaseAction go by durations instead and don't ask their children.
    virtual bool isDone() const = 0;
    // A null target_ marks the action as stopped. Combinations test it after running a child,
    // since a callback may have stopped them.
    virtual void stop() { target_ = nullptr; }
    virtual float duration() const { return 0; }
    Node* target() const { return target_; }
    void setTag(int t) { tag_ = t; }
    int tag() const { return tag_; }

protected:
    Node* target_ = nullptr;
    int tag_ = -1;
};

// What the combinations accept, because they must know how long a child lasts. RepeatForever is
// not one, so the compiler rejects it inside a sequence.
class FiniteTimeAction : public Action {
public:
    float duration() const override { return duration_; }

protected:
    // Fixed once the constructor is done: Sequence and Repeat compute their time lines from it and
    // would not notice a later change.
    float duration_ = 0;
};

// Has a duration of 0. Added on its own it runs in its first step(); inside a combination only
// update(1) is called, and done_ stays false.
class ActionInstant : public FiniteTimeAction {
public:
    void step(float) override {
        update(1);
        done_ = true;
    }
    bool isDone() const override { return done_; }
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        // Lets a finished instant run again.
        done_ = false;
    }

private:
    bool done_ = false;
};

// Can be driven in two ways. The manager calls step(), which keeps the clock and turns it into
// progress. A combination calls update() with progress it worked out itself, and then elapsed_
// stays 0.
class ActionInterval : public FiniteTimeAction {
public:
    // Negative and NaN durations become 0, so such an action completes in its first step.
    explicit ActionInterval(float d) { duration_ = d > 0 ? d : 0; }
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        elapsed_ = 0;
        firstTick_ = true;
    }
    void step(float dt) override;
    bool isDone() const override;
    float elapsed() const { return elapsed_; }

protected:
    // Summed in double, because adding many small frame times in float would drift; elapsed()
    // rounds it to float.
    double elapsed_ = 0;
    // True until the first step after a start.
    bool firstTick_ = true;
};

// [SECTION] instants
class Show : public ActionInstant {
public:
    void update(float) override;
};
class Hide : public ActionInstant {
public:
    void update(float) override;
};
// The callback runs once per round when the action is repeated, so it must bear being called more
// than once.
class CallFunc : public ActionInstant {
public:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void update(float) override;

private:
    std::function<void()> fn_;
};

// [SECTION] intervals
class DelayTime : public ActionInterval {
public:
    using ActionInterval::ActionInterval;
    // Has nothing to apply. The delay works through its duration alone, which pushes back the
    // children after it in a sequence.
    void update(float) override {}
};

class MoveTo : public ActionInterval {
public:
    MoveTo(float d, Vec2 to) : ActionInterval(d), to_(to) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // delta_ is computed at the start for an absolute move and given up front for a relative one,
    // which never reads to_. previous_ is the last position this action wrote.
    Vec2 to_, start_, delta_, previous_;
    bool relative_ = false;
};

// Relative moves add up when several run on one node at once.
class MoveBy : public MoveTo {
public:
    MoveBy(float d, Vec2 by) : MoveTo(d, {}) { delta_ = by, relative_ = true; }
};

// Moves relative to where the node stands at the start. height_ is added to y at the peak of each
// jump, on top of the straight path along delta_.
class JumpBy : public ActionInterval {
public:
    JumpBy(float d, Vec2 by, float height, int jumps)
        : ActionInterval(d), delta_(by), height_(height), jumps_(jumps) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec2 delta_, start_, previous_;
    float height_;
    int jumps_;
};

// Interpolates from the scale found at the start, each axis on its own. It writes absolute values,
// so of two running on one node the later entry wins.
class ScaleTo : public ActionInterval {
public:
    ScaleTo(float d, float s) : ActionInterval(d), endX_(s), endY_(s) {}
    ScaleTo(float d, float sx, float sy) : ActionInterval(d), endX_(sx), endY_(sy) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float endX_, endY_, startX_ = 1, startY_ = 1;
};

// Turns to an angle by the shorter way, while RotateBy turns by the full amount given, including
// whole turns.
class RotateTo : public ActionInterval {
public:
    RotateTo(float d, float angle) : ActionInterval(d), end_(angle) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float end_, start_ = 0, diff_ = 0;
};

// Unlike MoveBy, it does not pick up changes by other actions: each update writes start_ + delta_
// * t, so two of these on one node don't add up.
class RotateBy : public ActionInterval {
public:
    RotateBy(float d, float angle) : ActionInterval(d), delta_(angle) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float delta_, start_ = 0;
};

// Fades from the opacity the node has at the start, which replaces the initial 255 here.
class FadeTo : public ActionInterval {
public:
    FadeTo(float d, int opacity) : ActionInterval(d), end_(opacity) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    int end_, start_ = 255;
};

// Does not make the node transparent first. A node already at 255 shows no change, so set its
// opacity to 0 beforehand.
class FadeIn : public FadeTo {
public:
    explicit FadeIn(float d) : FadeTo(d, 255) {}
};
class FadeOut : public FadeTo {
public:
    explicit FadeOut(float d) : FadeTo(d, 0) {}
};

// Shows the pictures in turn on a sprite, each for `delayPerFrame` seconds.
class Animate : public ActionInterval {
public:
    Animate(std::vector<std::string> frames, float delayPerFrame, unsigned loops = 1,
            bool restoreOriginalFrame = false);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    std::vector<std::string> frames_;
    // The frames' pictures, asked for when the animation starts so they are decoded ahead.
    std::vector<std::shared_ptr<Texture>> pictures_;
    unsigned loops_;
    bool restore_;
    // The texture name found at the start. It is read on every start but used only when restore_
    // is set.
    std::string original_;
    // The index of the frame last set, or -1 for none yet.
    int shown_ = -1;
};

// [SECTION] combinations
class Sequence : public ActionInterval {
public:
    explicit Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> actions);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    // Owned here, in the order they play.
    std::vector<std::unique_ptr<FiniteTimeAction>> actions_;
    std::vector<float> ends_;  // cumulative end times
    // Counts of children started and finished. While playing, they are equal or started_ is one
    // ahead, and the child at finished_ is then the one in progress.
    size_t started_ = 0, finished_ = 0;
    // Set once a zero-length last child has run, since that child is never counted as finished.
    bool lastFired_ = false;
};

class Spawn : public ActionInterval {
public:
    explicit Spawn(std::vector<std::unique_ptr<FiniteTimeAction>> actions);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    std::vector<std::unique_ptr<FiniteTimeAction>> actions_;
    // One flag per child, filled at each start and empty before the first.
    std::vector<bool> finished_;
};

class Repeat : public ActionInterval {
public:
    Repeat(std::unique_ptr<FiniteTimeAction> inner, unsigned times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    std::unique_ptr<FiniteTimeAction> inner_;
    // done_ counts completed rounds, so it is also the index of the round in progress.
    unsigned times_, done_ = 0;
};

// Steps its inner action instead of passing it progress, because it needs the inner clock to see
// how far a round ran over. That is why it takes an ActionInterval.
class RepeatForever : public Action {
public:
    explicit RepeatForever(std::unique_ptr<ActionInterval> inner) : inner_(std::move(inner)) {}
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Never driven by progress: an endless action has none.
    void update(float) override {}
    bool isDone() const override { return false; }
    void stop() override;

private:
    std::unique_ptr<ActionInterval> inner_;
};

// [SECTION] easing
class EaseAction : public ActionInterval {
public:
    enum class Curve { BackIn, BackOut, BackInOut };
    EaseAction(std::unique_ptr<ActionInterval> inner, Curve curve);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    // Depends on its arguments alone. Values between the end points may leave [0, 1].
    static float ease(Curve curve, float t);

private:
    std::unique_ptr<ActionInterval> inner_;
    Curve curve_;
};

// [SECTION] factories: short names that read like the timelines they build.
namespace act {

using Ptr = std::unique_ptr<FiniteTimeAction>;

// The factories return the concrete type instead of Ptr, so that their results also fit parameters
// that ask for an ActionInterval. easeBackOut(moveTo(...)) compiles, while easeBackOut(show())
// does not.
template <class T, class... Args>
std::unique_ptr<T> make(Args&&... args) {
    return std::make_unique<T>(std::forward<Args>(args)...);
}
inline std::unique_ptr<MoveTo> moveTo(float d, Vec2 p) {
    return make<MoveTo>(d, p);
}
inline std::unique_ptr<MoveBy> moveBy(float d, Vec2 p) {
    return make<MoveBy>(d, p);
}
inline std::unique_ptr<JumpBy> jumpBy(float d, Vec2 p, float h, int n) {
    return make<JumpBy>(d, p, h, n);
}
inline std::unique_ptr<ScaleTo> scaleTo(float d, float s) {
    return make<ScaleTo>(d, s);
}
inline std::unique_ptr<ScaleTo> scaleTo(float d, float sx, float sy) {
    return make<ScaleTo>(d, sx, sy);
}
inline std::unique_ptr<RotateTo> rotateTo(float d, float a) {
    return make<RotateTo>(d, a);
}
inline std::unique_ptr<RotateBy> rotateBy(float d, float a) {
    return make<RotateBy>(d, a);
}
inline std::unique_ptr<FadeIn> fadeIn(float d) {
    return make<FadeIn>(d);
}
inline std::unique_ptr<FadeOut> fadeOut(float d) {
    return make<FadeOut>(d);
}
inline std::unique_ptr<FadeTo> fadeTo(float d, int o) {
    return make<FadeTo>(d, o);
}
inline std::unique_ptr<DelayTime> delay(float d) {
    return make<DelayTime>(d);
}
inline std::unique_ptr<Show> show() {
    return make<Show>();
}
inline std::unique_ptr<Hide> hide() {
    return make<Hide>();
}
inline std::unique_ptr<CallFunc> callFunc(std::function<void()> fn) {
    return make<CallFunc>(std::move(fn));
}
inline std::unique_ptr<Animate> animate(std::vector<std::string> frames, float delayPerFrame,
                                        unsigned loops = 1, bool restore = false) {
    return make<Animate>(std::move(frames), delayPerFrame, loops, restore);
}

// Collects the children by moving them in. An initializer list would not do, because its elements
// can only be copied and a unique_ptr can't be. The comma fold keeps the arguments in the order
// written.
template <class... A>
std::vector<Ptr> list(A&&... a) {
    std::vector<Ptr> v;
    (v.push_back(std::forward<A>(a)), ...);
    return v;
}
// Children play in argument order and belong to the sequence; a named pointer has to be passed
// with std::move.
template <class... A>
std::unique_ptr<Sequence> sequence(A&&... a) {
    return make<Sequence>(list(std::forward<A>(a)...));
}
template <class... A>
std::unique_ptr<Spawn> spawn(A&&... a) {
    return make<Spawn>(list(std::forward<A>(a)...));
}
// Takes any finite action, instants included, while repeatForever needs an interval. To loop an
// instant, wrap it in a sequence.
inline std::unique_ptr<Repeat> repeat(Ptr a, unsigned times) {
    return make<Repeat>(std::move(a), times);
}
inline std::unique_ptr<RepeatForever> repeatForever(std::unique_ptr<ActionInterval> a) {
    return make<RepeatForever>(std::move(a));
}
// An eased action is itself an ActionInterval, so it can be eased again, repeated or put in a
// sequence.
inline std::unique_ptr<EaseAction> easeBackIn(std::unique_ptr<ActionInterval> a) {
    return make<EaseAction>(std::move(a), EaseAction::Curve::BackIn);
}
inline std::unique_ptr<EaseAction> easeBackOut(std::unique_ptr<ActionInterval> a) {
    return make<EaseAction>(std::move(a), EaseAction::Curve::BackOut);
}
inline std::unique_ptr<EaseAction> easeBackInOut(std::unique_ptr<ActionInterval> a) {
    return make<EaseAction>(std::move(a), EaseAction::Curve::BackInOut);
}

}  // namespace act

// Runs every action of every running node once a frame. Removal is deferred to the end of
// the pass, so a callback may stop its own action or remove its own node.
class ActionManager {
public:
    // The manager owns the action. The returned pointer is for remove() and is valid only until
    // the action ends or is removed.
    Action* add(std::unique_ptr<Action> action, Node* target);
    void remove(Action* action);
    void removeAllFromTarget(Node* target);
    int countForTarget(const Node* target) const;
    void update(float dt);
    void clear();

private:
    struct Entry {
        // Borrowed. update() calls isRunning() on it while the entry is alive, so call
        // removeAllFromTarget() before the node is destroyed.
        Node* target;
        std::unique_ptr<Action> action;
        // False once the action has ended or was removed; the entry then waits for the sweep in
        // update().
        bool alive;
    };
    std::vector<Entry> entries_;
    // Tells clear() that update() is walking entries_, so the vector must not be emptied under it.
    bool updating_ = false;
};

}  // namespace engine
