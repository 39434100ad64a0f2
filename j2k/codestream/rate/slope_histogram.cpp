/*
 * Sorts the bytes of coded passes into bins by slope, then adds the bins up from the steepest to
 * find a threshold that still leaves enough bytes for the target.
 */
#include "j2k/codestream/rate/slope_histogram.h"

#include <utility>

namespace j2k {

SlopeHistogram::SlopeHistogram(std::int64_t imageSamples, std::int64_t targetBytes)
    : imageSamples_(imageSamples),
      bytesPerSample_(imageSamples > 0 ? static_cast<double>(targetBytes) / imageSamples : 1),
      nextCheckPoint_(CeilDiv(imageSamples, 8)) {}

bool SlopeHistogram::AddCodeBlock(const CodeBlockBuffer& block) {
    std::int64_t bytes = 0;
    for (int pass = 0; pass < block.GetPassCount(); ++pass) {
        bytes += block.PassLengths()[pass];
        // Such a pass hands its bytes to the next one with a slope: lengths 10 and 20 with slopes
        // 0 and s put 30 into the bin of s.
        if (block.PassSlopes()[pass] == 0) continue;
        const int bin = block.PassSlopes()[pass] >> kBinShift;
        bins_[bin] += std::exchange(bytes, 0);
        lowestBin_ = std::min(lowestBin_, bin);
        highestBin_ = std::max(highestBin_, bin);
    }
    samples_ += block.GetSize().Area();
    if (samples_ <= nextCheckPoint_) return false;
    nextCheckPoint_ += (imageSamples_ + 7) / 16;
    return true;
}

int SlopeHistogram::FindThreshold(bool budgetMode) const {
    const std::int64_t margin = imageSamples_ / 16 + 4096;
    const auto target = static_cast<std::int64_t>((budgetMode ? imageSamples_ : samples_ + margin) *
                                                  bytesPerSample_);
    std::int64_t bytes = 0;
    for (int bin = highestBin_; bin >= std::max(lowestBin_, 1); --bin) {
        bytes += bins_[bin];
        // One below the lowest slope of the bin, so that the whole bin stays above the threshold.
        // Bin 0 is left out, as it would give -1.
        if (bytes >= target) return (bin << kBinShift) - 1;
    }
    return 1;  // Even all of it is short of the target, so nothing can be ruled out.
}

}  // namespace j2k
