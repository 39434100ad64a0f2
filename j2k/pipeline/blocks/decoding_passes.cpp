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
    // Whether the registers can ever have room for a run in this context that is worth taking.
    bool HoldsRuns(unsigned context) const {
        constexpr unsigned kLargestRoom = kMinInterval - 1;
        return kWorthDividing * state_.Contexts[context].Qe() <= kLargestRoom;
    }

    // Takes at once the first of `samples` whose decisions, each in its zero-coding context, are
    // sure to be 0: while their contexts' more probable symbol is 0 and A and C have room for the
    // sum of their Qe. Returns the samples after them. The loop keeps few values, so that it fits
    // the registers of 32-bit x86 too.
    ScanMask TakeZeros(ScanMask samples, const std::uint8_t* zeroBytes,
                       const std::uint8_t* contextOfByte) {
        constexpr int kShift = MqDecoder::kLookAheadBits;
        const MqDecoder::Word slack = std::min(registers_.C, registers_.A - MqDecoder::kMinA);
        const auto room = static_cast<unsigned>(slack >> kShift);
        const MqContext* contexts = state_.Contexts.data();
        unsigned sum = 0;
        for (; samples; samples &= samples - 1) {
            const MqContext context = contexts[contextOfByte[zeroBytes[FirstPosition(samples)]]];
            if (context.Mps() != 0 || sum + context.Qe() > room) break;
            sum += context.Qe();
        }
        registers_.A -= MqDecoder::Word{sum} << kShift;
        registers_.C -= MqDecoder::Word{sum} << kShift;
        return samples;
    }

private:
    static constexpr unsigned kWorthDividing = 4;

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

// In a quiet block, a decoder also tries to take at once the decisions of a group that the MQ
// decoder vouches for: those of its insignificant samples, and refinements that share a context.
template <class Source, bool inQuietBlock = false>
class SampleDecoder {
public:
    SampleDecoder(BlockDecoderState& state, int plane) : source_(state), half_(1u << (plane - 1)) {}

    void Enter(const BlockScan&, const GroupView&) {}

    bool CodeSignificance(unsigned /*position*/, unsigned context) { return source_.Get(context); }

    // The leading samples that the MQ decoder vouches stay insignificant are taken at once. Until
    // one becomes significant, the contexts of the others stay as they are.
    ScanMask SkipInsignificant(const BlockScan& scan, const GroupView& group,
                               ScanMask pending) requires inQuietBlock {
        return source_.TakeZeros(pending, scan.ZeroCodingBytes(group), scan.ZeroCodingTable());
    }

    unsigned CodeSign(std::uint32_t& sample, unsigned context, unsigned flip) {
        const unsigned sign = source_.Get(context, flip);
        sample = sign * kSignBit | 3 * half_;
        return sign;
    }

    void CodeRefinement(std::uint32_t& sample, unsigned context) {
        sample += (2 * source_.Get(context) - 1) * half_;
    }

    // Each run of decisions that the MQ decoder vouches for is taken at once, and the decision
    // that ends it by itself. Then, until the context's Qe leaves room for a run, one at a time.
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
            while (!source_.HoldsRuns(context) && (samples & (samples - 1))) {
                samples &= samples - 1;
                CodeRefinement(scan.Sample(group, FirstPosition(samples)), context);
            }
        }
    }

    // All at once or none.
    bool TakeRefinementsOfGroup(const BlockScan& scan, const GroupView& group, ScanMask samples,
                                unsigned context) requires inQuietBlock {
        const auto count = static_cast<unsigned>(std::popcount(samples));
        if (source_.TakeMoreProbable(context, count, false) < count) return false;
        scan.AddToSamples(group, samples, (2 * source_.GetMoreProbable(context) - 1) * half_);
        return true;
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

template <class Decoder, void (*Pass)(Decoder&, const BlockScan&)>
[[gnu::flatten]] void RunPass(BlockDecoderState& state, const BlockScan& scan, int plane) {
    Decoder decoder(state, plane);
    Pass(decoder, scan);
}

using MqSampleDecoder = SampleDecoder<MqSource>;
using QuietSampleDecoder = SampleDecoder<MqSource, true>;
using RawSampleDecoder = SampleDecoder<RawSource>;

// Where the block's last significance pass found nothing, as where half its samples are 0 beside
// ones significant since the top plane, this plane is likely to be decided in runs of the more
// probable symbols. Elsewhere the tries would cost more than they save. The pass comes as each
// decoder instantiates it.
template <void (*Pass)(MqSampleDecoder&, const BlockScan&),
          void (*QuietPass)(QuietSampleDecoder&, const BlockScan&)>
void DecodeMqPass(BlockDecoderState& state, const BlockScan& scan, int plane) {
    if (scan.GetQuiet()) return Fastest<RunPass<QuietSampleDecoder, QuietPass>>(state, scan, plane);
    Fastest<RunPass<MqSampleDecoder, Pass>>(state, scan, plane);
}

}  // namespace

void DecodeSignificancePass(BlockDecoderState& state, const BlockScan& scan, int plane) {
    const int insignificant = scan.CountInsignificant();
    DecodeMqPass<SignificancePass, SignificancePass>(state, scan, plane);
    scan.SetQuiet(scan.CountInsignificant() == insignificant);
}

void DecodeSignificancePassRaw(BlockDecoderState& state, const BlockScan& scan, int plane) {
    RunPass<RawSampleDecoder, SignificancePass>(state, scan, plane);
}

void DecodeRefinementPass(BlockDecoderState& state, const BlockScan& scan, int plane) {
    DecodeMqPass<RefinementPass, RefinementPass>(state, scan, plane);
}

void DecodeRefinementPassRaw(BlockDecoderState& state, const BlockScan& scan, int plane) {
    RunPass<RawSampleDecoder, RefinementPass>(state, scan, plane);
}

void DecodeCleanupPass(BlockDecoderState& state, const BlockScan& scan, int plane) {
    Fastest<RunPass<MqSampleDecoder, CleanupPass>>(state, scan, plane);
}

}  // namespace j2k
