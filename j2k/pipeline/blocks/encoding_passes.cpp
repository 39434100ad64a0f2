#include "j2k/pipeline/blocks/encoding_passes.h"

#include "j2k/pipeline/blocks/coding_passes.h"
#include "j2k/pipeline/blocks/distortion.h"
#include "j2k/pipeline/dispatch.h"

namespace j2k {
namespace {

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

    void Put(unsigned bit, unsigned /*context*/, unsigned /*flip*/ = 0) {
        registers_.PutRawBit(bit);
    }

private:
    PassSegment& segment_;
    PassSegment::Registers registers_;
};

template <class Sink>
class SampleEncoder {
public:
    explicit SampleEncoder(const EncodingPass& pass)
        : sink_(pass),
          plane_(pass.Plane),
          significanceGains_(kDistortionTables.Significance[pass.FinalPlane].data()),
          refinementGains_(kDistortionTables.Refinement[pass.FinalPlane].data()) {}

    std::int32_t Distortion() const { return distortion_; }

    bool CodeSignificance(std::uint32_t sample, unsigned context) {
        sink_.Put(Bit(sample), context);
        return Bit(sample);
    }

    unsigned CodeSign(std::uint32_t sample, unsigned context, unsigned flip) {
        const unsigned sign = sample / kSignBit;
        sink_.Put(sign, context, flip);
        distortion_ += significanceGains_[BitAndFraction(sample) % kFractionSteps];
        return sign;
    }

    void CodeRefinement(std::uint32_t sample, unsigned context) {
        sink_.Put(Bit(sample), context);
        distortion_ += refinementGains_[BitAndFraction(sample)];
    }

    unsigned CodeRun(const BlockScan& scan, const GroupView& group, unsigned from, unsigned to) {
        unsigned position = from;
        while (position < to && !Bit(scan.Sample(group, position))) ++position;
        sink_.PutEmptyColumns(ColumnOf(position - from));
        if (position < to) {
            sink_.Put(1, kRunContext);
            sink_.PutRow(RowOf(position));
        }
        return position;
    }

private:
    unsigned Bit(std::uint32_t sample) const { return sample >> plane_ & 1; }
    unsigned BitAndFraction(std::uint32_t sample) const {
        return sample << (kMagnitudeBits - plane_) >> (kMagnitudeBits - kFractionBits);
    }

    Sink sink_;
    int plane_;
    const std::int32_t* significanceGains_;
    const std::int32_t* refinementGains_;
    std::int32_t distortion_ = 0;
};

template <class Sink, void (*Pass)(SampleEncoder<Sink>&, const BlockScan&)>
[[gnu::flatten]] std::int32_t RunPass(const EncodingPass& pass) {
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
