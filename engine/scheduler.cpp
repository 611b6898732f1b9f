/*
 * Runs timed callbacks for nodes from one flat list. schedule() stamps a new timer with the
 * current frame, and update() passes over it until endFrame() has moved that number on.
 * Unscheduling only clears the alive flag; update() erases dead timers after its pass, so indexes
 * hold while callbacks run. Targets are raw pointers that update() dereferences, so a node must be
 * unscheduled before it is destroyed.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include "engine/node.h"

namespace engine {
namespace {
constexpr double kTimeEpsilon = 1e-6;
}

Scheduler::Timer* Scheduler::find(const Node* target, const std::string& key) {
    for (auto& t : timers_)
        if (t.alive && t.target == target && t.key == key) return &t;
    return nullptr;
}

void Scheduler::schedule(Node* target, const std::string& key, Callback fn, float interval,
                         unsigned repeat, float delay) {
    // The delay argument is ignored here, and runs already made count against the new repeat.
    if (Timer* t = find(target, key)) {
        t->interval = interval;
        t->repeat = repeat;
        t->fn = std::move(fn);
        return;
    }
    Timer t{target, key, std::move(fn), interval, delay, repeat};
    t.useDelay = delay > 0;
    t.createdFrame = frame_;
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const Node* target, const std::string& key) {
    for (auto& t : timers_)
        if (t.target == target && t.key == key) t.alive = false;
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
    for (auto& t : timers_)
        if (t.target == target) t.alive = false;
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
        return t.alive && t.target == target && t.key == key;
    });
}

void Scheduler::update(float dt) {
    updating_ = true;
    // Timers added by callbacks land past this count and wait for a later pass.
    size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        {
            Timer& t = timers_[i];
            if (!t.alive || t.createdFrame == frame_ || !t.target->isRunning()) continue;
            t.elapsed += dt;
        }
        // The callback may schedule (growing the vector), so re-index after each call.
        auto fire = [&](float arg) {
            // Called through a copy, since the callback may reallocate the list or replace its own
            // stored function.
            Callback fn = timers_[i].fn;
            fn(arg);
        };
        if (timers_[i].useDelay) {
            if (timers_[i].elapsed + kTimeEpsilon < timers_[i].delay) continue;
            float arg = float(timers_[i].elapsed);
            // Time past the delay counts toward the first interval: 1.2 s against a delay of 1
            // leaves 0.2.
            timers_[i].elapsed -= timers_[i].delay;
            timers_[i].useDelay = false;
            timers_[i].executed++;
            fire(arg);
        } else {
            if (timers_[i].elapsed + kTimeEpsilon < timers_[i].interval) continue;
            float arg = float(timers_[i].elapsed);
            // Overshoot is dropped here, so a long frame fires once, not several times.
            timers_[i].elapsed = 0;
            timers_[i].executed++;
            fire(arg);
        }
        Timer& t = timers_[i];
        // With repeat 2 the timer ends after its third run.
        if (t.alive && t.repeat != kRepeatForever && t.executed > t.repeat) t.alive = false;
    }
    updating_ = false;
    std::erase_if(timers_, [](const Timer& t) { return !t.alive; });
}

void Scheduler::clear() {
    for (auto& t : timers_) t.alive = false;
    if (!updating_) timers_.clear();
}

}  // namespace engine
