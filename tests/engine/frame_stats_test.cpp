// Frame statistics: percentiles by nearest rank over whole microseconds, the worst frame kept
// with its scene, and frames too long for the histogram still counted.
#include <gtest/gtest.h>

#include "engine/frame_stats.h"

using engine::FrameStats;

TEST(FrameStats, PercentilesAndTheWorstFrame) {
    FrameStats stats;
    EXPECT_EQ(stats.summary().frames, 0u);
    EXPECT_EQ(stats.quantileMs(0.99), 0);
    // 98 frames of 1 ms, one of 3 ms, one of 40 ms (half of it decoding) during a fade.
    for (int i = 0; i < 98; ++i) stats.add(0.001, 0, i / 60.0, "Mainscreen", "");
    stats.add(0.003, 0, 98 / 60.0, "Mainscreen", "");
    stats.add(0.040, 0.020, 99 / 60.0, "Mainscreen", "LevelScreen");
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

    // A frame past the histogram's end is the worst exactly and counts in the top bucket.
    stats.add(5.0, 0, 2, "LevelScreen", "");
    EXPECT_DOUBLE_EQ(stats.summary().worstMs, 5000);
    EXPECT_DOUBLE_EQ(stats.quantileMs(1), 1000);
    EXPECT_EQ(stats.summary().worstScene, "LevelScreen");

    stats.reset();
    EXPECT_EQ(stats.summary().frames, 0u);
}
