/*
 * Codes one bit-plane of a block, either through the MQ coder or as raw bits, and sums how far
 * each coded bit lowers the squared error. The shared pass templates choose the samples and
 * contexts and call SampleEncoder, which finds each bit, hands it to its sink and adds the gain
 * from the distortion tables. Significance and run decisions read a mask that Enter must first
 * build for the group, while signs and refinements read the sample itself.
 */
#include "j2k/pipeline/blocks/encoding_passes.h"

#include "j2k/pipeline/blocks/coding_passes.h"
#include "j2k/pipeline/blocks/distortion.h"
#include "j2k/pipeline/dispatch.h"

namespace j2k {
namespace {

// Codes on its own copy of the segment's registers, which the destructor writes back, so the
// segment is stale while a sink lives. The contexts adapt in place.
class MqSink {
public:
    explicit MqSink(const EncodingPass& pass)
        : segment_(pass.Segment), contexts_(pass.Contexts), registers_(segment_.LoadRegisters()) {}
    ~MqSink() { segment_.StoreRegisters(registers_); }

    void Put(unsigned bit, unsigned context, unsigned flip = 0) {
        registers_.Encode(bit ^ flip, contexts_[context]);
    }
    void PutEmptyColumns(unsigned count) { registers_.EncodeZeros(count, contexts_[kRunContext]); }
    void PutRow(unsigned row) { registers_.EncodeUniform2(row); }

private:
    PassSegment& segment_;
    MqContexts& contexts_;
    PassSegment::Registers registers_;
};

class RawSink {
public:
    explicit RawSink(const EncodingPass& pass)
        : segment_(pass.Segment), registers_(segment_.LoadRawRegisters()) {}
    ~RawSink() { segment_.StoreRawRegisters(registers_); }

    // Without a context there is no sign prediction to undo, so the sign goes out as it is.
    void Put(unsigned bit, unsigned /*context*/, unsigned /*flip*/ = 0) {
        registers_.PutRawBit(bit);
    }

private:
    PassSegment& segment_;
    PassSegment::Registers registers_;
};

// One bit of each sample of a group. The mask holds garbage where the group leaves the block.
ScanMask BitsOfPlane(const std::uint32_t* samples, int stride, int plane) {
    // Eight columns at a time, in a loop that becomes vector code as long as it is not unrolled.
    static constexpr std::array<std::uint32_t, 8> kTopBits = {1,       1 << 4,  1 << 8,  1 << 12,
                                                              1 << 16, 1 << 20, 1 << 24, 1 << 28};
    ScanMask mask = 0;
    for (int first = 0; first < kGroupColumns; first += kTopBits.size()) {
        std::uint32_t bits = 0;
#pragma GCC unroll 1
        for (int column = 0; column < std::ssize(kTopBits); ++column) {
            for (int row = 0; row < kStripeRows; ++row) {
                const std::uint32_t bit = samples[row * stride + first + column] >> plane & 1;
                // Negating the bit gives all ones or zero, which avoids a branch. Column 2, row 3
                // sets bit 4 * 2 + 3 = 11.
                bits |= (0 - bit) & kTopBits[column] << row;
            }
        }
        // Widened before the shift, as the second eight columns start at bit 32.
        mask |= ScanMask{bits} << kStripeRows * first;
    }
    return mask;
}

// Its vector registers, spilled inside a pass, would make the pass realign its stack.
[[gnu::noinline]] ScanMask BitsOfPlaneApart(const std::uint32_t* samples, int stride, int plane) {
    return BitsOfPlane(samples, stride, plane);
}

template <class Sink>
class SampleEncoder {
public:
    explicit SampleEncoder(const EncodingPass& pass)
        : sink_(pass),
          plane_(pass.Plane),
          significanceGains_(kDistortionTables.Significance[pass.FinalPlane].data()),
          refinementGains_(kDistortionTables.Refinement[pass.FinalPlane].data()) {}

    std::int32_t Distortion() const { return distortion_; }

    void Enter(const BlockScan& scan, const GroupView& group) {
        const auto bitsOfPlane = kFewRegisters ? BitsOfPlaneApart : BitsOfPlane;
        bits_ = bitsOfPlane(group.Samples, scan.Width(), plane_);
    }
    bool CodeSignificance(unsigned position, unsigned context) {
        const unsigned bit = bits_ >> position & 1;
        sink_.Put(bit, context);
        return bit;
    }

    unsigned CodeSign(std::uint32_t sample, unsigned context, unsigned flip) {
        const unsigned sign = sample / kSignBit;
        sink_.Put(sign, context, flip);
        // The bit is known to be 1 here, so the table needs only the fraction.
        distortion_ += significanceGains_[BitAndFraction(sample) % kFractionSteps];
        return sign;
    }

    void CodeRefinement(std::uint32_t sample, unsigned context) {
        const unsigned bits = BitAndFraction(sample);
        sink_.Put(bits >> kFractionPlanes, context);
        // The gain can be negative: a value of exactly 1 had no error, but its new estimate of 1.5
        // is off by 0.5, which gives -0.25.
        distortion_ += refinementGains_[bits];
    }

    unsigned CodeRun(unsigned from, unsigned to) {
        // Clears the positions before the run. A 1 at or beyond its end counts as none, which also
        // shuts out garbage past the block.
        const unsigned position = std::min(FirstPosition(bits_ >> from << from), to);
        // From 8 with the first 1 at 18, this codes two empty columns, then a 1 and row 2.
        sink_.PutEmptyColumns(ColumnOf(position - from));
        if (position < to) {
            sink_.Put(1, kRunContext);
            sink_.PutRow(RowOf(position));
        }
        return position;
    }

private:
    // The plane's bit and the five below it, without the sign and higher bits. Low planes are
    // padded with zeros: 13 in plane 3 gives 110100, or 52, which is bit 1 and fraction 20.
    unsigned BitAndFraction(std::uint32_t sample) const {
        return sample << (kMagnitudeBits - plane_) >> (kMagnitudeBits - kFractionPlanes);
    }

    Sink sink_;
    int plane_;
    ScanMask bits_ = 0;  // Of the current group.
    const std::int32_t* significanceGains_;
    const std::int32_t* refinementGains_;
    std::int32_t distortion_ = 0;
};

template <class Sink, void (*Pass)(SampleEncoder<Sink>&, const BlockScan&)>
[[gnu::flatten]] std::int32_t RunPass(const EncodingPass& pass) {
    // Its destruction on return, after the distortion is read, brings the segment up to date.
    SampleEncoder<Sink> encoder(pass);
    Pass(encoder, pass.Scan);
    return encoder.Distortion();
}

}  // namespace

std::int32_t EncodeSignificancePass(const EncodingPass& pass) {
    return Fastest<RunPass<MqSink, SignificancePass>>(pass);
}

std::int32_t EncodeSignificancePassRaw(const EncodingPass& pass) {
    return RunPass<RawSink, SignificancePass>(pass);
}

std::int32_t EncodeRefinementPass(const EncodingPass& pass) {
    return Fastest<RunPass<MqSink, RefinementPass>>(pass);
}

std::int32_t EncodeRefinementPassRaw(const EncodingPass& pass) {
    return RunPass<RawSink, RefinementPass>(pass);
}

std::int32_t EncodeCleanupPass(const EncodingPass& pass) {
    return Fastest<RunPass<MqSink, CleanupPass>>(pass);
}

}  // namespace j2k
