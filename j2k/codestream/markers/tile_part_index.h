// Where each tile-part starts, according to the main header's TLM segments (A.7.1).
#pragma once

#include <map>
#include <vector>

#include "j2k/codestream/markers/indexed_segments.h"

namespace j2k {

class TilePartIndex {
public:
    void AddSegment(const MarkerSegment& segment) { AddIndexedSegment(pending_, segment); }

    // Turns the lengths in the segments into positions, counting from that of the first SOT.
    void Parse(std::uint64_t firstTilePart);

    bool IsEmpty() const { return positions_.empty(); }

    // Removes and returns the positions of one tile's tile-parts, in order.
    std::vector<std::uint64_t> TakeTile(int tile);

private:
    IndexedSegments pending_;
    std::map<int, std::vector<std::uint64_t>> positions_;
};

// The layout of a TLM entry, as the Stlm byte gives it.
struct TlmEntryFormat {
    int TileIndexBytes = 0;  // ST. Without the field, tiles come in order with one tile-part each.
    bool LongLengths = false;  // SP.

    static constexpr TlmEntryFormat FromStlm(int stlm) {
        return {stlm >> 4 & 3, (stlm & 0x40) != 0};
    }
    constexpr int ToStlm() const { return TileIndexBytes << 4 | (LongLengths ? 0x40 : 0); }
    constexpr bool IsValid() const { return TileIndexBytes >= 0 && TileIndexBytes <= 2; }
    constexpr int LengthBytes() const { return LongLengths ? 4 : 2; }
    constexpr int EntryBytes() const { return TileIndexBytes + LengthBytes(); }
};

}  // namespace j2k
