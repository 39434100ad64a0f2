// The encoder's coding passes. Each codes one bit-plane of the samples that it selects and returns
// the fall in their squared error, in the unit of distortion.h.
#pragma once

#include "j2k/pipeline/blocks/block_scan.h"
#include "j2k/pipeline/blocks/mq/mq_encoder.h"

namespace j2k {

struct EncodingPass {
    PassSegment& Segment;
    MqContexts& Contexts;
    const BlockScan& Scan;
    int Plane;
    bool FinalPlane;  // The last of a reversible block.
};

std::int32_t EncodeSignificancePass(const EncodingPass& pass);
std::int32_t EncodeSignificancePassRaw(const EncodingPass& pass);
std::int32_t EncodeRefinementPass(const EncodingPass& pass);
std::int32_t EncodeRefinementPassRaw(const EncodingPass& pass);
std::int32_t EncodeCleanupPass(const EncodingPass& pass);

}  // namespace j2k
