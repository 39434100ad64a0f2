/*
 * Works out how steeply distortion falls per byte at the end of each coding pass, and packs that
 * slope into a 16-bit logarithm. ComputePassLogSlopes goes from the last pass to the first, so one
 * running maximum tells whether a later pass is at least as steep. LogSlopeToSlope undoes the
 * logarithm, up to rounding and limits.
 */
#include "j2k/pipeline/blocks/slopes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace j2k {
namespace {

constexpr float kTopSlope = 0x1p32f;
constexpr float kTopLogSlope = 65536;
constexpr float kMinLogSlope = 2;
constexpr float kStepsPerNeper = 256 / std::numbers::ln2_v<float>;

// The least slope from any earlier point of the curve to the end of `last`; 0 if there is none.
float LeastSlopeTo(const std::uint32_t* lengths, const float* distortions, int last) {
    float least = 0;
    float distortion = 0;
    float length = 0;
    for (int pass = last; pass >= 0; --pass) {
        distortion += distortions[pass];
        length += static_cast<float>(lengths[pass]);
        if (!(distortion > 0)) break;
        // Lengths {10, 10} with falls {100, 300} give the second pass min(300 / 10, 400 / 20) =
        // 20.
        if (length > 0 && (least == 0 || distortion / length < least)) least = distortion / length;
    }
    return least;
}

}  // namespace

std::uint16_t SlopeToLogSlope(float slope) {
    const float steps = std::log(std::min(slope / kTopSlope, 1.0f)) * kStepsPerNeper + kTopLogSlope;
    // The floor of 2 keeps the tiniest slope distinct from 0, which marks a pass off the hull.
    return static_cast<std::uint16_t>(std::min(std::max(kMinLogSlope, steps), kTopLogSlope - 1));
}

float LogSlopeToSlope(std::uint16_t logSlope) {
    return std::exp((logSlope - kTopLogSlope) / kStepsPerNeper) * kTopSlope;
}

void ComputePassLogSlopes(const std::uint32_t* lengths, const float* distortions,
                          std::uint16_t* slopes, int passes) {
    std::uint16_t steepestLater = 0;
    for (int pass = passes - 1; pass >= 0; --pass) {
        const float slope = LeastSlopeTo(lengths, distortions, pass);
        const std::uint16_t logSlope = slope > 0 ? SlopeToLogSlope(slope) : 0;
        // An equal slope also loses to the later pass.
        slopes[pass] = logSlope > steepestLater ? logSlope : 0;
        steepestLater = std::max(steepestLater, logSlope);
    }
}

}  // namespace j2k
