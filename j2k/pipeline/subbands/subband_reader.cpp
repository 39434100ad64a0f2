/*
 * Hands out a subband row by row, decoding a whole row of code-blocks when its first row is asked
 * for. DecodeStripe dequantises each block that has passes into the stripe and records the columns
 * it fills in `coded_`. ReadLine copies those columns and clears the rest, so it must be called
 * once for each row, from the top down.
 */
#include "j2k/pipeline/subbands/subband_reader.h"

#include "j2k/pipeline/dispatch.h"
#include "j2k/pipeline/subbands/quantisation_kernels.h"

namespace j2k {
namespace {

// The region of interest fills the block's top `regionPlanes` planes, and the background the rest
// (H.1). Brings both to one scale, on which a word has `planes` planes.
void DescaleRoi(const CodeBlockBuffer& block, int regionPlanes, int planes) {
    // A word at or above this belongs to the region. The clamp keeps the shift defined, and with
    // no region planes left the limit is above every magnitude, so all words count as background.
    const std::uint32_t smallestInRegion =
        1u << std::clamp(kMagnitudeBits - regionPlanes, 0, kMagnitudeBits);
    const int up = block.GetKmax() - planes;
    const int down = planes - regionPlanes;
    BlockView(block).ForEach([&](int, std::uint32_t& word) {
        // 64 bits hold the shifted magnitude before it is cut back to the bits below the sign.
        const std::uint64_t magnitude = word & ~kSignBit;
        const std::uint64_t scaled =
            magnitude < smallestInRegion ? magnitude << up : magnitude >> down;
        word = (word & kSignBit) | static_cast<std::uint32_t>(scaled & ~kSignBit);
    });
}

}  // namespace

SubbandReader::SubbandReader(Subband& band, LineMemoryPlan& plan, SampleKind kind, float scale)
    : stripe_(band, plan, kind), step_(band.GetStepSize() * scale) {}

void SubbandReader::ReadLine(const SampleLine& line) {
    if (line.GetWidth() == 0) return;
    if (stripe_.AtFirstRow()) DecodeStripe();
    const SampleLine row = stripe_.GetRow();
    int done = 0;
    // Columns outside these spans may still hold samples of an earlier stripe, so they are cleared
    // in `line` and not copied. In a line of 200 with one span from 64 to 128, columns 0 to 63 and
    // 128 to 199 are cleared.
    for (const auto [first, end] : coded_) {
        line.Slice(done, first - done).Clear();
        line.Slice(first, end - first).CopyFrom(row.Slice(first, end - first));
        done = end;
    }
    line.Slice(done, line.GetWidth() - done).Clear();
    stripe_.NextRow();
}

void SubbandReader::DecodeStripe() {
    coded_.clear();
    stripe_.ForEachBlock([&](CodeBlockBuffer& block, int column) {
        if (block.GetPassCount() == 0) return;
        Dequantize(block, DecodeBlock(block), column);
        // Blocks come from left to right, so one that starts where the last span ends extends it:
        // two neighbours 64 wide give a single span of 128.
        if (coded_.empty() || coded_.back().End != column) coded_.push_back({column, column});
        coded_.back().End += BlockView::SizeOf(block).Width;
    });
}

// Returns how many of the words' top bits lie above the binary point.
int SubbandReader::DecodeBlock(CodeBlockBuffer& block) {
    // A band may have more planes than a word, as long as the block leaves the top ones empty.
    const int skipped = std::clamp(block.GetKmax() - kDecodablePlanes, 0, block.GetMissingMsbs());
    // Both counts drop by the same number, so the planes actually coded stay the same. This must
    // precede DescaleRoi, which reads the reduced Kmax.
    block.SetKmax(block.GetKmax() - skipped);
    block.SetMissingMsbs(block.GetMissingMsbs() - skipped);
    DecodeCodeBlock(decoder_, block);

    const int mb = stripe_.GetBand().GetMb();
    // Say 30 planes are decodable, Mb is 10, Kmax is 35 and 7 planes are missing. Then 5 are
    // skipped, the region keeps 5 and the result is 10, so DescaleRoi moves the background up by
    // 20 and the region down by 5.
    const int planes = std::max(mb - skipped, std::clamp(mb, 0, kDecodablePlanes));
    if (stripe_.GetBand().GetKmax() > mb) DescaleRoi(block, mb - skipped, planes);
    return planes;
}

void SubbandReader::Dequantize(const CodeBlockBuffer& block, int planes, int column) const {
    const int shift = kMagnitudeBits - planes;
    // A negative shift is fine in the factor of the real kinds, but integers are shifted by it
    // directly.
    Require(shift >= 0 || !IsInteger(stripe_.GetKind()), J2kStatus::CorruptStream);
    const Size size = BlockView::SizeOf(block);
    BlockView(block).ReadRows([&](Coefficients words) {
        switch (stripe_.GetKind()) {
        case SampleKind::Int32:
            return Fastest<DequantizeIntegers<std::int32_t>>(
                words, stripe_.From<std::int32_t>(column), size, shift);
        case SampleKind::Int16:
            return Fastest<DequantizeIntegers<std::int16_t>>(
                words, stripe_.From<std::int16_t>(column), size, shift);
        case SampleKind::Float:
            // Dividing by 2 to the power `shift` turns a word into its index, with any fraction,
            // and the step turns that into a sample.
            return Fastest<DequantizeFloats>(words, stripe_.From<float>(column), size,
                                             std::ldexp(step_, -shift));
        case SampleKind::Fixed16:
            return Fastest<DequantizeBlock16>(words, stripe_.From<std::int16_t>(column), size,
                                              std::ldexp(step_, kFractionBits - shift));
        }
    });
}

}  // namespace j2k
