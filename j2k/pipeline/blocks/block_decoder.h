// Turns the coding passes of a code-block into its coefficients (ISO/IEC 15444-1 Annex D).
#pragma once

#include "j2k/codestream/packets/code_block_buffer.h"
#include "j2k/pipeline/blocks/contexts.h"
#include "j2k/pipeline/blocks/mq/mq_decoder.h"

namespace j2k {

// Bit 0 of a sample is kept for the half that reconstruction adds.
inline constexpr int kDecodablePlanes = kMagnitudeBits - 1;

// Working state of one thread. Nothing in it carries over from one block to the next.
struct BlockDecoderState {
    MqDecoder Decoder;
    MqContexts Contexts;
};

// Leaves sign-magnitude samples in block.Samples(), each at the middle of the range that its passes
// leave open. Any pass count, lengths and bytes are safe; the byte capacity must leave
// MqDecoder::kSlackBytes after the data. Decoding ends after an arithmetically coded pass that has
// taken in more than kMaxMadeUpBits of made-up bits. In resilient or fussy mode, damage that the
// block's style can reveal lowers the pass count to the passes that are sound.
void DecodeCodeBlock(BlockDecoderState& state, CodeBlockBuffer& block);

}  // namespace j2k
