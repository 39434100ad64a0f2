/*
 * Gathers pushed rows in a stripe and, when the last row of a row of code-blocks arrives,
 * quantises and codes each block that the stripe opens. Quantize writes the words and returns the
 * OR of their magnitudes, from which EncodeBlock learns how many top planes are empty. Rows can be
 * pushed only after PlaceRows has given the stripe its memory.
 */
#include "j2k/pipeline/subbands/subband_block_encoder.h"

#include "j2k/codestream/codestream.h"
#include "j2k/pipeline/dispatch.h"
#include "j2k/pipeline/subbands/quantisation_kernels.h"

namespace j2k {
namespace {

// The block coder may read a little past the last stripe.
constexpr int kSpareSamples = 64;

}  // namespace

SubbandBlockEncoder::SubbandBlockEncoder(Subband& band, LineMemoryPlan& plan, SampleKind kind,
                                         float scale)
    : stripe_(band, plan, kind),
      step_(band.GetStepSize() * scale),
      weight_(band.GetKmaxScale() * band.GetSquaredWeight().value_or(1)) {
    // Integer kinds shift left by kMagnitudeBits less Mb, which must not be negative. The other
    // kinds put the same shift into a factor, where a negative one does no harm.
    Require(band.GetMb() >= 1 && (band.GetMb() <= kMagnitudeBits || !IsInteger(kind)),
            J2kStatus::InvalidParameters);
}

void SubbandBlockEncoder::PushLine(const SampleLine& line) {
    if (line.GetWidth() == 0) return;
    stripe_.GetRow().CopyFrom(line);
    // Encoding must come before NextRow, which already moves the stripe on to the next row of
    // blocks.
    if (stripe_.AtLastRow()) EncodeBlockRow();
    stripe_.NextRow();
}

void SubbandBlockEncoder::EncodeBlockRow() {
    stripe_.ForEachBlock([&](CodeBlockBuffer& block, int column) {
        // BlockView takes the sample pointer when it is built, so the room is reserved first.
        block.ReserveSamples(kMaxBlockArea + kSpareSamples);
        std::uint32_t magnitudes = 0;
        BlockView(block).WriteRows([&](Coefficients words) {
            magnitudes = Quantize(words, BlockView::SizeOf(block), column);
        });
        EncodeBlock(block, magnitudes);
    });
}

std::uint32_t SubbandBlockEncoder::Quantize(Coefficients words, Size size, int column) const {
    // Puts the Mb bits of an index at the top of the magnitude. With 31 magnitude bits and an Mb
    // of 10, the shift is 21.
    const int shift = kMagnitudeBits - stripe_.GetBand().GetMb();
    switch (stripe_.GetKind()) {
    case SampleKind::Int32:
        return Fastest<QuantizeIntegers<std::int32_t>>(stripe_.From<std::int32_t>(column), words,
                                                       size, shift);
    case SampleKind::Int16:
        return Fastest<QuantizeIntegers<std::int16_t>>(stripe_.From<std::int16_t>(column), words,
                                                       size, shift);
    case SampleKind::Float:
        return Fastest<QuantizeReals<float>>(stripe_.From<float>(column), words, size,
                                             std::ldexp(1 / step_, shift));
    default:
        // Fixed16 samples already carry a factor of 2 to the power kFractionBits, which the
        // exponent takes out again.
        return Fastest<QuantizeReals<std::int16_t>>(stripe_.From<std::int16_t>(column), words, size,
                                                    std::ldexp(1 / step_, shift - kFractionBits));
    }
}

void SubbandBlockEncoder::EncodeBlock(CodeBlockBuffer& block, std::uint32_t magnitudes) {
    const Subband& band = stripe_.GetBand();
    const int planes = std::min(band.GetMb(), kMagnitudeBits);
    if (band.GetKmax() > band.GetMb()) {
        // The whole band is the region of interest, so the planes that it is shifted past are
        // empty.
        BlockView(block).ForEach(
            [&](int, std::uint32_t& word) { word &= ~0u << (kMagnitudeBits - planes); });
        block.Overflow |= band.IsReversible() && planes == kMagnitudeBits;
    }
    // With an Mb of 10 and a shift of 21, a largest index of 5 leaves 8 leading zeros, so 7 planes
    // are missing and 3 are coded. The minimum covers blocks that are all zero or have only
    // fraction bits: they get no passes and are not coded.
    const int missing = std::min(std::countl_zero(magnitudes) - 1, planes);
    block.SetMissingMsbs(missing);
    block.SetPassCount(PassesOfPlanes(planes - missing));
    if (missing == planes) return;
    const auto threshold = static_cast<std::uint16_t>(band.GetCodestream().GetSlopeThreshold());
    EncodeCodeBlock(encoder_, block, band.IsReversible(), threshold, weight_);
}

}  // namespace j2k
