// Streams of at most 64 KB that ask for as much work and memory as their bitmap allows: a picture
// of 300 x 200, or of 1920 x 1080.
#pragma once

#include <ostream>
#include <span>

#include "j2k/codestream/packets/code_block_buffer.h"
#include "tests/j2k/robustness/crafted_stream.h"

namespace j2k::test {

struct WorstCase {
    const char* Name;
    CraftedStream (*Craft)();
    J2kStatus Status = J2kStatus::Ok;
    Size Picture{200, 300};
    int BitsPerPixel = 32;
};

inline void PrintTo(const WorstCase& worst, std::ostream* out) {
    *out << worst.Name;
}

std::span<const WorstCase> WorstCases();

// A picture of 1920 x 1080 whose samples are all 0, which our encoder codes reversibly, without
// levels or colour transform. The level shift makes every sample -2^(precision - 1), so each
// becomes significant on the top plane and is refined on every plane below it.
struct BlankPicture {
    int Components;
    int Precision;
    Size Block{64, 64};
};

inline constexpr BlankPicture kBlankPictures[] = {{4, 8}, {3, 16}, {4, 16}, {4, 16, {1024, 4}}};

Bytes EncodedBlank(const BlankPicture& picture);

// Where the two values of a mixed picture alternate.
enum class Alternation { Checkerboard, Rows, Columns };

// A picture of 1920 x 1080 in the largest value of its precision and half of it, from one sample to
// the next, which our encoder codes reversibly, without levels or colour transform, as it would
// halftone, dithering or text. Half the samples are then 0 and each is next to one that is
// significant from the top plane on, so that the significance pass codes it on every plane.
struct MixedPicture {
    int Components;
    int Precision;
    Alternation Pattern;
    Size Block{64, 64};
    int Style = 0;

    int SampleAt(Point at) const;
};

inline constexpr Size kTallBlocks{1024, 4};
inline constexpr MixedPicture kMixedPictures[] = {
    {4, 8, Alternation::Checkerboard},
    {3, 8, Alternation::Checkerboard},
    {4, 16, Alternation::Checkerboard},
    {3, 16, Alternation::Checkerboard},
    {4, 8, Alternation::Checkerboard, kTallBlocks},
    {3, 16, Alternation::Checkerboard, kTallBlocks},
    {4, 8, Alternation::Rows},
    {4, 16, Alternation::Rows},
    {4, 8, Alternation::Columns},
    {4, 16, Alternation::Columns},
    {4, 16, Alternation::Columns, kTallBlocks},
    {4, 8, Alternation::Checkerboard, {64, 64}, kVerticallyCausal | kSegmentationSymbols},
    {4, 16, Alternation::Columns, kTallBlocks, kVerticallyCausal},
    {4, 8, Alternation::Checkerboard, {64, 64}, kTerminateEachPass},
    {4, 8, Alternation::Checkerboard, {64, 64}, kResetContexts},
};

Bytes EncodedMixed(const MixedPicture& picture);

}  // namespace j2k::test
