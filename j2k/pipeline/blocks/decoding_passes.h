// The decoder's coding passes. Each decodes one bit-plane of the samples that it selects, leaving
// them at the middle of the range that they can still lie in. The plane is at least 1.
#pragma once

#include "j2k/pipeline/blocks/block_decoder.h"
#include "j2k/pipeline/blocks/block_scan.h"

namespace j2k {

void DecodeSignificancePass(BlockDecoderState& state, const BlockScan& scan, int plane);
void DecodeSignificancePassRaw(BlockDecoderState& state, const BlockScan& scan, int plane);
void DecodeRefinementPass(BlockDecoderState& state, const BlockScan& scan, int plane);
void DecodeRefinementPassRaw(BlockDecoderState& state, const BlockScan& scan, int plane);
void DecodeCleanupPass(BlockDecoderState& state, const BlockScan& scan, int plane);

}  // namespace j2k
