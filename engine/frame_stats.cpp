/*
 * Counts frame times in one-microsecond buckets and derives quantiles from the counts. add() also
 * keeps the slowest frame with its details, which summary() reports beside the quantiles.
 */
#include "engine/frame_stats.h"

#include <algorithm>
#include <cmath>

namespace engine {

void FrameStats::add(double seconds, double decodeSeconds, double gameTime,
                     const std::string& scene, const std::string& incoming) {
    // Written as a negation so that NaN becomes 0 as well as negative times.
    if (!(seconds >= 0)) seconds = 0;
    auto us = size_t(std::min(double(kMaxMicros), std::floor(seconds * 1e6)));
    if (micros_.size() <= us)
        micros_.resize(std::min(kMaxMicros + 1, std::max({us + 1, micros_.size() * 2, kFirst})));
    ++micros_[us];
    ++frames_;
    decodeSeconds_ += decodeSeconds;
    // worst_ starts at -1, so even a first frame of 0 s is recorded; on a tie the earlier frame
    // stays.
    if (seconds > worst_) {
        worst_ = seconds;
        worstTime_ = gameTime;
        worstDecode_ = decodeSeconds;
        worstScene_ = scene;
        worstIncoming_ = incoming;
    }
}

double FrameStats::quantileMs(double q) const {
    if (frames_ == 0) return 0;
    // Nearest rank: the smallest value with at least q of the frames at or below it.
    auto rank = uint64_t(std::ceil(std::clamp(q, 0.0, 1.0) * double(frames_)));
    // A rank of 0 would match the first bucket even when it is empty. For five frames the median
    // has rank ceil(2.5) = 3.
    rank = std::max<uint64_t>(rank, 1);
    uint64_t seen = 0;
    for (size_t us = 0; us < micros_.size(); ++us) {
        seen += micros_[us];
        if (seen >= rank) return double(us) / 1000.0;
    }
    return double(micros_.size() - 1) / 1000.0;
}

FrameStats::Summary FrameStats::summary() const {
    Summary s;
    s.frames = frames_;
    // Returns zeros before the starting worst_ of -1 could show up as -1000 ms.
    if (frames_ == 0) return s;
    s.medianMs = quantileMs(0.5);
    s.p99Ms = quantileMs(0.99);
    s.worstMs = worst_ * 1000;
    s.worstTime = worstTime_;
    s.worstDecodeMs = worstDecode_ * 1000;
    s.worstScene = worstScene_;
    s.worstIncoming = worstIncoming_;
    s.decodeMs = decodeSeconds_ * 1000;
    return s;
}

void FrameStats::reset() {
    *this = FrameStats();
}

}  // namespace engine
