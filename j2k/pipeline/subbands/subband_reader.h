// Delivers the dequantised rows of one subband, decoding a row of code-blocks when it is first
// needed.
#pragma once

#include <vector>

#include "j2k/pipeline/blocks/block_decoder.h"
#include "j2k/pipeline/rows/line_stream.h"
#include "j2k/pipeline/subbands/block_stripe.h"

namespace j2k {

class SubbandReader final : public LineSource {
public:
    // Irreversible samples come multiplied by `scale`.
    SubbandReader(Subband& band, LineMemoryPlan& plan, SampleKind kind, float scale);

    void PlaceRows(LineMemoryPlan& plan) override { stripe_.PlaceRows(plan); }
    void GetLine(const SampleLine& line) override { ReadLine(line); }
    void ReadLine(const SampleLine& line);

private:
    struct Columns {
        int First;
        int End;
    };

    void DecodeStripe();
    int DecodeBlock(CodeBlockBuffer& block);
    void Dequantize(const CodeBlockBuffer& block, int planes, int column) const;

    BlockStripe stripe_;
    float step_;
    // Where the stripe has blocks with data. The rest is zero, and never stored.
    std::vector<Columns> coded_;
    BlockDecoderState decoder_;
};

}  // namespace j2k
