/*
 * Rebuilds a block's samples from its compressed passes, one codeword segment at a time. A
 * segment's bytes are handed to the MQ decoder first, then its passes run in order over a scan and
 * a context set that carry state from pass to pass. Damage found on the way comes back as a pass
 * count, and a second run from zeroed samples then decodes just that many passes.
 */
#include "j2k/pipeline/blocks/block_decoder.h"

#include <numeric>
#include <optional>

#include "j2k/pipeline/blocks/decoding_passes.h"

namespace j2k {
namespace {

// Must run before the scan is built, since the scan keeps the pointer from Samples(). The zeroing
// covers whole stripes: with four rows to a stripe, a height of 5 clears 8 rows.
CodeBlockBuffer& WithZeroSamples(CodeBlockBuffer& block) {
    const int count = RoundUp(block.GetSize().Height, kStripeRows) * block.GetSize().Width;
    block.ReserveSamples(std::max(count, kMaxBlockArea));
    std::fill_n(block.Samples(), count, 0);
    return block;
}

class BlockDecoder {
public:
    // The number of passes to keep, once damage has been found.
    using Damage = std::optional<int>;

    BlockDecoder(BlockDecoderState& state, CodeBlockBuffer& block, bool check)
        : state_(state),
          block_(block),
          scan_(WithZeroSamples(block)),
          style_(block.GetStyle()),
          check_(check) {}

    Damage Decode() {
        const int missing = block_.GetMissingMsbs();
        const int full = PassesOfPlanes(block_.GetKmax() - missing);
        const int usable =
            std::min({block_.GetPassCount(), full, PassesOfPlanes(kDecodablePlanes - missing)});
        state_.Decoder.Clear();
        for (int first = 0, end = 0; first < usable; first = end) {
            // Measured against `full`, not `usable`, so that a segment cut short by a lower pass
            // count shows as end < wholeEnd and its termination goes unchecked.
            const int wholeEnd = first + PassesInSegment(style_, first, full - first);
            end = std::min(wholeEnd, usable);
            if (const Damage damage = DecodeSegment(first, end, end < wholeEnd)) return damage;
        }
        return {};
    }

private:
    // A wrong symbol after pass 6 keeps passes 0 to 3, because 4 to 6 share its bit-plane.
    Damage DecodeSegment(int first, int end, bool truncated) {
        StartSegment(first, end);
        const bool checkEnd = check_ && (style_ & kPredictableTermination) && !truncated;
        for (int pass = first; pass < end; ++pass) {
            DecodePass(pass);
            // The symbol is read before `check_` is tested: its decisions are part of the
            // codeword, and passes that follow in the segment would be misread if they were left
            // there.
            if (!ReadSegmentationSymbol(pass) && check_) {
                state_.Decoder.Finish(false);
                // The bit-plane is lost, but for segments whose ends vouched for them.
                return std::max(pass - 2, style_ & kPredictableTermination ? first : 0);
            }
        }
        if (state_.Decoder.Finish(checkEnd)) return {};
        // The segment is lost, but for bit-planes whose symbols vouched for them.
        const int planeStart = end - 1 - static_cast<int>(TypeOfPass(end - 1));
        // With end 6, pass 5 is a refinement pass and planeStart is 4, so passes 0 to 3 stay.
        return style_ & kSegmentationSymbols ? std::max(first, planeStart) : first;
    }

    void StartSegment(int first, int end) {
        const std::uint32_t* lengths = block_.PassLengths();
        // Summed in 64 bits, as 32-bit lengths could wrap and slip under the limit below.
        const std::uint64_t claimed =
            std::accumulate(lengths + first, lengths + end, std::uint64_t{0});
        const std::size_t room = block_.GetByteCapacity() - MqDecoder::kSlackBytes - bytesUsed_;
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(claimed, room));
        state_.Decoder.Start(block_.Bytes() + bytesUsed_, length, !IsRawPass(style_, first));
        bytesUsed_ += length;
    }

    void DecodePass(int pass) {
        if (pass == 0 || (style_ & kResetContexts)) ResetMqContexts(state_.Contexts);
        const int plane = PlaneOfPass(pass, block_.GetMissingMsbs());
        const bool raw = IsRawPass(style_, pass);
        switch (TypeOfPass(pass)) {
        case PassType::Significance:
            return (raw ? DecodeSignificancePassRaw : DecodeSignificancePass)(state_, scan_, plane);
        case PassType::Refinement:
            return (raw ? DecodeRefinementPassRaw : DecodeRefinementPass)(state_, scan_, plane);
        case PassType::Cleanup: return DecodeCleanupPass(state_, scan_, plane);
        }
    }

    // False if a symbol is due after this pass and is wrong.
    bool ReadSegmentationSymbol(int pass) {
        if (!(style_ & kSegmentationSymbols) || TypeOfPass(pass) != PassType::Cleanup) return true;
        const unsigned high = state_.Decoder.DecodeUniform2();
        return (high << 2 | state_.Decoder.DecodeUniform2()) == kSegmentationSymbol;
    }

    BlockDecoderState& state_;
    CodeBlockBuffer& block_;
    const BlockScan scan_;
    const int style_;
    const bool check_;
    std::size_t bytesUsed_ = 0;
};

}  // namespace

// The second run needs a new BlockDecoder, which clears the samples and the scan again.
void DecodeCodeBlock(BlockDecoderState& state, CodeBlockBuffer& block) {
    const auto damage = BlockDecoder(state, block, block.Resilient || block.Fussy).Decode();
    if (!damage) return;
    block.SetPassCount(*damage);
    if (!block.Fussy) block.Incomplete = true;
    // The damaged passes have already changed the samples.
    BlockDecoder(state, block, false).Decode();
}

}  // namespace j2k
