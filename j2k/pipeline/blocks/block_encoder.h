// Codes the coefficients of a code-block into passes (ISO/IEC 15444-1 Annex D), each with the
// length and the rate-distortion slope that rate allocation chooses by.
#pragma once

#include "j2k/codestream/packets/code_block_buffer.h"
#include "j2k/pipeline/blocks/contexts.h"

namespace j2k {

// Working state of one thread. Nothing in it carries over from one block to the next.
struct BlockEncoderState {
    MqContexts Contexts;
};

// Codes the passes that `block` asks for, from its sign-magnitude samples. These are read in whole
// stripes and up to 16 words further, but only the block's own count. `weight` turns a squared
// error of the samples into distortion of the picture. With a `slopeThreshold` above 1, coding
// stops and the pass count is lowered once the passes fall short of that log slope.
void EncodeCodeBlock(BlockEncoderState& state, CodeBlockBuffer& block, bool reversible,
                     std::uint16_t slopeThreshold, float weight);

}  // namespace j2k
