// What frames cost on the wall clock: each frame's update and drawing, and how much of that
// the main thread spent decoding pictures (or waiting for a decode). Kept as a histogram of
// whole microseconds, so a run of any length stays small, plus the worst frame exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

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
    };

    // One frame of `seconds`, `decodeSeconds` of it decoding, ending at game time `gameTime`.
    void add(double seconds, double decodeSeconds, double gameTime, const std::string& scene,
             const std::string& incoming);
    Summary summary() const;
    // The `q`-quantile (0..1) by nearest rank, in milliseconds; 0 with no frames.
    double quantileMs(double q) const;
    void reset();

private:
    // Frames longer than this share the last bucket; the worst is kept exactly anyway.
    static constexpr size_t kMaxMicros = 1000000;
    static constexpr size_t kFirst = 4096;
    std::vector<uint32_t> micros_;
    uint64_t frames_ = 0;
    double decodeSeconds_ = 0;
    double worst_ = -1, worstTime_ = 0, worstDecode_ = 0;
    std::string worstScene_, worstIncoming_;
};

}  // namespace engine
