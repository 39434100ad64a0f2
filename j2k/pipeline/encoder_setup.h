// Preparing the parameters of an encoding.
#pragma once

#include "j2k/codestream/codestream.h"
#include "j2k/pipeline/bitmap/input_image.h"

namespace j2k {

// The switches of J2kFrameParams count by their low byte alone.
constexpr bool IsSwitchedOn(std::uint32_t field) {
    return (field & 0xFF) != 0;
}

// Any budget is raised to this, which leaves room for the headers and some data.
constexpr std::int64_t MinimumBudget(std::int64_t tiles) {
    return tiles * 400 + 50;
}

// Chooses one quality layer, and returns its budget in bytes.
std::int64_t SetupRateBudget(Codestream& codestream, const InputImage& image,
                             const J2kFrameParams& params);

// For callers that choose a tiling of their own.
struct Tiling {
    Point ImageOrigin;
    Point TileOrigin;
    Size TileSize;
    int Levels = 0;
};

// Adjusts a tiling that would leave slivers of tiles, and enters it in the SIZ parameters.
void FixTileGeometry(Size image, Tiling& tiling, ParamObject& siz);

// How often the image and its tiles can be halved. The tiling's levels are limited to that, but to
// no fewer than one.
int MaxDwtLevels(Tiling& tiling, Size image);

// How many levels must be discarded for an image to fit `limit`: at most `levels`.
int LevelsToFit(Size image, Size limit, int levels);

}  // namespace j2k
