/*
 * Collects the cost of frames on two clocks and condenses it into medians, 99th percentiles and
 * worst cases. Each added frame goes into a wall series and a CPU series, which count it in a
 * bucket per microsecond and keep their own worst frame. The summary then walks those buckets.
 * Both series share one frame count, so they must be fed together.
 */
#include "engine/frame_stats.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

double ThreadCpuSeconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)
    timespec t{};
    // A failed call falls through to the steady clock.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
#endif
    // The browser's one thread: its CPU time is its wall time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FrameStats::Series::add(double seconds) {
    // Written this way round, the test also turns NaN into 0 before it can become an index.
    if (!(seconds >= 0)) seconds = 0;
    auto us = size_t(std::min(double(kMaxMicros), std::floor(seconds * 1e6)));
    // Growth at least doubles the buckets but stops at kMaxMicros + 1, which keeps the last index
    // valid: a first frame in bucket 5000 makes 5001 buckets, a next one in 5001 makes 10002.
    if (micros.size() <= us)
        micros.resize(std::min(kMaxMicros + 1, std::max({us + 1, micros.size() * 2, kFirst})));
    ++micros[us];
    total += seconds;
    // The worst starts at -1, so even a first frame of 0 seconds is recorded; on a tie the earlier
    // frame stays.
    if (seconds <= worst) return false;
    worst = seconds;
    return true;
}

double FrameStats::Series::quantileMs(double q, uint64_t frames) const {
    if (frames == 0) return 0;
    // Nearest rank: the smallest value with at least q of the frames at or below it.
    auto rank = uint64_t(std::ceil(std::clamp(q, 0.0, 1.0) * double(frames)));
    // With q = 0 the rank would be 0 and the loop would stop at bucket 0 even when that is empty.
    rank = std::max<uint64_t>(rank, 1);
    uint64_t seen = 0;
    for (size_t us = 0; us < micros.size(); ++us) {
        seen += micros[us];
        if (seen >= rank) return double(us) / 1000.0;
    }
    return double(micros.size() - 1) / 1000.0;
}

void FrameStats::add(double seconds, double cpuSeconds, double decodeSeconds, double gameTime,
                     const std::string& scene, const std::string& incoming) {
    ++frames_;
    decodeSeconds_ += decodeSeconds;
    for (Series* series : {&wall_, &cpu_}) {
        if (!series->add(series == &wall_ ? seconds : cpuSeconds)) continue;
        series->worstTime = gameTime;
        series->worstDecode = decodeSeconds;
        series->worstScene = scene;
        series->worstIncoming = incoming;
    }
}

FrameStats::Summary FrameStats::summary() const {
    Summary s;
    s.frames = frames_;
    // Without frames the worst is still -1 and would come out as -1000 ms.
    if (frames_ == 0) return s;
    s.medianMs = quantileMs(0.5);
    s.p99Ms = quantileMs(0.99);
    s.worstMs = wall_.worst * 1000;
    s.worstTime = wall_.worstTime;
    s.worstDecodeMs = wall_.worstDecode * 1000;
    s.worstScene = wall_.worstScene;
    s.worstIncoming = wall_.worstIncoming;
    s.decodeMs = decodeSeconds_ * 1000;
    s.cpuMedianMs = cpuQuantileMs(0.5);
    s.cpuP99Ms = cpuQuantileMs(0.99);
    s.cpuWorstMs = cpu_.worst * 1000;
    s.cpuWorstTime = cpu_.worstTime;
    s.cpuWorstScene = cpu_.worstScene;
    s.cpuWorstIncoming = cpu_.worstIncoming;
    s.cpuMs = cpu_.total * 1000;
    return s;
}

void FrameStats::reset() {
    *this = FrameStats();
}

}  // namespace engine
