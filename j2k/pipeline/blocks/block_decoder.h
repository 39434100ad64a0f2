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
// MqDecoder::kSlackBytes after the data. Every pass that the block claims is decoded, whether its
// segment's bytes or the 1-bits made up past their end feed it (C.3.4): an encoder may end a pass
// early and leave those bytes to the decoder. In resilient or fussy mode, damage that the block's
// style can reveal lowers the pass count to the passes that are sound.
void DecodeCodeBlock(BlockDecoderState& state, CodeBlockBuffer& block);

}  // namespace j2k
