/*
 * Lays out tag trees as flat runs of linked nodes, and codes their values against thresholds.
 * Coding works from the root down, as a parent's value is a lower bound for its children. Reader
 * and writer step State alike, so both must make the same calls in the same order.
 */
#include "j2k/codestream/packets/tag_tree.h"

#include <algorithm>

namespace j2k {
namespace {

Size Coarser(Size level) {
    return {(level.Height + 1) / 2, (level.Width + 1) / 2};
}

}  // namespace

std::int64_t CountTagTreeNodes(Size leaves) {
    // A single node would coarsen to itself, so it ends the recursion. Two rows of 3 leaves take 6
    // + 2 + 1 = 9 nodes.
    return leaves.Area() + (leaves.Area() > 1 ? CountTagTreeNodes(Coarser(leaves)) : 0);
}

TagTree BuildTagTree(std::span<TagNode>& memory, Size leaves) {
    const TagTree tree = memory.first(CountTagTreeNodes(leaves));
    memory = memory.subspan(tree.size());
    TagNode* node = tree.data();
    for (Size level = leaves; level.Area() > 1; level = Coarser(level)) {
        TagNode* const parents = node + level.Area();
        for (int y = 0; y < level.Height; ++y) {
            TagNode* const row = parents + y / 2 * Coarser(level).Width;
            for (int x = 0; x < level.Width; ++x) node++->Parent = row + x / 2;
        }
    }
    return tree;
}

void LowerTag(TagNode& leaf, TagMember member, int value) {
    for (auto* node = &leaf; node && (node->*member).Value > value; node = node->Parent) {
        (node->*member).Value = static_cast<std::uint16_t>(value);
    }
}

int DecodeTag(TagNode& node, TagMember member, int threshold, HeaderBitReader& bits) {
    Tag& tag = node.*member;
    if (tag.IsKnown() || tag.State >= threshold) return tag.Value;
    if (node.Parent) {
        const int bound = DecodeTag(*node.Parent, member, threshold, bits);
        if (tag.State < bound) tag.State = tag.Value = static_cast<std::uint16_t>(bound);
    }
    // A 0 bit raises Value along with State; a 1 bit leaves Value one behind, which makes it
    // known. From 0 with threshold 2, the bits 0 and 1 give Value 1 and State 2.
    for (; !tag.IsKnown() && tag.State < threshold; ++tag.State) tag.Value += !bits.ReadBit();
    return tag.Value;
}

int EncodeTag(TagNode& node, TagMember member, int threshold, HeaderBitWriter& bits) {
    Tag& tag = node.*member;
    if (node.Parent && !tag.IsKnown() && tag.State < threshold) {
        const int bound = EncodeTag(*node.Parent, member, threshold, bits);
        tag.State = std::max(tag.State, static_cast<std::uint16_t>(bound));
    }
    for (; !tag.IsKnown() && tag.State < threshold; ++tag.State) {
        bits.PutBit(tag.State == tag.Value);
    }
    return std::min(tag.State, tag.Value);
}

}  // namespace j2k
