// What frames cost: each frame's update and drawing on the wall clock and in the main thread's
// CPU time, and how much of the wall time the main thread spent decoding pictures (or waiting
// for a decode). The wall clock is what a player sees; the CPU time is the game's own cost,
// which on a loaded machine stays put while the wall clock swings with the scheduler. Each
// is kept as a histogram of whole microseconds, so a run of any length stays small, plus its
// worst frame exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The calling thread's CPU time so far, in seconds (the wall clock where a system cannot
// tell a thread's own time).
double ThreadCpuSeconds();

class FrameStats {
public:
    struct Summary {
        uint64_t frames = 0;
        double medianMs = 0, p99Ms = 0, worstMs = 0;
        // The worst frame: its game time stamp (end of the frame), the scene shown, the
        // scene coming in (empty when no transition played) and its decoding.
        double worstTime = 0, worstDecodeMs = 0;
        std::string worstScene, worstIncoming;
        double decodeMs = 0;  // decoding over every frame
        // The same in the main thread's CPU time: its quantiles, the frame that cost the most
        // (which need not be the worst on the wall clock) and the sum over every frame.
        double cpuMedianMs = 0, cpuP99Ms = 0, cpuWorstMs = 0;
        double cpuWorstTime = 0;
        std::string cpuWorstScene, cpuWorstIncoming;
        double cpuMs = 0;
    };

    // One frame of `seconds` on the wall clock and `cpuSeconds` of the main thread's time,
    // `decodeSeconds` of it decoding, ending at game time `gameTime`.
    void add(double seconds, double cpuSeconds, double decodeSeconds, double gameTime,
             const std::string& scene, const std::string& incoming);
    Summary summary() const;
    // The `q`-quantile (0..1) by nearest rank, in milliseconds; 0 with no frames.
    double quantileMs(double q) const { return wall_.quantileMs(q, frames_); }
    double cpuQuantileMs(double q) const { return cpu_.quantileMs(q, frames_); }
    void reset();

private:
    // One clock's frames: a histogram of whole microseconds and the worst frame with where it
    // happened.
    struct Series {
        std::vector<uint32_t> micros;
        double worst = -1, worstTime = 0, worstDecode = 0, total = 0;
        std::string worstScene, worstIncoming;
        // True when this frame is the worst so far.
        bool add(double seconds);
        double quantileMs(double q, uint64_t frames) const;
    };
    // Frames longer than this share the last bucket; the worst is kept exactly anyway.
    static constexpr size_t kMaxMicros = 1000000;
    static constexpr size_t kFirst = 4096;
    Series wall_, cpu_;
    uint64_t frames_ = 0;
    double decodeSeconds_ = 0;
};

}  // namespace engine
