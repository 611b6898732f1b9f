// Timing follows one rule: an interval action's progress is its elapsed time over its
// duration, clamped to [0, 1]; the first step only starts it (progress 0), so an action run
// during frame N ends on frame N + duration·60.
//
// Sections: intervals · instants · moves, scales, turns and fades · frame animation · sequences and
// spawns · repeats · easing · the action manager
#include "engine/action.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace engine {
namespace {

// Frames of exactly 1/60 s add up to a little less than whole seconds in floating point.
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

// [SECTION] intervals

void ActionInterval::step(float dt) {
    // The first step discards its dt, because that time passed before the action had applied
    // anything. RepeatForever relies on this and passes a zero step to get past it.
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0;
    } else {
        elapsed_ += dt;
    }
    // A zero duration counts as complete at once and avoids dividing by zero.
    double t = duration_ <= 0 ? 1.0 : elapsed_ / duration_;
    // Uses the same tolerance as isDone(). Without it, an action could be reported done and
    // removed with its last progress slightly below 1, leaving the node just short of its end
    // value.
    if (elapsed_ + kTimeEpsilon >= duration_) t = 1.0;
    update(float(std::clamp(t, 0.0, 1.0)));
}

// The firstTick_ test keeps a zero-length action from counting as done before it has been stepped
// once, so its update(1) still happens.
bool ActionInterval::isDone() const {
    return !firstTick_ && elapsed_ + kTimeEpsilon >= duration_;
}

// [SECTION] instants

void Show::update(float) {
    target_->setVisible(true);
}
void Hide::update(float) {
    target_->setVisible(false);
}
void CallFunc::update(float) {
    // Calling an empty std::function throws, so an empty callback is skipped.
    if (fn_) fn_();
}

// [SECTION] moves, scales, turns and fades

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
    // A relative move already got its delta_ in the constructor. An absolute one can work it out
    // only now, from where the node stands when the action starts.
    if (!relative_) delta_ = to_ - start_;
}

// An absolute move writes the position outright and overrides what others did to the node. A
// relative one first shifts start_ by whatever moved since its last write. With a delta of 100 and
// t = 0.5, a node pushed 10 by another action lands at 60, not 50.
void MoveTo::update(float t) {
    if (relative_) {
        // Another action moved the node meanwhile: carry its displacement along.
        Vec2 current = target_->getPosition();
        start_ = start_ + (current - previous_);
    }
    Vec2 p = start_ + delta_ * t;
    target_->setPosition(p);
    // Remembers the action's own write, so that the next call can tell it from foreign movement.
    previous_ = p;
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

// Adds one parabola per jump to a straight move by delta_. The term 4·frac·(1 - frac) is 0 at both
// ends of a jump and 1 in its middle. With 2 jumps, t = 0.25 gives frac 0.5 and the full height,
// and t = 0.5 gives frac 0, on the base line.
void JumpBy::update(float t) {
    float frac = std::fmod(t * float(jumps_), 1.0f);
    // Lands exactly on the base line at the end, and an ease that runs past 1 starts no further
    // jump.
    if (t >= 1.0f) frac = 0;
    float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    float x = delta_.x * t;
    Vec2 current = target_->getPosition();
    // As in a relative move, displacement by other actions is carried into start_, so a jump and a
    // MoveBy on one node add up.
    start_ = start_ + (current - previous_);
    Vec2 p = start_ + Vec2(x, y);
    target_->setPosition(p);
    previous_ = p;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // Drops whole turns, so start_ lies strictly between -360 and 360 and keeps its sign: 730
    // becomes 10.
    start_ = start_ > 0 ? std::fmod(start_, 360.0f) : std::fmod(start_, -360.0f);
    diff_ = end_ - start_;
    // Takes the shorter way round. From 350 to 10 the difference is -340, which becomes +20, so
    // the node ends at 370, the same direction as 10. One correction is enough for target angles
    // from -180 to 180; a target of 720 from 0 still turns a full 360.
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}

void RotateTo::update(float t) {
    target_->setRotation(start_ + diff_ * t);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    target_->setRotation(start_ + delta_ * t);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    // Computes in double and rounds to the nearest whole opacity; a plain cast would cut the
    // fraction off.
    target_->setOpacity(int(std::lround(start_ + (end_ - start_) * double(t))));
}

Animate::Animate(std::vector<std::string> frames, float delayPerFrame, unsigned loops,
                 bool restoreOriginalFrame)
    : ActionInterval(delayPerFrame * float(frames.size()) * float(loops)),
      frames_(std::move(frames)),
      loops_(loops),
      restore_(restoreOriginalFrame) {}

// [SECTION] frame animation

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Forces the first update to set a texture, also when the action is replayed.
    shown_ = -1;
    if (auto* s = dynamic_cast<Sprite*>(target)) original_ = s->getTextureName();
    // Asked for on the first start only; replays reuse the pictures held here.
    if (pictures_.empty()) pictures_ = TextureCache::instance().prefetch(frames_);
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (!sprite || frames_.empty()) return;
    size_t total = frames_.size() * loops_;
    // Maps progress to a running picture number across all loops. With 3 frames and 2 loops, t =
    // 0.5 gives 3, which is frame 0 of the second loop. At t = 1 the product is 6, one past the
    // end, so it is held at 5, the last frame.
    size_t index = std::min(total - 1, size_t(t * float(total)));
    int frame = int(index % frames_.size());
    // Several updates usually fall on the same picture, so the texture is set only when the frame
    // changes.
    if (frame != shown_) {
        sprite->setTexture(frames_[size_t(frame)]);
        shown_ = frame;
    }
}

// Restores the picture on an early stop as well as at the normal end. This has to come before the
// base stop(), which clears target_.
void Animate::stop() {
    if (restore_ && target_) {
        if (auto* s = dynamic_cast<Sprite*>(target_)) s->setTexture(original_);
    }
    ActionInterval::stop();
}

// Stores each child's end on the common time line. Durations 1, 0 and 2 give ends 1, 1 and 3, so
// an instant has a span of zero. The children must not be null, since each one's duration is read
// here.
Sequence::Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> actions)
    : ActionInterval(0), actions_(std::move(actions)) {
    float total = 0;
    for (auto& a : actions_) {
        total += a->duration();
        ends_.push_back(total);
    }
    duration_ = total;
}

// [SECTION] sequences and spawns

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    started_ = finished_ = 0;
    lastFired_ = false;
}

// Plays every child whose span has been reached, in order, so instants between two frames
// still run, each exactly once. The last child gets its progress unclamped, so an ease that
// overshoots moves it past its end and back.
void Sequence::update(float t) {
    float now = t * duration_;
    // Starts at the first unfinished child, so finished ones are not replayed even when an ease
    // moves t backwards. With durations 1, 0 and 2 and a jump to t = 0.5, now is 1.5: the first
    // child gets update(1), the instant runs, and the third gets (1.5 - 1) / 2 = 0.25.
    for (size_t i = finished_; i < actions_.size(); ++i) {
        float begin = i == 0 ? 0 : ends_[i - 1];
        float end = ends_[i];
        float span = end - begin;
        auto& a = *actions_[i];
        // Children start only when their turn comes, because startWithTarget() reads the node's
        // current state. A MoveTo started together with the sequence would begin from the position
        // before the earlier moves.
        if (started_ <= i) {
            a.startWithTarget(target_);
            started_ = i + 1;
        }
        bool last = i + 1 == actions_.size();
        // The t >= 1 test finishes these children even if rounding leaves now just below end. The
        // last child is left out and stays unfinished until stop().
        if (!last && (t >= 1 || now + 1e-6f >= end)) {
            a.update(1);
            a.stop();
            finished_ = i + 1;
            // A callback may have stopped this sequence.
            if (!target_) return;
            continue;
        }
        // A child without a span has no progress to divide by. As the last child it would fire on
        // every further update, so lastFired_ limits it to one run.
        if (span > 0) {
            a.update((now - begin) / span);
        } else if (!lastFired_ && (t >= 1 || now + 1e-6f >= begin)) {
            lastFired_ = true;
            a.update(1);
        }
        break;
    }
}

// At most one child is in progress, the one at index finished_, and it must be stopped too so that
// an Animate there can restore its picture.
void Sequence::stop() {
    if (started_ > finished_) actions_[finished_]->stop();
    started_ = finished_ = actions_.size();
    ActionInterval::stop();
}

Spawn::Spawn(std::vector<std::unique_ptr<FiniteTimeAction>> actions)
    : ActionInterval(0), actions_(std::move(actions)) {
    // The longest child sets the length.
    for (auto& a : actions_) duration_ = std::max(duration_, a->duration());
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) a->startWithTarget(target);
}

// Each child gets progress on its own time scale. With children of 1 s and 2 s and t = 0.75, now
// is 1.5: the first is given update(1) and stopped, the second gets 0.75.
void Spawn::update(float t) {
    float now = t * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        auto& a = *actions_[i];
        float d = a.duration();
        if (t >= 1 || d <= 0 || now + 1e-6f >= d) {
            a.update(1);
            a.stop();
            finished_[i] = true;
            if (!target_) return;
        } else {
            a.update(now / d);
        }
    }
}

void Spawn::stop() {
    // Children that ended were already stopped in update(). An empty finished_ means the spawn was
    // never started.
    for (size_t i = 0; i < actions_.size(); ++i)
        if (!finished_.empty() && !finished_[i]) actions_[i]->stop();
    ActionInterval::stop();
}

// The duration is read before inner is moved from, because the base class is initialised first.
Repeat::Repeat(std::unique_ptr<FiniteTimeAction> inner, unsigned times)
    : ActionInterval(inner->duration() * float(times)), inner_(std::move(inner)), times_(times) {}

// [SECTION] repeats

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

// Closes every round that now has passed, then updates the current one. With a 0.5 s inner action,
// 4 times and t = 0.6, now is 1.2: two rounds are closed and the third gets (1.2 - 1.0) / 0.5 =
// 0.4. An inner action of zero length runs all its rounds in the first call.
void Repeat::update(float t) {
    if (times_ == 0) return;
    float d = inner_->duration();
    float now = t * duration_;
    while (done_ < times_) {
        float end = d * float(done_ + 1);
        if (t >= 1 || d <= 0 || now + 1e-6f >= end) {
            inner_->update(1);
            inner_->stop();
            ++done_;
            // A callback in the inner action may have stopped this repeat, and restarting the
            // inner one would then pass it a null target.
            if (!target_) return;
            // A fresh start makes the inner action read the node again, so a repeated MoveBy
            // continues from where the last round ended.
            if (done_ < times_) inner_->startWithTarget(target_);
            continue;
        }
        inner_->update((now - d * float(done_)) / d);
        break;
    }
}

void Repeat::stop() {
    if (done_ < times_) inner_->stop();
    ActionInterval::stop();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    inner_->step(dt);
    if (!target_ || !inner_->isDone()) return;
    // Carry the time past the end into the next round, so the loop keeps its pace.
    double over = inner_->elapsed() - inner_->duration();
    Node* target = target_;
    inner_->stop();
    inner_->startWithTarget(target);
    // Uses up the first step, which ignores its dt; otherwise the carried time would be lost.
    inner_->step(0);
    if (over > 1e-6 && inner_->duration() > 0) inner_->step(float(over));
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

// The wrapper keeps the inner duration; only the progress passed on is bent.
EaseAction::EaseAction(std::unique_ptr<ActionInterval> inner, Curve curve)
    : ActionInterval(inner->duration()), inner_(std::move(inner)), curve_(curve) {}

// [SECTION] easing

void EaseAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

// The inner action is driven through update() alone, so its own clock stays at 0. It may receive
// progress below 0 or above 1.
void EaseAction::update(float t) {
    inner_->update(ease(curve_, t));
}

void EaseAction::stop() {
    inner_->stop();
    ActionInterval::stop();
}

float EaseAction::ease(Curve curve, float t) {
    constexpr float kOvershoot = 1.70158f;
    switch (curve) {
        case Curve::BackIn:
            // The end points are returned as they are, so rounding in the polynomial can't keep
            // the inner action from getting exactly 1.
            if (t <= 0 || t >= 1) return t;
            // Dips below 0 before rising: t = 0.5 gives about -0.088.
            return t * t * ((kOvershoot + 1) * t - kOvershoot);
        case Curve::BackOut: {
            if (t <= 0 || t >= 1) return t;
            float u = t - 1;
            // Mirrors BackIn and passes 1 before settling: t = 0.5 gives about 1.088.
            return u * u * ((kOvershoot + 1) * u + kOvershoot) + 1;
        }
        case Curve::BackInOut: {
            if (t <= 0 || t >= 1) return t;
            constexpr float s = kOvershoot * 1.525f;
            float u = t * 2;
            // Each half runs at double speed and covers half the way. t = 0.25 gives about -0.1,
            // and both halves meet at 0.5 when t = 0.5.
            if (u < 1) return (u * u * ((s + 1) * u - s)) / 2;
            u -= 2;
            return (u * u * ((s + 1) * u + s)) / 2 + 1;
        }
    }
    return t;
}

// [SECTION] the action manager

Action* ActionManager::add(std::unique_ptr<Action> action, Node* target) {
    Action* raw = action.get();
    raw->startWithTarget(target);
    entries_.push_back({target, std::move(action), true});
    return raw;
}

void ActionManager::remove(Action* action) {
    for (auto& e : entries_)
        if (e.action.get() == action && e.alive) {
            // Only marked dead here. Erasing would shift the entries under an update() that may be
            // running and could destroy the action whose callback asked for the removal.
            e.alive = false;
            e.action->stop();
        }
}

void ActionManager::removeAllFromTarget(Node* target) {
    for (auto& e : entries_)
        if (e.target == target && e.alive) {
            e.alive = false;
            e.action->stop();
        }
}

int ActionManager::countForTarget(const Node* target) const {
    int n = 0;
    // Dead entries awaiting the sweep don't count, and a sequence counts as one however many
    // children it has.
    for (const auto& e : entries_) n += (e.alive && e.target == target) ? 1 : 0;
    return n;
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Actions added during this pass start on the next frame.
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        // alive is tested first, because a dead entry's node may already be destroyed. Actions of
        // a node that isn't running are paused, not dropped: they get no dt and continue later.
        if (!entries_[i].alive || !entries_[i].target->isRunning()) continue;
        // The action keeps its address when entries_ reallocates, whereas a reference to the entry
        // would dangle. That is why entries_[i] is looked up again after step().
        Action* a = entries_[i].action.get();
        a->step(dt);
        // step() may have added entries (reallocating) or removed this one.
        if (entries_[i].alive && a->isDone()) {
            entries_[i].alive = false;
            a->stop();
        }
    }
    updating_ = false;
    // The one place where dead actions are destroyed singly, after no step is left on the call
    // stack.
    std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
}

void ActionManager::clear() {
    // Drops the actions without calling stop(), so an Animate does not put its original picture
    // back. During a pass the entries are only marked, and the sweep at its end removes them.
    for (auto& e : entries_) e.alive = false;
    if (!updating_) entries_.clear();
}

}  // namespace engine
