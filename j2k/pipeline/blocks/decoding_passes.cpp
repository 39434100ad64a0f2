#include "j2k/pipeline/blocks/decoding_passes.h"

#include <concepts>
#include <optional>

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

    // Takes `count` decisions in a context at once if each is sure to be its more probable symbol,
    // and returns that. Until A or C runs low, such a decision only takes Qe off both (C.3.2).
    std::optional<unsigned> GetMoreProbable(unsigned context, unsigned count) {
        constexpr int kShift = MqDecoder::kLookAheadBits;
        const MqContext settled = state_.Contexts[context];
        const unsigned taken = count * settled.Qe();
        const MqDecoder::Word slack = std::min(registers_.C, registers_.A - MqDecoder::kMinA);
        if (slack >> kShift < taken) return {};
        registers_.A -= MqDecoder::Word{taken} << kShift;
        registers_.C -= MqDecoder::Word{taken} << kShift;
        return settled.Mps();
    }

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

    bool CodeRefinementsOfGroup(const BlockScan& scan, const GroupView& group, ScanMask samples,
                                unsigned context) requires std::same_as<Source, MqSource> {
        const auto decision = source_.GetMoreProbable(context, std::popcount(samples));
        if (decision) scan.AddToSamples(group, samples, (2 * *decision - 1) * half_);
        return decision.has_value();
    }

    bool CodeRefinementsOfBlock(const BlockScan& scan,
                                unsigned context) requires std::same_as<Source, MqSource> {
        const auto decision = source_.GetMoreProbable(context, scan.SampleCount());
        if (decision) scan.AddToAllSamples((2 * *decision - 1) * half_);
        return decision.has_value();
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
