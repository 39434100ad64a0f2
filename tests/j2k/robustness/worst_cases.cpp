/*
 * Builds the table of costly streams that the worst-case tests decode, and the pictures behind
 * some of them. A row pairs a name with a function that crafts its stream on demand, and may add
 * the expected status, the picture's size and the bitmap's bits per pixel. Many rows claim large
 * numbers of tiles, precincts, layers or progressions and spend very few bytes on each. Others
 * announce long runs of coding passes over hardly any data. The dense and mixed rows come from the
 * real encoder instead, fed with samples chosen for the bits they leave in the code-blocks.
 */
#include "tests/j2k/robustness/worst_cases.h"

#include <functional>

#include "j2k/codestream/packets/code_block_buffer.h"
#include "j2k/pipeline/blocks/block_encoder.h"
#include "tests/j2k/fixtures/channels.h"

namespace j2k::test {
namespace {

constexpr Size kOnePixel{1, 1};
// A Size names its height first, here and in the tiles and blocks below.
constexpr Size kFullHd{1080, 1920};
// The first bit of a packet header is 0 when the packet brings nothing, so one zero byte is a
// complete packet.
const Bytes kEmptyPacket{0};

// The roots of its inclusion trees are in the first layer, and nothing below them ever is.
const Bytes kPacketOfSilentBranches{0b1100'0000};
// The first bit says that the packet is not empty. The root was settled by the packet before, so
// what follows is a 0 for each branch below it, again in every later layer.
const Bytes kPacketOfStillSilentBranches{0b1000'0000};

// Progressions that cover no packet, so that a tile must look at them all.
Bytes IdlePoc(int records) {
    // Each record starts at component 4 and ends before 5, while the streams that use it have
    // components 0 to 3. A record is 7 bytes, so 4,660 of them fill about half of a stream.
    return Segment(kPOC, Repeated({0, 4, 0, 1, 33, 5, kPCRL}, records));
}

// Progressions that each reach a further layer of the highest resolution, which nearly every tile
// lacks, so that none can be left out before the tiles are known.
Bytes RisingPoc(int records) {
    Bytes body;
    for (int layer = 1; layer <= records; ++layer) {
        // The layer's end is written high byte first: 4,660 becomes 0x12, 0x34. Each record ends
        // one layer after the last, so none repeats an earlier one.
        body = std::move(body) + Bytes{kMaxLevels,
                                       0,
                                       static_cast<std::uint8_t>(layer >> 8),
                                       static_cast<std::uint8_t>(layer),
                                       kMaxLevels + 1,
                                       4,
                                       kLRCP};
    }
    return Segment(kPOC, body);
}

// Columns one sample wide, with blocks of four.
constexpr Claims kNarrowTiles{
    .Picture = kFullHd, .Tile = {kFullHd.Height, 1}, .Levels = 5, .Steps = 16};
// Without levels, every sample its own precinct.
constexpr Claims kOneSamplePrecincts{
    .Picture = kFullHd, .Tile = kFullHd, .Levels = 0, .PrecinctSide = 1, .Steps = 1};
// 270 rows of 240 tiles make 64,800, just under the 65,535 that a stream can have.
constexpr Claims kSmallTilesInEveryLayer{.Picture = kFullHd, .Tile = {4, 8}, .Layers = kMaxLayers};

// Blocks of 64 x 64 with 37 planes, in precincts of one block a subband.
constexpr Claims kPlanesOfOneByte{.Picture = kFullHd,
                                  .Tile = kFullHd,
                                  .Levels = 5,
                                  .BlockSide = 64,
                                  .Steps = 16,
                                  .PrecinctPerBlock = true,
                                  .GuardBits = 7,
                                  .Exponent = 31};

// Every pass of every block of each tile, in the order LRCP, each precinct's packet from
// `packetOf(blocks)`. The precincts are those of a tile at the origin.
CraftedStream EveryPassOfEveryBlock(const Claims& claims,
                                    const std::function<Bytes(int blocks)>& packetOf) {
    // The claims must set PrecinctPerBlock, because the packets below carry one block for each
    // subband of a precinct.
    const Size block = claims.GetBlockSize();
    Bytes packets;
    for (int resolution = 0; resolution <= claims.Levels; ++resolution) {
        const int reduction = claims.Levels - resolution;
        // Above the lowest resolution a precinct spans two blocks each way, one block in each of
        // its three subbands. For full HD with 5 levels and blocks of 64, the lowest resolution is
        // 34 x 60 and has one precinct; the highest has 9 * 15 = 135.
        const int side = resolution > 0 ? 2 : 1;
        const std::int64_t precincts =
            CeilDiv(CeilDiv(claims.Tile.Height, std::int64_t{1} << reduction),
                    side * block.Height) *
            CeilDiv(CeilDiv(claims.Tile.Width, std::int64_t{1} << reduction), side * block.Width);
        const Bytes packet = packetOf(resolution > 0 ? 3 : 1);
        // In LRCP with one layer, the resolution is the outer loop. The packets within a
        // resolution are identical, so components and precincts need no loops of their own.
        packets =
            std::move(packets) + Repeated(packet, static_cast<int>(precincts) * claims.Components);
    }
    CraftedStream stream(claims);
    // A single tile is written whole without a look at the room left, so its packets must fit.
    // Smaller tiles are added until the stream is full.
    if (claims.Tile == claims.Picture) return stream.AddTilePart(0, 0, {}, packets);
    return stream.FillWithTiles({}, packets);
}

// Each block from one byte of noise.
CraftedStream EveryPassFromOneByte(const Claims& claims, int missingPlanes = 0) {
    return EveryPassOfEveryBlock(
        claims, [=](int blocks) { return PacketOfEveryPass(1, blocks, missingPlanes); });
}

// The first bytes that our encoder writes for a 64 x 64 block of 30 planes in a checkerboard of the
// largest magnitude and 0, which has 88 passes.
Bytes FirstBytesOfACheckerboardBlock(int count) {
    constexpr int kPlanes = 30;
    constexpr Size kBlock{64, 64};
    CodeBlockBuffer block;
    block.SetSize(kBlock);
    block.SetKmax(kPlanes);
    block.SetPassCount(PassesOfPlanes(kPlanes));
    block.ReserveSamples(kBlock.Area() + 64);
    for (int i = 0; i < kBlock.Area(); ++i) {
        const bool high = (i / kBlock.Width + i % kBlock.Width) % 2 == 0;
        // Magnitudes sit at the top of their kMagnitudeBits, so the 30 ones are shifted up until
        // the highest plane is the first to be coded. The samples between them stay 0.
        block.Samples()[i] = high ? ((1u << kPlanes) - 1) << (kMagnitudeBits - kPlanes) : 0;
    }
    BlockEncoderState state;
    EncodeCodeBlock(state, block, true, 1, 1);
    // `count` must not exceed what the encoder wrote. The bytes are copied out before the block
    // that owns them goes away.
    return Bytes(block.Bytes(), block.Bytes() + count);
}

// With one guard bit, a subband has exactly `planes` planes. The exponent has five bits, so 31 is
// the most this can give; the 37 of kPlanesOfOneByte need its 7 guard bits: 7 + 31 - 1. Packets
// announce 88 passes whatever the number, though 7 planes have just 19.
Claims WithPlanes(int planes) {
    Claims claims = kPlanesOfOneByte;
    claims.GuardBits = 1;
    claims.Exponent = planes;
    return claims;
}

// Style bits change how the passes of a block are coded, so the same packets take another path
// through the block decoder.
Claims WithBlockStyle(int style) {
    Claims claims = kPlanesOfOneByte;
    claims.BlockStyle = style;
    return claims;
}

// The stream that our encoder writes for a picture of a table.
template <const auto& pictures, std::size_t index, auto encode>
CraftedStream FromOurEncoder() {
    return CraftedStream::Of(encode(pictures[index]));
}
// This names a function and does not call it, so the encoder runs when a test crafts the stream
// and not when the table is built. The index must be one of the picture table's.
template <std::size_t index>
constexpr auto Blank = FromOurEncoder<kBlankPictures, index, EncodedBlank>;
template <std::size_t index>
constexpr auto Mixed = FromOurEncoder<kMixedPictures, index, EncodedMixed>;

// clang-format off
const WorstCase kWorstCases[] = {
    {"OnePixelTiles", [] {
        // The grid has 200 * 300 = 60,000 tiles, so the room runs out long before the tiles do and
        // most of them get no data.
        return CraftedStream({.Tile = kOnePixel}).FillWithTiles({}, kEmptyPacket);
    }},
    {"OnePixelTilesSubsampledWithTooFewSteps", [] {
        // One step for each subband would take 3 * kMaxLevels + 1, so four subbands go without.
        return CraftedStream({.Tile = kOnePixel, .Subsampling = 255, .Steps = 3 * kMaxLevels - 3})
            .FillWithTiles({}, kEmptyPacket);
    }},
    // As many columns as a stream can have tiles, of which one in 255 has samples.
    {"TilesOneColumnOfTheCanvasWideSubsampled", [] {
        // 257 columns of samples lie 255 apart, which makes 257 * 255 = 65,535 tiles across. A
        // tile is 51,000 high, the full height of the canvas, so there is one row of them.
        return CraftedStream({.Picture = {200, 257}, .Tile = {200 * 255, 1}, .Subsampling = 255,
                              .TileOfTheCanvas = true});
    }},
    {"TilesWithParametersOfTheirOwn", [] {
        // The COD in each tile's header overrides the main one and raises its layers from 1 to
        // kMaxLayers, so the tiles cannot share the main header's parameters.
        return CraftedStream({.Tile = kOnePixel})
            .FillWithTiles(CodSegment({.Layers = kMaxLayers}), kEmptyPacket);
    }},
    {"ThousandsOfProgressionsInThousandsOfTiles", [] {
        // The progressions take 32,624 bytes, and the other half of the stream still holds over
        // 2,100 tiles, each of which they apply to.
        return CraftedStream({.Tile = {4, 4}}).Add(IdlePoc(4660)).FillWithTiles({}, kEmptyPacket);
    }},
    {"ThousandsOfProgressionsThatAllCountInOnePixelTiles", [] {
        return CraftedStream({.Tile = kOnePixel, .Layers = kMaxLayers, .Steps = 3 * kMaxLevels - 3})
            .Add(RisingPoc(4660)).FillWithTiles({}, kEmptyPacket);
    }},
    {"ThousandsOfProgressionsInOnePixelTiles", [] {
        return CraftedStream({.Tile = kOnePixel, .Steps = 3 * kMaxLevels - 3})
            .Add(IdlePoc(4660)).FillWithTiles({}, kEmptyPacket);
    }},
    {"TilesWithoutDataInAFullHdPicture", [] {
        // One tile-part stands for a grid of 216 * 240 = 51,840 tiles; the others are claimed and
        // never arrive.
        return CraftedStream({.Picture = kFullHd, .Tile = {5, 8}, .Components = 3,
                              .Layers = kMaxLayers, .Steps = 57})
            .AddTilePart(0, 0, {}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"ProgressionsInEveryTilePart", [] {
        CraftedStream stream({});
        for (int index = 0; index < 255; ++index) {
            // 33 records make a segment of 235 bytes and a tile-part of 250, so 255 parts take
            // 63,750 bytes. The part's index has one byte, so there is little more to gain on
            // either side.
            stream.AddTilePart(0, index, IdlePoc(33), kEmptyPacket);
        }
        return stream;
    }},
    {"EveryLayerOfOnePrecinct", [] {
        // Each further layer of the one precinct costs a single byte: 65,001 packets leave 535
        // bytes for the headers.
        return CraftedStream({.Components = 1, .Levels = 0, .Layers = kMaxLayers})
            .AddTilePart(0, 0, {},
                         kPacketOfSilentBranches + Repeated(kPacketOfStillSilentBranches, 65000));
    }},
    {"OnePixelPrecinctsAllHeldAtOnce", [] {
        // There are 60,000 precincts in each of four components. The order puts the whole first
        // layer ahead of the second, so no precinct is finished when the next one begins.
        return CraftedStream({.Levels = 0, .Layers = 2, .PrecinctSide = 1})
            .FillWithPackets(kEmptyPacket);
    }},
    {"SmallestPrecinctsByPosition", [] {
        return CraftedStream({.Order = kCPRL, .PrecinctSide = 2}).FillWithPackets(kEmptyPacket);
    }},
    {"PackedHeadersForThousandsOfTiles", [] {
        // A segment is 11 bytes: marker, length, an index of 0, a count of 2, and two zero bytes
        // of packet headers. The tile-parts hold neither headers nor data, which makes them 14
        // bytes each.
        return CraftedStream({.Tile = {2, 2}, .PrecinctSide = 2})
            .Add(Repeated(Segment(kPPM, {0, 0, 0, 0, 2, 0, 0}), 2600))
            .FillWithTiles({}, {});
    }},
    {"PackedHeadersInEveryTilePart", [] {
        CraftedStream stream({.Layers = kMaxLayers});
        for (int index = 0; index < 255; ++index) {
            // The first of the 236 zeros serves as the segment's index, which leaves 235 headers.
            // A part is then 254 bytes, and 255 of them take 64,770, just inside kMaxBytes.
            stream.AddTilePart(0, index, Segment(kPPT, Repeated(kEmptyPacket, 236)), {});
        }
        return stream;
    }},
    {"EveryPassOfSmallBlocksInNoBytes", [] {
        // Precinct and block have the same side, as a packet for one block requires. The 88 passes
        // of each block have no data at all.
        return CraftedStream({.Levels = 0, .PrecinctSide = 4}).FillWithPackets(PacketOfEveryPass(0));
    }},
    {"EveryPassOfLargeBlocksFromNoise", [] {
        return CraftedStream({.Levels = 0, .BlockSide = 32, .PrecinctSide = 32})
            .FillWithPackets(PacketOfEveryPass(220));
    }},
    // Tile columns one sample wide, each with a packet or none.
    {"FullHdOfTilesOneSampleWide", [] {
        // Here the tiles run out first: 1,920 tile-parts of 15 bytes take 28,800.
        return CraftedStream(kNarrowTiles).FillWithTiles({}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfTilesOneSampleWideWithLargeBlocks", [] {
        Claims claims = kNarrowTiles;
        claims.BlockSide = 64;
        return CraftedStream(claims).FillWithTiles({}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfTilesOneSampleWideOnlyOnePresent", [] {
        return CraftedStream(kNarrowTiles).AddTilePart(0, 0, {}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfTilesFourSamplesWide", [] {
        return CraftedStream({.Picture = kFullHd, .Tile = {kFullHd.Height, 4}, .Levels = 0,
                              .Steps = 1})
            .FillWithTiles({}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfTilesSixteenSamplesWide", [] {
        return CraftedStream({.Picture = kFullHd, .Tile = {kFullHd.Height, 16}, .Levels = 5,
                              .Steps = 16})
            .FillWithTiles({}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    // A precinct for every sample, in one tile.
    {"FullHdOfOneSamplePrecincts", [] {
        // The tile claims 2,073,600 precincts in each of four components, and four packets arrive.
        // Memory has to follow the packets and not the claim.
        return CraftedStream(kOneSamplePrecincts).AddTilePart(0, 0, {}, Repeated(kEmptyPacket, 4));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfOneSamplePrecinctsInColour", [] {
        Claims claims = kOneSamplePrecincts;
        claims.Components = 3;
        return CraftedStream(claims).AddTilePart(0, 0, {}, Repeated(kEmptyPacket, 4));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfOneSamplePrecinctsInEveryLayer", [] {
        Claims claims = kOneSamplePrecincts;
        claims.Layers = kMaxLayers;
        return CraftedStream(claims).FillWithPackets(kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfTheSmallestPrecinctsAtEveryLevel", [] {
        Claims claims = kOneSamplePrecincts;
        claims.Layers = kMaxLayers;
        claims.Levels = 5;
        claims.Steps = 16;
        return CraftedStream(claims).FillWithPackets(kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    // Tiles of a few samples, as many as there is room for.
    {"FullHdOfTilesOfOneColumn", [] {
        // 33 rows of 1,920 tiles make 63,360, within the limit of 65,535.
        return CraftedStream({.Picture = kFullHd, .Tile = {33, 1}}).FillWithTiles({}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfTilesOfTwoColumns", [] {
        // 68 rows of 960 tiles make 65,280. The last row is clipped to 8 samples, since 67 * 16 =
        // 1,072.
        return CraftedStream({.Picture = kFullHd, .Tile = {16, 2}}).FillWithTiles({}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfSmallTilesInEveryLayer", [] {
        return CraftedStream(kSmallTilesInEveryLayer).FillWithTiles({}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfSmallTilesInEveryLayerWithStylesOfTheirOwn", [] {
        // This repeats the main header's style for component 0, so the samples do not change, but
        // each tile now has a style to read and keep.
        return CraftedStream(kSmallTilesInEveryLayer)
            .FillWithTiles(CocSegment(kSmallTilesInEveryLayer, 0), kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfSmallTilesInEveryLayerOffTheGrid", [] {
        Claims claims = kSmallTilesInEveryLayer;
        // The shift of 3 rows and 5 columns adds a row and a column of tiles, 271 * 241 = 65,311,
        // and clips those along the edges.
        claims.Origin = {3, 5};
        return CraftedStream(claims).FillWithTiles({}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfSmallTilesWithThousandsOfProgressions", [] {
        return CraftedStream({.Picture = kFullHd, .Tile = {4, 8}})
            .Add(IdlePoc(4600))
            .FillWithTiles({}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfSmallTilesWithPackedHeaders", [] {
        return CraftedStream({.Picture = kFullHd, .Tile = {8, 8}})
            .Add(Repeated(Segment(kPPM, {0, 0, 0, 0, 2, 0, 0}), 2600))
            .FillWithTiles({}, {});
    }, J2kStatus::Ok, kFullHd},
    {"OnePixelTilesWithStylesOfTheirOwn", [] {
        return CraftedStream({.Tile = kOnePixel}).FillWithTiles(CocSegment({}, 0), kEmptyPacket);
    }},
    {"AllTheComponentsThereCanBe", [] {
        // SIZ alone takes 49,192 bytes here, at three for each component. No tile-part follows, as
        // the claims themselves are to be refused.
        return CraftedStream({.Components = 16384, .Steps = 2});
    }, J2kStatus::InvalidParameters},
    {"MoreTilesThanThereCanBe", [] {
        // The count of 2^60 tiles fits the stream's 64-bit counter, and no loop runs over it
        // because nothing is filled in.
        return CraftedStream({.Picture = {1 << 30, 1 << 30}, .Tile = kOnePixel});
    }, J2kStatus::InvalidParameters},
    // Dense coding: every sample refined on every plane below its first.
    {"EveryPlaneRefinedIn8BitRgba", Blank<0>, J2kStatus::Ok, kFullHd},
    {"EveryPlaneRefinedIn16BitRgbForAnRgb24Bitmap", Blank<1>, J2kStatus::Ok, kFullHd, 24},
    {"EveryPlaneRefinedIn16BitRgba", Blank<2>, J2kStatus::Ok, kFullHd},
    {"EveryPlaneRefinedIn16BitRgbaInBlocksOf4x1024", Blank<3>, J2kStatus::Ok, kFullHd},
    // Passes that only the bytes a block's decoder makes up past the end of its data feed.
    {"FullHdOfEveryPassFromOneByte", [] {
        // 88 passes are the first plane's one and three for each of 29 more, so they reach the top
        // 30 of the 37 planes.
        return EveryPassFromOneByte(kPlanesOfOneByte);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteBelowMissingPlanes", [] {
        // Skipping 7 of the 37 planes leaves 30, which the 88 passes cover to the last.
        return EveryPassFromOneByte(kPlanesOfOneByte, 7);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteInRgb", [] {
        Claims claims = kPlanesOfOneByte;
        claims.Components = 3;
        return EveryPassFromOneByte(claims, 7);
    }, J2kStatus::Ok, kFullHd, 24},
    {"FullHdOfEveryPassFromOneByteInTallBlocks", [] {
        Claims claims = kPlanesOfOneByte;
        claims.Levels = 0;
        // 1,024 x 4 has as many samples as 64 x 64, but its rows are four samples wide, so the
        // decoder works through it in a very different shape.
        claims.Block = {1024, 4};
        return EveryPassFromOneByte(claims);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteInNarrowTiles", [] {
        Claims claims = WithPlanes(30);
        claims.Tile = {kFullHd.Height, 63};
        return EveryPassFromOneByte(claims);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteInTilesOfOneRow", [] {
        Claims claims = kPlanesOfOneByte;
        claims.Tile = {1, kFullHd.Width};
        claims.Levels = 0;
        claims.Block = {4, 1024};
        return EveryPassFromOneByte(claims);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteInTilesOfOneColumn", [] {
        Claims claims = kPlanesOfOneByte;
        claims.Tile = {kFullHd.Height, 1};
        claims.Levels = 0;
        // A tile needs two precincts, one of 1,024 rows and one of the 56 below, in each of four
        // components: eight packets for a single column.
        claims.Block = {1024, 4};
        return EveryPassFromOneByte(claims);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteResettingContexts", [] {
        return EveryPassFromOneByte(WithBlockStyle(kResetContexts));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteVerticallyCausal", [] {
        return EveryPassFromOneByte(WithBlockStyle(kVerticallyCausal));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteTerminatedPredictably", [] {
        return EveryPassFromOneByte(WithBlockStyle(kPredictableTermination));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteWithSegmentationSymbols", [] {
        return EveryPassFromOneByte(WithBlockStyle(kSegmentationSymbols));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteInSixteenBits", [] {
        Claims claims = kPlanesOfOneByte;
        claims.Depth = 16;
        return EveryPassFromOneByte(claims);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteReversible", [] {
        Claims claims = WithPlanes(30);
        // QCD then holds one byte for a step instead of two, and the samples go through the 5-3
        // wavelet.
        claims.Reversible = true;
        return EveryPassFromOneByte(claims);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteBelowARegionShift", [] {
        Claims claims = kPlanesOfOneByte;
        // The shift equals the number of planes, so a block may claim 74 of them, and the 88
        // passes cover the top 30.
        claims.RoiShift = 37;
        return EveryPassFromOneByte(claims);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteInSevenPlanes", [] {
        return EveryPassFromOneByte(WithPlanes(7));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteInElevenPlanes", [] {
        return EveryPassFromOneByte(WithPlanes(11));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteInNineteenPlanes", [] {
        return EveryPassFromOneByte(WithPlanes(19));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromOneByteInThirtyPlanes", [] {
        return EveryPassFromOneByte(WithPlanes(30));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfEveryPassFromFourRealBytes", [] {
        Claims claims = kPlanesOfOneByte;
        claims.Levels = 0;
        claims.Steps = 1;
        // The bytes belong to a block of 30 planes, hence the 7 missing ones of 37 in the packets
        // below. All 17 * 30 precincts of each component get the same four.
        const Bytes eachBlock = FirstBytesOfACheckerboardBlock(4);
        return EveryPassOfEveryBlock(
            claims, [&](int blocks) { return PacketOfEveryPass(eachBlock, blocks, 7); });
    }, J2kStatus::Ok, kFullHd},
    // Mixed coding: half the samples significant, the others insignificant beside them.
    {"CheckerboardIn8BitRgba", Mixed<0>, J2kStatus::Ok, kFullHd},
    {"CheckerboardIn8BitRgbForAnRgb24Bitmap", Mixed<1>, J2kStatus::Ok, kFullHd, 24},
    {"CheckerboardIn16BitRgba", Mixed<2>, J2kStatus::Ok, kFullHd},
    {"CheckerboardIn16BitRgbForAnRgb24Bitmap", Mixed<3>, J2kStatus::Ok, kFullHd, 24},
    {"CheckerboardIn8BitRgbaInBlocksOf4x1024", Mixed<4>, J2kStatus::Ok, kFullHd},
    {"CheckerboardIn16BitRgbForAnRgb24BitmapInBlocksOf4x1024", Mixed<5>,
     J2kStatus::Ok, kFullHd, 24},
    {"AlternateRowsIn8BitRgba", Mixed<6>, J2kStatus::Ok, kFullHd},
    {"AlternateRowsIn16BitRgba", Mixed<7>, J2kStatus::Ok, kFullHd},
    {"AlternateColumnsIn8BitRgba", Mixed<8>, J2kStatus::Ok, kFullHd},
    {"AlternateColumnsIn16BitRgba", Mixed<9>, J2kStatus::Ok, kFullHd},
    {"AlternateColumnsIn16BitRgbaInBlocksOf4x1024", Mixed<10>, J2kStatus::Ok, kFullHd},
    {"CheckerboardIn8BitRgbaVerticallyCausalWithSegmentationSymbols", Mixed<11>,
     J2kStatus::Ok, kFullHd},
    {"AlternateColumnsIn16BitRgbaInBlocksOf4x1024VerticallyCausal", Mixed<12>,
     J2kStatus::Ok, kFullHd},
    {"CheckerboardIn8BitRgbaTerminatedAtEachPass", Mixed<13>, J2kStatus::Ok, kFullHd},
    {"CheckerboardIn8BitRgbaResettingContexts", Mixed<14>, J2kStatus::Ok, kFullHd},
    // Precincts and code-blocks that headers claim but that no packet brings data to.
    {"FullHdOfOneSampleLowPrecinctsUnderOneLargePrecinct", [] {
        // The lowest resolution is 68 x 120, so its precincts of one sample need 32,640 packets a
        // layer over four components, while each higher resolution has one precinct for each
        // component.
        return CraftedStream({.Picture = kFullHd, .Tile = kFullHd, .Levels = 4, .Layers = 2,
                              .PrecinctSide = 1, .Steps = 13,
                              .UpperPrecinctSide = kMaxPrecinctSide})
            .FillWithPackets(kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfClippedPrecinctsOfSmallBlocks", [] {
        // Precincts of 1,024 cut the picture into 2 x 2, so the 16 packets reach each one in four
        // components. The lower two are clipped to 56 rows and the right two to 896 columns.
        return CraftedStream({.Picture = kFullHd, .Tile = kFullHd, .Levels = 0,
                              .PrecinctSide = 1024, .Steps = 1})
            .AddTilePart(0, 0, {}, Repeated(kEmptyPacket, 16));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfSmallBlocksInOnePrecinctAComponent", [] {
        // The one precinct of a component holds 270 * 480 = 129,600 blocks of 4 x 4, none of which
        // the empty packet includes.
        return CraftedStream({.Picture = kFullHd, .Tile = kFullHd, .Levels = 0, .Steps = 1})
            .AddTilePart(0, 0, {}, Repeated(kEmptyPacket, 4));
    }, J2kStatus::Ok, kFullHd},
    {"FullHdOfSmallPrecinctsAtEveryLevel", [] {
        return CraftedStream({.Picture = kFullHd, .Tile = kFullHd, .Levels = 5, .Layers = 2,
                              .PrecinctSide = 16, .Steps = 16})
            .FillWithPackets(kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
};
// clang-format on

}  // namespace

std::span<const WorstCase> WorstCases() {
    return kWorstCases;
}

namespace {

// Our encoder's reversible coding of a full HD picture, without levels or colour transform.
Bytes EncodedFullHd(int components, int precision, Size block, int style,
                    const std::function<int(Point)>& sampleAt) {
    const Layout layout{.Image = Rect::At({}, kFullHd),
                        .Components = std::vector(components, Unsigned(precision))};
    Writer writer(layout);
    // Without levels or a colour transform, the samples reach the block coder with nothing but the
    // level shift applied, so the pattern of `sampleAt` is the pattern of the code-blocks.
    writer.Cod().SetInt(param::SPcod_DecompLevels, 0);
    writer.Cod().SetPair(param::SPcod_XYBlock, block);
    writer.Cod().SetInt(param::SPcod_ACModes, style);
    writer.Cod().SetBool(param::SGcod_ColorTrans, false);
    Channels channels;
    for (const ImageComponent& component : layout.Components) {
        Channel& channel = channels.emplace_back(layout.Image, component);
        for (int i = 0; i < kFullHd.Area(); ++i) {
            channel.Samples[i] = sampleAt({i / kFullHd.Width, i % kFullHd.Width});
        }
    }
    return writer.Write(channels);
}

}  // namespace

Bytes EncodedBlank(const BlankPicture& picture) {
    // The level shift turns an unsigned 0 into the lowest signed value, -128 for 8 bits. Its
    // magnitude is a one in the top plane and zeros below, so each sample is significant from the
    // first plane and refined on the rest.
    return EncodedFullHd(picture.Components, picture.Precision, picture.Block, 0,
                         [](Point) { return 0; });
}

int MixedPicture::SampleAt(Point at) const {
    const int high = (1 << Precision) - 1;
    const int selector = Pattern == Alternation::Rows      ? at.Y
                         : Pattern == Alternation::Columns ? at.X
                                                           : at.Y + at.X;
    // For 8 bits the values are 255 and 128, which the level shift turns into 127 and 0: ones in
    // each plane of the magnitude beside a sample that never becomes significant. An even selector
    // gets the high one, so a checkerboard starts with it at (0, 0).
    return selector % 2 ? high / 2 + 1 : high;
}

Bytes EncodedMixed(const MixedPicture& picture) {
    return EncodedFullHd(picture.Components, picture.Precision, picture.Block, picture.Style,
                         [&](Point at) { return picture.SampleAt(at); });
}

}  // namespace j2k::test
