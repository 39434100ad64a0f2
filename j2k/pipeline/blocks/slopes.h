// Rate-distortion slopes, and the 16-bit logarithms in which they travel to rate allocation.
#pragma once

#include <cstdint>

namespace j2k {

// 256 * log2(slope / 2^32) + 65536, kept within 2 to 65535.
std::uint16_t SlopeToLogSlope(float slope);
float LogSlopeToSlope(std::uint16_t logSlope);

// Gives the passes on the convex hull of a block's rate-distortion curve their strictly falling log
// slopes, and all others 0. `distortions` are the falls in distortion that the passes bring.
void ComputePassLogSlopes(const std::uint32_t* lengths, const float* distortions,
                          std::uint16_t* slopes, int passes);

}  // namespace j2k
