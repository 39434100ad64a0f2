// Packet headers that travel apart from their packets: in the main header's PPM segments (A.7.4) or
// in the PPT segments of one tile-part header (A.7.5).
#pragma once

#include <vector>

#include "j2k/codestream/markers/indexed_segments.h"

namespace j2k {

class PackedHeaderList {
public:
    void AddSegment(const MarkerSegment& segment);

    // Whether any segment was ever added.
    bool IsPresent() const { return present_; }

    // Removes the headers of one tile-part: the next Nppm bytes of a PPM list, all of a PPT list.
    std::vector<std::uint8_t> TakeTilePart();
    void SkipTilePart() { TakeTilePart(); }

private:
    std::vector<std::uint8_t> Take(std::size_t count);

    IndexedSegments segments_;
    bool present_ = false;
    bool isPpm_ = false;
};

}  // namespace j2k
