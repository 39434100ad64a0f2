// The inclusion and zero-bit-plane tag trees over a grid of code-blocks (B.10.2). Both share one
// run of nodes: the leaves row by row, then each coarser level, the root last.
#pragma once

#include <cstdint>
#include <span>

#include "j2k/codestream/geometry.h"
#include "j2k/codestream/io/header_bits.h"

namespace j2k {

// A node's place in one tag tree. The headers have told whether Value is below each number up to
// State. While it is not, the decoder's Value equals State.
struct Tag {
    static constexpr std::uint16_t kNever = 0xFFFF;

    std::uint16_t Value = 0;
    std::uint16_t State = 0;

    bool IsKnown() const { return Value < State; }
};

// A leaf stands for a code-block, and names the block's record. The decoder makes the record when a
// packet first includes the block: until then, the leaf is all that the block costs.
struct TagNode {
    static constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;
    // No record yet, and the block's data is not to be kept.
    static constexpr std::uint32_t kUnwanted = 0xFFFFFFFE;

    bool HasRecord() const { return Record < kUnwanted; }

    Tag Inclusion;
    Tag ZeroPlanes;
    std::uint32_t Record = kNoRecord;  // Leaves only.
    TagNode* Parent = nullptr;         // Null at the root.
};

using TagTree = std::span<TagNode>;
using TagMember = Tag TagNode::*;

std::int64_t CountTagTreeNodes(Size leaves);

// Links fresh nodes from the front of `memory`, which it steps past them.
TagTree BuildTagTree(std::span<TagNode>& memory, Size leaves);

// Lowers the value of a leaf, and of its ancestors as far as needed.
void LowerTag(TagNode& leaf, TagMember member, int value);

// Code whether the node's value is below `threshold`, and which it is if so. Both return the value,
// or the bound known for it.
int DecodeTag(TagNode& node, TagMember member, int threshold, HeaderBitReader& bits);
int EncodeTag(TagNode& node, TagMember member, int threshold, HeaderBitWriter& bits);

}  // namespace j2k
