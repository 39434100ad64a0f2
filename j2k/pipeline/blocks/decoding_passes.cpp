#include "j2k/pipeline/blocks/decoding_passes.h"

#include <concepts>

#include "j2k/pipeline/blocks/coding_passes.h"
#include "j2k/pipeline/dispatch.h"

namespace j2k {
namespace {

class MqSource {
public:
    explicit MqSource(BlockDecoderState& state)
        : state_(state), registers_(state.Decoder.LoadRegisters()) {}
    ~MqSource() { state_.Decoder.StoreRegisters(registers_); }

    unsigned Get(unsigned context, unsigned flip = 0) {
        return registers_.Decode(state_.Contexts[context]) ^ flip;
    }
    unsigned GetEmptyColumns(unsigned limit) {
        return registers_.DecodeZeros(state_.Contexts[kRunContext], limit);
    }
    unsigned GetRow() { return registers_.DecodeUniform2(); }

    // Takes at once as many of the next `count` decisions in a context as are sure to be its more
    // probable symbol: until A or C runs low, each only takes Qe off both (C.3.2). Returns how many
    // it took: all or none, or with `some`, any number where that saves several decisions.
    unsigned TakeMoreProbable(unsigned context, unsigned count, bool some) {
        constexpr int kShift = MqDecoder::kLookAheadBits;
        constexpr unsigned kWorthDividing = 4;
        const unsigned qe = state_.Contexts[context].Qe();
        const MqDecoder::Word slack = std::min(registers_.C, registers_.A - MqDecoder::kMinA);
        const auto room = static_cast<unsigned>(slack >> kShift);
        unsigned taken = count;
        if (room < count * qe) taken = some && room >= kWorthDividing * qe ? room / qe : 0;
        registers_.A -= MqDecoder::Word{taken * qe} << kShift;
        registers_.C -= MqDecoder::Word{taken * qe} << kShift;
        return taken;
    }
    unsigned GetMoreProbable(unsigned context) const { return state_.Contexts[context].Mps(); }

private:
    BlockDecoderState& state_;
    MqDecoder::Registers registers_;
};

class RawSource {
public:
    explicit RawSource(BlockDecoderState& state)
        : decoder_(state.Decoder), registers_(decoder_.LoadRawRegisters()) {}
    ~RawSource() { decoder_.StoreRawRegisters(registers_); }

    unsigned Get(unsigned /*context*/, unsigned /*flip*/ = 0) { return registers_.GetRawBit(); }

private:
    MqDecoder& decoder_;
    MqDecoder::RawRegisters registers_;
};

template <class Source>
class SampleDecoder {
public:
    SampleDecoder(BlockDecoderState& state, int plane) : source_(state), half_(1u << (plane - 1)) {}

    void Enter(const BlockScan&, const GroupView&) {}

    bool CodeSignificance(unsigned /*position*/, unsigned context) { return source_.Get(context); }

    unsigned CodeSign(std::uint32_t& sample, unsigned context, unsigned flip) {
        const unsigned sign = source_.Get(context, flip);
        sample = sign * kSignBit | 3 * half_;
        return sign;
    }

    void CodeRefinement(std::uint32_t& sample, unsigned context) {
        sample += (2 * source_.Get(context) - 1) * half_;
    }

    // Each run of decisions that the MQ decoder vouches for is taken at once, and the decision
    // that ends it by itself.
    void CodeRefinementsOfGroup(const BlockScan& scan, const GroupView& group, ScanMask samples,
                                unsigned context) requires std::same_as<Source, MqSource> {
        for (; samples; samples &= samples - 1) {
            const auto count = static_cast<unsigned>(std::popcount(samples));
            const unsigned taken = source_.TakeMoreProbable(context, count, true);
            const std::uint32_t step = (2 * source_.GetMoreProbable(context) - 1) * half_;
            if (taken == count) {
                scan.AddToSamples(group, samples, step);
                break;
            }
            for (unsigned i = 0; i < taken; ++i, samples &= samples - 1) {
                scan.Sample(group, FirstPosition(samples)) += step;
            }
            CodeRefinement(scan.Sample(group, FirstPosition(samples)), context);
        }
    }

    bool CodeRefinementsOfBlock(const BlockScan& scan,
                                unsigned context) requires std::same_as<Source, MqSource> {
        const unsigned count = scan.SampleCount();
        if (source_.TakeMoreProbable(context, count, false) < count) return false;
        scan.AddToAllSamples((2 * source_.GetMoreProbable(context) - 1) * half_);
        return true;
    }

    unsigned CodeRun(unsigned from, unsigned to) {
        const unsigned position = from + kStripeRows * source_.GetEmptyColumns(ColumnOf(to - from));
        return position == to ? to : position + source_.GetRow();
    }

private:
    Source source_;
    std::uint32_t half_;  // Half the value of the bit being decoded.
};

template <class Source, void (*Pass)(SampleDecoder<Source>&, const BlockScan&)>
[[gnu::flatten]] void RunPass(BlockDecoderState& state, const BlockScan& scan, int plane) {
    SampleDecoder<Source> decoder(state, plane);
    Pass(decoder, scan);
}

}  // namespace

void DecodeSignificancePass(BlockDecoderState& state, const BlockScan& scan, int plane) {
    Fastest<RunPass<MqSource, SignificancePass>>(state, scan, plane);
}

void DecodeSignificancePassRaw(BlockDecoderState& state, const BlockScan& scan, int plane) {
    RunPass<RawSource, SignificancePass>(state, scan, plane);
}

void DecodeRefinementPass(BlockDecoderState& state, const BlockScan& scan, int plane) {
    Fastest<RunPass<MqSource, RefinementPass>>(state, scan, plane);
}

void DecodeRefinementPassRaw(BlockDecoderState& state, const BlockScan& scan, int plane) {
    RunPass<RawSource, RefinementPass>(state, scan, plane);
}

void DecodeCleanupPass(BlockDecoderState& state, const BlockScan& scan, int plane) {
    Fastest<RunPass<MqSource, CleanupPass>>(state, scan, plane);
}

}  // namespace j2k
