#include "j2k/pipeline/blocks/block_encoder.h"

#include <cmath>
#include <utility>

#include "j2k/pipeline/blocks/distortion.h"
#include "j2k/pipeline/blocks/encoding_passes.h"
#include "j2k/pipeline/blocks/slopes.h"

namespace j2k {
namespace {

// No pass can write more: 1024 columns of ten decisions, each of 15 bits at seven to the byte.
constexpr int kMaxPassBytes = 22 * 1024;
constexpr int kByteGrowth = 8192;
constexpr int kSparePasses = 10;

// Coding stops early when this many passes in a row end below the slope limit.
constexpr int kPoorPassesToStop = 3;

class BlockEncoder {
public:
    BlockEncoder(BlockEncoderState& state, CodeBlockBuffer& block, bool reversible, float weight)
        : state_(state),
          block_(block),
          scan_(block),
          style_(block.GetStyle()),
          reversible_(reversible),
          weight_(weight) {}

    // Returns the number of passes coded. A `slopeLimit` of 0 never stops early.
    int Encode(int passes, float slopeLimit) {
        for (int first = 0, pass = 0; pass < passes; ++pass) {
            ReserveBytesForPass(first, pass);
            if (pass == first) {
                segments_[pass].Start(block_.Bytes() + bytesUsed_, !IsRawPass(style_, pass));
            } else {
                segments_[pass].ContinueFrom(segments_[pass - 1]);
            }
            EncodePass(pass);
            const bool last = pass + 1 == first + PassesInSegment(style_, first, passes - first);
            if (last) EndSegment(std::exchange(first, pass + 1), pass);
            if (slopeLimit > 0 && HasFallenBelow(slopeLimit, pass)) {
                if (!last) EndSegment(first, pass);
                return pass + 1;
            }
        }
        return passes;
    }

    const float* Distortions() const { return distortions_.data(); }

private:
    void ReserveBytesForPass(int first, int pass) {
        const int open = pass > first ? segments_[pass - 1].GetSegmentBytes() : 0;
        const int needed = bytesUsed_ + open + kMaxPassBytes;
        if (needed <= block_.GetByteCapacity()) return;
        const AlignedArray<std::uint8_t> old = block_.GrowBytes(needed + kByteGrowth);
        for (int i = first; i < pass; ++i) segments_[i].Relocate(old.Data() + 1, block_.Bytes());
    }

    void EncodePass(int pass) {
        if (pass == 0 || (style_ & kResetContexts)) ResetMqContexts(state_.Contexts);
        const int plane = PlaneOfPass(pass, block_.GetMissingMsbs());
        const bool finalPlane = reversible_ && kMagnitudeBits - plane == block_.GetKmax();
        const EncodingPass job{segments_[pass], state_.Contexts, scan_, plane, finalPlane};
        const std::int32_t gain = RunPass(TypeOfPass(pass), IsRawPass(style_, pass), job);
        distortions_[pass] = static_cast<float>(gain) * DistortionUnit(plane);

        if ((style_ & kSegmentationSymbols) && TypeOfPass(pass) == PassType::Cleanup) {
            segments_[pass].EncodeUniformOneZero();
            segments_[pass].EncodeUniformOneZero();
        }
    }

    static std::int32_t RunPass(PassType type, bool raw, const EncodingPass& job) {
        if (type == PassType::Cleanup) return EncodeCleanupPass(job);
        if (type == PassType::Significance) {
            return raw ? EncodeSignificancePassRaw(job) : EncodeSignificancePass(job);
        }
        return raw ? EncodeRefinementPassRaw(job) : EncodeRefinementPass(job);
    }

    // The weight is that of the top plane. A further 2^-16 keeps the log slopes in range.
    float DistortionUnit(int plane) const {
        const int planesDown = kMagnitudeBits - 1 - plane;
        return std::ldexp(weight_ / kDistortionScale, -16 - 2 * planesDown);
    }

    void EndSegment(int first, int last) {
        const std::uint8_t* end = segments_[last].Terminate(!(style_ & kPredictableTermination));
        bytesUsed_ = static_cast<int>(end - block_.Bytes());
        UpdateLengths(last);
        segments_[first].ResetChain();
    }

    void UpdateLengths(int newest) {
        for (int pass = finalLengths_; pass <= newest; ++pass) {
            bool final = false;
            block_.PassLengths()[pass] = segments_[pass].GetLength(final);
            if (final && pass == finalLengths_) ++finalLengths_;
        }
    }

    bool HasFallenBelow(float slopeLimit, int newest) {
        UpdateLengths(newest);
        for (int i = 0; i < kPoorPassesToStop; ++i) {
            if (!EndsBelow(slopeLimit, newest - i)) return false;
        }
        return true;
    }

    // Whether some run of passes that ends with `last` gains less for each byte than the limit.
    bool EndsBelow(float slopeLimit, int last) const {
        float length = 0;
        float distortion = 0;
        for (int pass = last; pass >= 0; --pass) {
            length += static_cast<float>(block_.PassLengths()[pass]);
            distortion += distortions_[pass];
            if (length * slopeLimit > distortion) return true;
        }
        return false;
    }

    BlockEncoderState& state_;
    CodeBlockBuffer& block_;
    const BlockScan scan_;
    const int style_;
    const bool reversible_;
    const float weight_;
    int bytesUsed_ = 0;     // By terminated segments.
    int finalLengths_ = 0;  // Passes whose length is settled.
    std::array<PassSegment, kMaxBlockPasses> segments_;
    std::array<float, kMaxBlockPasses> distortions_;
};

// The first pass of a coded block makes a sample significant, so every refinement pass refines
// one. A pass of the other kinds changes samples only by making them significant, which gains.
int LastChangingPass(const float* distortions, int passes) {
    int last = passes - 1;
    while (last > 0 && TypeOfPass(last) != PassType::Refinement && distortions[last] == 0) --last;
    return last;
}

}  // namespace

void EncodeCodeBlock(BlockEncoderState& state, CodeBlockBuffer& block, bool reversible,
                     std::uint16_t slopeThreshold, float weight) {
    const int wanted = std::clamp(block.GetPassCount(), 0,
                                  PassesOfPlanes(kMagnitudeBits - block.GetMissingMsbs()));
    if (block.GetPassCapacity() < wanted) block.ReservePasses(wanted + kSparePasses);
    const bool mayStop =
        slopeThreshold > 1 && weight > 0 && block.GetOrientation() != Orientation::LL;

    BlockEncoder encoder(state, block, reversible, weight);
    const int passes = encoder.Encode(wanted, mayStop ? LogSlopeToSlope(slopeThreshold) : 0);
    block.SetPassCount(passes);

    std::uint16_t* slopes = block.PassSlopes();
    if (weight > 0) {
        ComputePassLogSlopes(block.PassLengths(), encoder.Distortions(), slopes, passes);
    } else {
        std::fill_n(slopes, passes, 0);
    }
    // Where the budget allows, a block coded in full is kept whole, though the estimated gains of
    // its last passes may sum to nothing. A reversible block ends on its last pass, as lossless
    // streams always have; an irreversible one on the last pass that changes a sample, when the
    // gains tell which that is.
    if (passes > 0 && passes == wanted) {
        const bool gainsTell = !reversible && weight > 0;
        const int end = gainsTell ? LastChangingPass(encoder.Distortions(), passes) : passes - 1;
        if (slopes[end] == 0) slopes[end] = 1;
    }
}

}  // namespace j2k
