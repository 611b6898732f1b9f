// Frame statistics: percentiles by nearest rank over whole microseconds, the worst frame kept
// with its scene on each clock, and frames too long for the histogram still counted.
#include <gtest/gtest.h>
#include <time.h>

#include "engine/frame_stats.h"

using engine::FrameStats;

TEST(FrameStats, PercentilesAndTheWorstFrame) {
    FrameStats stats;
    EXPECT_EQ(stats.summary().frames, 0u);
    EXPECT_EQ(stats.quantileMs(0.99), 0);
    // 98 frames of 1 ms (0.5 ms of CPU), one of 3 ms that cost 2.5 ms of CPU while the scene
    // was built, one of 40 ms (half of it decoding, 1 ms of CPU: the thread was set aside).
    for (int i = 0; i < 98; ++i) stats.add(0.001, 0.0005, 0, i / 60.0, "Mainscreen", "");
    stats.add(0.003, 0.0025, 0, 98 / 60.0, "LevelScreen", "Girl_HandSpa");
    stats.add(0.040, 0.001, 0.020, 99 / 60.0, "Mainscreen", "LevelScreen");
    FrameStats::Summary s = stats.summary();
    EXPECT_EQ(s.frames, 100u);
    EXPECT_DOUBLE_EQ(s.medianMs, 1);
    EXPECT_DOUBLE_EQ(s.p99Ms, 3);
    EXPECT_DOUBLE_EQ(stats.quantileMs(1), 40);
    EXPECT_DOUBLE_EQ(s.worstMs, 40);
    EXPECT_DOUBLE_EQ(s.worstDecodeMs, 20);
    EXPECT_DOUBLE_EQ(s.decodeMs, 20);
    EXPECT_DOUBLE_EQ(s.worstTime, 99 / 60.0);
    EXPECT_EQ(s.worstScene, "Mainscreen");
    EXPECT_EQ(s.worstIncoming, "LevelScreen");

    // The CPU's worst frame is its own, not the wall clock's.
    EXPECT_DOUBLE_EQ(s.cpuMedianMs, 0.5);
    EXPECT_DOUBLE_EQ(s.cpuP99Ms, 1);
    EXPECT_DOUBLE_EQ(s.cpuWorstMs, 2.5);
    EXPECT_DOUBLE_EQ(s.cpuWorstTime, 98 / 60.0);
    EXPECT_EQ(s.cpuWorstScene, "LevelScreen");
    EXPECT_EQ(s.cpuWorstIncoming, "Girl_HandSpa");
    EXPECT_NEAR(s.cpuMs, 98 * 0.5 + 2.5 + 1, 1e-9);

    // A frame past the histogram's end is the worst exactly and counts in the top bucket.
    stats.add(5.0, 4.0, 0, 2, "LevelScreen", "");
    EXPECT_DOUBLE_EQ(stats.summary().worstMs, 5000);
    EXPECT_DOUBLE_EQ(stats.quantileMs(1), 1000);
    EXPECT_DOUBLE_EQ(stats.cpuQuantileMs(1), 1000);
    EXPECT_DOUBLE_EQ(stats.summary().cpuWorstMs, 4000);
    EXPECT_EQ(stats.summary().worstScene, "LevelScreen");

    stats.reset();
    EXPECT_EQ(stats.summary().frames, 0u);
    EXPECT_EQ(stats.summary().cpuMs, 0);
}

TEST(FrameStats, ThreadCpuTimeCountsThisThreadsWorkOnly) {
    // Busy for a while: the thread's own time grows about as the wall clock does; asleep it
    // hardly grows at all.
    double start = engine::ThreadCpuSeconds();
    volatile double sink = 0;
    for (int i = 0; i < 20000000; ++i) sink = sink + i * 0.5;
    double busy = engine::ThreadCpuSeconds() - start;
    EXPECT_GT(busy, 0);
    double before = engine::ThreadCpuSeconds();
    timespec nap{0, 50000000};
    nanosleep(&nap, nullptr);
    EXPECT_LT(engine::ThreadCpuSeconds() - before, 0.02);
}
