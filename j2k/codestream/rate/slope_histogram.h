// The bytes coded so far at each rate-distortion slope. From it, the encoder can tell while it is
// still coding which passes stand no chance of fitting a byte target.
#pragma once

#include <array>
#include <cstdint>

#include "j2k/codestream/packets/code_block_buffer.h"

namespace j2k {

class SlopeHistogram {
public:
    SlopeHistogram(std::int64_t imageSamples, std::int64_t targetBytes);

    // True each time another sixteenth of the image has been coded, from an eighth on.
    bool AddCodeBlock(const CodeBlockBuffer& block);

    // In budget mode, the threshold above which the blocks so far already fill the whole target:
    // trimming at it loses nothing. Otherwise, the one at which they fill their share of it, with
    // some margin: a forecast.
    int FindThreshold(bool budgetMode) const;

private:
    static constexpr int kBinShift = 4;

    std::int64_t imageSamples_;
    double bytesPerSample_;
    std::int64_t samples_ = 0;
    std::int64_t nextCheckPoint_;
    std::array<std::int64_t, (UINT16_MAX >> kBinShift) + 1> bins_{};
    int lowestBin_ = UINT16_MAX >> kBinShift;
    int highestBin_ = 0;
};

}  // namespace j2k
