// The encoder's side of a code-block's share in packets (B.10).
//
// A block's chain holds a record for each pass, then the bytes of all passes. A slope threshold
// keeps the passes up to the last truncation point whose log slope is above it.
#pragma once

#include "j2k/codestream/io/header_bits.h"
#include "j2k/codestream/packets/code_block_buffer.h"
#include "j2k/codestream/packets/code_block_node.h"
#include "j2k/codestream/packets/tag_tree.h"

namespace j2k {

void StoreCodeBlock(EncodedBlock& node, const CodeBlockBuffer& block, CodeBufferServer& server);

// Drops for good the passes that the threshold does not keep. Returns the bytes that they and their
// records took, which is 0 only if there were none.
int TrimCodeBlock(EncodedBlock& node, int threshold, CodeBufferServer& server);

// Chooses the block's new passes for a layer and returns their bytes. All blocks of a tag tree must
// have chosen before any header is coded.
int GetLayerContribution(EncodedBlock& node, TagNode& leaf, int layer, int threshold);

// Codes the chosen passes, which from then on count as sent.
void EncodeCodeBlockHeader(EncodedBlock& node, TagNode& leaf, HeaderBitWriter& bits, int layer);
void WriteCodeBlockBody(const EncodedBlock& node, ByteSink& sink);

}  // namespace j2k
