// Timers: every frame, every N seconds, a number of repeats, an initial delay. A timer
// scheduled during a frame starts counting on the next one, so "once after 0 s" means the
// next frame. Timers run in the order they were scheduled; removal is deferred to the end of
// the pass, so a callback may unschedule itself or others.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;

class Scheduler {
public:
    using Callback = std::function<void(float)>;

    // With `repeat` extra runs after the first (0: once; kRepeatForever: until unscheduled).
    // Scheduling a key the target already has updates its interval and repeats but keeps its
    // pending time, so a pending one-shot stays one call.
    void schedule(Node* target, const std::string& key, Callback fn, float interval,
                  unsigned repeat, float delay);
    void unschedule(const Node* target, const std::string& key);
    void unscheduleAllForTarget(const Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    // Called once at the very end of every frame: whatever is scheduled from then on, between
    // frames or while the next frame's input is delivered, starts counting on the frame after.
    void endFrame() { ++frame_; }
    void update(float dt);
    void clear();

private:
    struct Timer {
        Node* target;
        std::string key;
        Callback fn;
        double interval;
        double delay;
        unsigned repeat;
        unsigned executed = 0;
        double elapsed = 0;
        bool useDelay;
        uint64_t createdFrame = 0;  // it starts counting on the frame after this one
        bool alive = true;
    };
    Timer* find(const Node* target, const std::string& key);
    std::vector<Timer> timers_;
    bool updating_ = false;
    uint64_t frame_ = 0;
};

}  // namespace engine
