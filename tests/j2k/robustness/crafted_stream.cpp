/*
 * Assembles codestreams byte by byte from a set of claims, without asking whether the claims make
 * sense together. The constructor writes the main header and works out how many tiles it implies;
 * further segments must then be added before the first tile-part, since everything is appended in
 * the order of the calls. The functions that fill a stream stop at kMaxBytes, while those that add
 * one piece do not check it. Packets are made separately, with headers that must suit the
 * precincts the claims describe.
 */
#include "tests/j2k/robustness/crafted_stream.h"

#include <algorithm>
#include <random>

#include "j2k/codestream/io/header_bits.h"

namespace j2k::test {
namespace {

// Writes each value in the same number of bytes, so a segment with fields of several widths is
// joined from several calls.
Bytes Fields(int bytesEach, std::initializer_list<int> values) {
    Bytes bytes(bytesEach * values.size());
    ByteSink sink(bytes);
    for (const int value : values) sink.PutField(value, bytesEach);
    return bytes;
}

Bytes SizSegment(const Claims& claims) {
    // Claims count samples, while SIZ counts points of the canvas, hence the factor. A picture 300
    // wide at X = 3 with a factor of 255 ends at 303 * 255 = 77,265 and starts at 765.
    const int factor = claims.Subsampling;
    const Point origin = claims.Origin;
    const Bytes picture = Fields(
        4, {(origin.X + claims.Picture.Width) * factor, (origin.Y + claims.Picture.Height) * factor,
            origin.X * factor, origin.Y * factor});
    const int tileSpacing = claims.TileOfTheCanvas ? 1 : factor;
    const Bytes tile =
        Fields(4, {claims.Tile.Width * tileSpacing, claims.Tile.Height * tileSpacing, 0, 0});
    return Segment(kSIZ,
                   Fields(2, {0}) + picture + tile + Fields(2, {claims.Components}) +
                       Repeated(Fields(1, {claims.Depth - 1, factor, factor}), claims.Components));
}

std::int64_t CountTiles(const Claims& claims) {
    const int factor = claims.Subsampling;
    const int tileSpacing = claims.TileOfTheCanvas ? 1 : factor;
    const auto across = [&](int origin, int picture, int tile) -> std::int64_t {
        // The grid starts at 0 and not at the picture, so the origin counts as part of the extent.
        // A width of 1,920 at X = 5 in tiles of 8 needs 241 columns instead of 240. The arithmetic
        // has 64 bits because a claim may reach 2^30 tiles each way.
        return CeilDiv((origin + picture) * std::int64_t{factor}, tile * std::int64_t{tileSpacing});
    };
    return across(claims.Origin.Y, claims.Picture.Height, claims.Tile.Height) *
           across(claims.Origin.X, claims.Picture.Width, claims.Tile.Width);
}

// Steps of the exponent alone, with a mantissa of 0 unless reversible (A.6.4).
Bytes QcdSegment(const Claims& claims) {
    constexpr int kExpounded = 2;
    // The exponent fills the upper five bits of either form: 30 becomes 0xF0 in one byte or 0xF000
    // in two.
    const Bytes step =
        claims.Reversible ? Fields(1, {claims.Exponent << 3}) : Fields(2, {claims.Exponent << 11});
    const int style = claims.GuardBits << 5 | (claims.Reversible ? 0 : kExpounded);
    return Segment(kQCD, Fields(1, {style}) + Repeated(step, claims.Steps));
}

Bytes RgnSegments(const Claims& claims) {
    Bytes segments;
    if (claims.RoiShift == 0) return segments;
    for (int component = 0; component < claims.Components; ++component) {
        // A component's index takes two bytes once there are 257 components or more. The 0 is the
        // style of the shift, the implicit one.
        segments = std::move(segments) +
                   Segment(kRGN, Fields(claims.Components < 257 ? 1 : 2, {component}) +
                                     Fields(1, {0, claims.RoiShift}));
    }
    return segments;
}

}  // namespace

// Taking the left side by value lets a caller move a growing buffer in, so that a long chain of
// appends does not copy the whole stream each time.
Bytes operator+(Bytes a, const Bytes& b) {
    for (const std::uint8_t byte : b) a.push_back(byte);
    return a;
}

Bytes Repeated(const Bytes& bytes, int count) {
    Bytes result;
    while (count-- > 0) result = std::move(result) + bytes;
    return result;
}

Bytes Segment(MarkerCode code, const Bytes& body) {
    // The length counts its own two bytes but not the marker: a body of 7 bytes is announced as 9.
    return Fields(2, {code, static_cast<int>(body.size()) + kLengthFieldBytes}) + body;
}

namespace {

// Decides both the flag in COD or COC and whether sizes follow in the coding style; the two must
// agree or the rest of the segment is misread. UpperPrecinctSide alone does not count.
bool HasPrecincts(const Claims& claims) {
    return claims.PrecinctSide != kMaxPrecinctSide || claims.PrecinctPerBlock;
}

// SPcod or SPcoc (A.6.1): the levels, the code-blocks, and the precincts from the lowest
// resolution.
Bytes CodingStyle(const Claims& claims) {
    const Size block = claims.GetBlockSize();
    const int width = ExactLog2(block.Width);
    const int height = ExactLog2(block.Height);
    // Block sides are stored as exponents less 2, so 4 is written as 0 and 64 as 4.
    Bytes style =
        Fields(1, {claims.Levels, width - 2, height - 2, claims.BlockStyle, claims.Reversible});
    if (claims.PrecinctPerBlock) {
        // Above the lowest resolution, a subband has half the precinct's size (B.6).
        const int lowest = height << 4 | width;
        // A precinct's byte holds the exponent of its height above that of its width, and adding
        // 0x11 doubles both. Blocks of 64 x 64 give 0x66, then 0x77 for the higher resolutions.
        return style + Fields(1, {lowest}) + Repeated(Fields(1, {lowest + 0x11}), claims.Levels);
    }
    if (!HasPrecincts(claims)) return style;
    // Only the lowest resolution may have precincts of one sample (B.6).
    const int lowest = ExactLog2(claims.PrecinctSide);
    // A PrecinctSide of 1 gives exponent 0 for the lowest resolution, and this raises the others
    // to 1, which is a side of 2.
    const int others =
        claims.UpperPrecinctSide ? ExactLog2(claims.UpperPrecinctSide) : std::max(lowest, 1);
    return style + Fields(1, {lowest * 0x11}) + Repeated(Fields(1, {others * 0x11}), claims.Levels);
}

}  // namespace

// Irreversible, which is the slower, and without the colour transform.
Bytes CodSegment(const Claims& claims) {
    return Segment(kCOD, Fields(1, {HasPrecincts(claims), claims.Order}) +
                             Fields(2, {claims.Layers}) + Fields(1, {0}) + CodingStyle(claims));
}

Bytes CocSegment(const Claims& claims, int component) {
    return Segment(kCOC, Fields(claims.Components < 257 ? 1 : 2, {component}) +
                             Fields(1, {HasPrecincts(claims)}) + CodingStyle(claims));
}

namespace {

// Treats each block as the sole one of its subband in the precinct, so that both its tag trees
// have a single node.
Bytes HeaderOfEveryPass(int dataBytes, int blocks, int missingPlanes) {
    Bytes packet(blocks * (8 + missingPlanes / 8) + 1);
    ByteSink sink(packet);
    HeaderBitWriter bits(sink);
    bits.PutBit(true);  // Not empty.
    for (int block = 0; block < blocks; ++block) {
        bits.PutBit(true);                     // Included.
        // As many zeros as there are missing planes, then a one: 7 gives 0000 0001.
        bits.PutBits(1, missingPlanes + 1);    // A tag tree of one node.
        bits.PutBits(0xFF80 + (88 - 37), 16);  // 88 passes (Table B.4).
        // The leading bit is the 0 that keeps Lblock at 3; 88 passes add 6 bits to it. So
        // `dataBytes` must stay below 512, or it would spill into that bit.
        bits.PutBits(dataBytes, 1 + 9);        // Lblock stays, which gives the length nine bits.
    }
    bits.Finish();
    // The buffer was made larger than needed; bytes left over would be taken for the blocks' data.
    packet.resize(sink.GetCount());
    return packet;
}

}  // namespace

Bytes PacketOfEveryPass(int dataBytes, int blocks, int missingPlanes) {
    Bytes packet = HeaderOfEveryPass(dataBytes, blocks, missingPlanes);
    std::mt19937 random(1);
    for (int count = blocks * dataBytes; count > 0; --count) {
        // The remainder is never the marker prefix itself, so no marker can turn up inside the
        // data. The fixed seed makes the same bytes on each run.
        packet.push_back(random() % kMarkerPrefix);
    }
    return packet;
}

Bytes PacketOfEveryPass(const Bytes& eachBlock, int blocks, int missingPlanes) {
    const auto dataBytes = static_cast<int>(eachBlock.size());
    return HeaderOfEveryPass(dataBytes, blocks, missingPlanes) + Repeated(eachBlock, blocks);
}

CraftedStream::CraftedStream(const Claims& claims)
    : bytes_(Fields(2, {kSOC}) + SizSegment(claims) + CodSegment(claims) + QcdSegment(claims) +
             RgnSegments(claims)),
      tiles_(CountTiles(claims)) {}

CraftedStream& CraftedStream::Add(const Bytes& segment) {
    bytes_ = std::move(bytes_) + segment;
    return *this;
}

CraftedStream& CraftedStream::AddTilePart(int tile, int index, const Bytes& header,
                                          const Bytes& packets) {
    const Bytes rest = header + Fields(2, {kSOD}) + packets;
    // Psot covers the tile-part from its SOT marker to its last packet. The closing 0 in the
    // segment leaves the number of the tile's parts unsaid.
    const int psot = kSotBytes + static_cast<int>(rest.size());
    return Add(Segment(kSOT, Fields(2, {tile}) + Fields(4, {psot}) + Fields(1, {index, 0})) + rest);
}

CraftedStream& CraftedStream::FillWithTiles(const Bytes& header, const Bytes& packets) {
    // With one empty packet, a tile-part takes 15 bytes, so fewer than 4,369 tiles fit, however
    // many the grid has.
    for (int tile = 0;
         tile < tiles_ && GetRoomInTilePart() >= std::ssize(header) + std::ssize(packets); ++tile) {
        AddTilePart(tile, 0, header, packets);
    }
    return *this;
}

CraftedStream& CraftedStream::FillWithPackets(const Bytes& packet) {
    // The packet must not be empty. Room for part of another copy is left unused.
    const int count = GetRoomInTilePart() / static_cast<int>(packet.size());
    return AddTilePart(0, 0, {}, Repeated(packet, count));
}

int CraftedStream::GetRoomInTilePart() const {
    // Sets aside the SOT segment and the SOD marker, which the next tile-part needs whatever it
    // holds.
    return kMaxBytes - static_cast<int>(bytes_.size()) - kSotBytes - kMarkerBytes;
}

}  // namespace j2k::test
