/*
 * Tests the 16-bit logarithmic slopes, in which 256 steps double the slope, and the choice of
 * truncation points.
 */
#include "j2k/pipeline/blocks/slopes.h"

#include <gtest/gtest.h>

#include <array>

namespace j2k {
namespace {

TEST(Slopes, LogSlopesAreClampedAndInvertible) {
    EXPECT_EQ(SlopeToLogSlope(1.001f), 65536 - 32 * 256);
    EXPECT_EQ(SlopeToLogSlope(1e20f), 65535);
    EXPECT_EQ(SlopeToLogSlope(0), 2);
    EXPECT_NEAR(LogSlopeToSlope(65536 - 29 * 256), 8, 1e-3);
}

TEST(Slopes, OnlyPassesOnTheConvexHullAreTruncationPoints) {
    const std::array<std::uint32_t, 6> lengths = {0, 10, 10, 10, 10, 5};
    const std::array<float, 6> distortions = {100, 900, 10, 590, 50, -1};
    std::array<std::uint16_t, 6> slopes;
    ComputePassLogSlopes(lengths.data(), distortions.data(), slopes.data(), 6);
    // Pass 1 gives 900 / 10 = 90. Passes 2 and 3 merge into (10 + 590) / 20 = 30, because slopes
    // must fall; pass 5 gains nothing and gets 0.
    const std::array<std::uint16_t, 6> expected = {
        0, SlopeToLogSlope(90), 0, SlopeToLogSlope(30), SlopeToLogSlope(5), 0};
    EXPECT_EQ(slopes, expected);
}

}  // namespace
}  // namespace j2k
