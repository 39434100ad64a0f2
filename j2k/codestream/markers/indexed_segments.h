// PPM, PPT and TLM segments may come in any order; their first byte says where each belongs.
#pragma once

#include <map>

#include "j2k/codestream/markers/marker_segment.h"

namespace j2k {

// The bodies after their index byte, by index and then by arrival.
using IndexedSegments = std::multimap<std::uint8_t, ByteSpan>;

inline void AddIndexedSegment(IndexedSegments& segments, const MarkerSegment& segment) {
    const ByteSpan body = segment.GetData();
    if (!body.empty()) segments.emplace(body.front(), body.subspan(1));
}

}  // namespace j2k
