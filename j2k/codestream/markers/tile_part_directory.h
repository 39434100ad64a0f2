// Finds the tile-parts of each tile in a codestream held in memory (A.4.2).
//
// Tile-parts of different tiles may alternate. The directory steps from one SOT to the next only as
// far as it is asked to, and merely notes those of other tiles, so a tile costs nothing until it
// is opened. It hands out views of the caller's bytes.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "j2k/codestream/markers/packed_header_list.h"
#include "j2k/codestream/markers/tile_part_index.h"

namespace j2k {

struct TilePart {
    int Tile = 0;                 // Isot.
    int Index = 0;                // TPsot.
    int Count = 0;                // TNsot; 0 if not announced.
    ByteSpan Header;              // The marker segments between SOT and SOD.
    ByteSpan Body;                // The packets.
    std::size_t BodyAddress = 0;  // Where Body starts in the codestream.
    bool IsLast = false;          // Nothing follows, so Body may have been cut short.
    std::optional<std::vector<std::uint8_t>> PackedHeaders;  // Its share of the PPM segments.
};

class TilePartDirectory {
public:
    TilePartDirectory() = default;

    // With an index that is not empty, tile-parts are looked up there and not searched for.
    TilePartDirectory(ByteSpan codestream, std::size_t firstTilePart, int tileCount,
                      PackedHeaderList ppm, TilePartIndex index);

    // A tile's tile-part number `ordinal` in stream order, or null. It lives as long as this does.
    const TilePart* Find(int tile, int ordinal);

    // The end of the furthest tile-part found so far.
    std::size_t GetPosition() const { return position_; }

private:
    bool AddTilePartAt(std::uint64_t start);
    std::size_t FindEnd(std::size_t body, std::uint64_t announcedEnd) const;
    MarkerCode CodeAt(std::uint64_t position) const;

    ByteSpan codestream_;
    std::size_t position_ = 0;
    int tileCount_ = 0;
    PackedHeaderList ppm_;
    TilePartIndex index_;
    bool searching_ = false;
    std::map<int, std::deque<TilePart>> tiles_;
};

}  // namespace j2k
