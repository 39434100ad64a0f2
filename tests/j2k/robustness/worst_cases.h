// Streams of at most 64 KB that ask for as much work and memory as their bitmap allows: a picture
// of 300 x 200, or of 1920 x 1080.
#pragma once

#include <ostream>
#include <span>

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

}  // namespace j2k::test
