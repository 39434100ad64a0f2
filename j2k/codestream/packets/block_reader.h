// The decoder's side of a code-block's share in packets (B.10): reading it, and putting together
// what all packets brought.
#pragma once

#include <vector>

#include "j2k/codestream/io/header_bits.h"
#include "j2k/codestream/packets/code_block_buffer.h"
#include "j2k/codestream/packets/code_block_node.h"
#include "j2k/codestream/packets/tag_tree.h"

namespace j2k {

// What a packet header announces of one codeword segment. In the block's chain, this record stands
// in front of the segment's bytes.
struct SegmentRecord {
    std::uint16_t Layer;
    std::uint16_t Length;
    std::uint16_t Passes;
};

struct Contribution {
    CodeBlockNode* Node;
    SegmentRecord Segment;
};

// What the block headers of one packet of a precinct add to.
struct HeaderReading {
    int Layer;
    int Style;  // Of the precinct's code-blocks.
    CodeBlockNodeServer& Nodes;
    std::vector<Contribution>& Contributions;
};

// Appends what the block contributes to this layer, and gives it a record if this is the first
// packet to include it. False if the header is malformed. No data is touched yet, so a header that
// turns out damaged or cut short leaves the block's data as it was.
[[nodiscard]] bool DecodeCodeBlockHeader(HeaderBitReader& bits, TagNode& leaf,
                                         const HeaderReading& reading);

// Takes the segment's bytes from the source, and keeps them if they are wanted and all there.
void ReadCodeBlockBody(const Contribution& contribution, ByteSource& source,
                       CodeBufferServer& server);

// Fills in the missing bit-planes, passes and bytes of the layers below `layerLimit`.
void AssembleCodeBlock(const TagNode& leaf, const CodeBlockNode& node, CodeBlockBuffer& block,
                       int layerLimit);

}  // namespace j2k
