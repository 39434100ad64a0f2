// Writes codestreams that no encoder would: whatever their headers claim, with whatever packets.
#pragma once

#include <optional>

#include "j2k/codestream/params/cod_params.h"
#include "tests/j2k/fixtures/frames.h"

namespace j2k::test {

// What the main header says. Sizes count the samples of a component.
struct Claims {
    Size Picture{200, 300};
    Size Tile{200, 300};
    int Components = 4;
    int Subsampling = 1;
    bool TileOfTheCanvas = false;  // The tile's size counts the samples of the canvas instead.
    Point Origin{};                // Of the picture on the canvas; the tiles start at (0, 0).
    int Levels = kMaxLevels;
    int Layers = 1;
    int Order = kLRCP;
    int BlockSide = 4;
    int PrecinctSide = kMaxPrecinctSide;  // Above the lowest resolution, at least 2.
    int Steps = 3 * kMaxLevels + 1;       // All of them 2^-30, or with Exponent.
    Size Block{};                         // When it is not square: overrides BlockSide.
    bool PrecinctPerBlock = false;        // Each precinct holds one code-block of each subband.
    int GuardBits = 1;
    int Exponent = 30;        // Of every step: subbands have GuardBits + Exponent - 1 planes.
    bool Reversible = false;  // The 5-3 wavelet, without quantisation.
    int BlockStyle = 0;
    int Depth = 8;
    int RoiShift = 0;
    int UpperPrecinctSide = 0;  // Above the lowest resolution, when not 0.

    constexpr Size GetBlockSize() const {
        return Block.Width > 0 ? Block : Size{BlockSide, BlockSide};
    }
};

class CraftedStream {
public:
    explicit CraftedStream(const Claims& claims);
    // A stream that is whole already, such as one of our encoder's.
    static CraftedStream Of(Bytes bytes) {
        CraftedStream stream({});
        stream.bytes_ = std::move(bytes);
        return stream;
    }

    // A segment of the main header, ahead of all tile-parts.
    CraftedStream& Add(const Bytes& segment);
    CraftedStream& AddTilePart(int tile, int index, const Bytes& header, const Bytes& packets);

    // The same first tile-part for one tile after another, for as long as there is room and the
    // grid has tiles.
    CraftedStream& FillWithTiles(const Bytes& header, const Bytes& packets);

    // One tile-part with as many whole copies of `packet` as there is room for.
    CraftedStream& FillWithPackets(const Bytes& packet);

    const Bytes& GetBytes() const { return bytes_; }

    static constexpr int kMaxBytes = 65536;

private:
    int GetRoomInTilePart() const;

    Bytes bytes_;
    std::int64_t tiles_;
};

Bytes Segment(MarkerCode code, const Bytes& body);
Bytes CodSegment(const Claims& claims);
// The coding style of one component, as the main header's COD gives it to all.
Bytes CocSegment(const Claims& claims, int component);
Bytes Repeated(const Bytes& bytes, int count);
Bytes operator+(Bytes a, const Bytes& b);

// The first packet of a precinct with `blocks` code-blocks, which brings each all the passes there
// can be, below `missingPlanes` that it skips.
Bytes PacketOfEveryPass(int dataBytes, int blocks = 1, int missingPlanes = 0);
// The same with `eachBlock` as the data of every block.
Bytes PacketOfEveryPass(const Bytes& eachBlock, int blocks, int missingPlanes);

}  // namespace j2k::test
