// Collects the rows of one subband, and quantises and codes each row of code-blocks once it is
// whole.
#pragma once

#include "j2k/pipeline/blocks/block_encoder.h"
#include "j2k/pipeline/rows/line_stream.h"
#include "j2k/pipeline/subbands/block_stripe.h"

namespace j2k {

class SubbandBlockEncoder final : public LineSink {
public:
    // Irreversible samples come multiplied by `scale`.
    SubbandBlockEncoder(Subband& band, LineMemoryPlan& plan, SampleKind kind, float scale);

    void PlaceRows(LineMemoryPlan& plan) override { stripe_.PlaceRows(plan); }
    void PushLine(const SampleLine& line) override;

private:
    void EncodeBlockRow();
    std::uint32_t Quantize(Plane<std::uint32_t> words, Size size, int column) const;
    void EncodeBlock(CodeBlockBuffer& block, std::uint32_t magnitudes);

    BlockStripe stripe_;
    float step_;
    float weight_;
    BlockEncoderState encoder_;
};

}  // namespace j2k
