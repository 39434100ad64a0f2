// The inclusion and zero-bit-plane tag trees over a grid of code-blocks (B.10.2). Both share one
// run of nodes: the leaves row by row, then each coarser level, the root last.
#pragma once

#include <span>

#include "j2k/codestream/geometry.h"
#include "j2k/codestream/io/header_bits.h"
#include "j2k/codestream/packets/code_block_node.h"

namespace j2k {

using TagTree = std::span<CodeBlockNode>;
using TagMember = Tag HeaderState::*;

std::int64_t CountTagTreeNodes(Size leaves);

// Links fresh nodes from the front of `memory`, which it steps past them.
TagTree BuildTagTree(std::span<CodeBlockNode>& memory, Size leaves);

// The encoder's state before the first layer, with the zero bit-planes of all coded blocks entered.
void ResetTagTree(TagTree tree);

// Rate allocation codes a layer's headers again and again from the state that the last one left.
void SaveTagTreeState(TagTree tree);
void RestoreTagTreeState(TagTree tree);

// Lowers the value of a leaf, and of its ancestors as far as needed.
void LowerTag(CodeBlockNode& leaf, TagMember member, int value);

// Code whether the node's value is below `threshold`, and which it is if so. Both return the value,
// or the bound known for it.
int DecodeTag(CodeBlockNode& node, TagMember member, int threshold, HeaderBitReader& bits);
int EncodeTag(CodeBlockNode& node, TagMember member, int threshold, HeaderBitWriter& bits);

}  // namespace j2k
