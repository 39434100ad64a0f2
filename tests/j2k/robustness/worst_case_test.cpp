// Streams of at most 64 KB that ask for as much work and memory as a bitmap of 300 x 200, or of
// 1920 x 1080, allows.
// The times that ctest prints for the optimised build should all be well under a second.
#include <gtest/gtest.h>

#include "tests/j2k/fixtures/watched_heap.h"
#include "tests/j2k/robustness/crafted_stream.h"

namespace j2k::test {
namespace {

struct WorstCase {
    const char* Name;
    CraftedStream (*Craft)();
    J2kStatus Status = J2kStatus::Ok;
    Size Picture{200, 300};
};

void PrintTo(const WorstCase& worst, std::ostream* out) {
    *out << worst.Name;
}

constexpr Size kOnePixel{1, 1};
constexpr Size kFullHd{1080, 1920};
const Bytes kEmptyPacket{0};

// The roots of its inclusion trees are in the first layer, and nothing below them ever is.
const Bytes kPacketOfSilentBranches{0b1100'0000};
const Bytes kPacketOfStillSilentBranches{0b1000'0000};

// Progressions that cover no packet, so that a tile must look at them all.
Bytes IdlePoc(int records) {
    return Segment(kPOC, Repeated({0, 4, 0, 1, 33, 5, kPCRL}, records));
}

// Progressions that each reach a further layer of the highest resolution, which nearly every tile
// lacks, so that none can be left out before the tiles are known.
Bytes RisingPoc(int records) {
    Bytes body;
    for (int layer = 1; layer <= records; ++layer) {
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

// clang-format off
const WorstCase kWorstCases[] = {
    {"OnePixelTiles", [] {
        return CraftedStream({.Tile = kOnePixel}).FillWithTiles({}, kEmptyPacket);
    }},
    {"OnePixelTilesSubsampledWithTooFewSteps", [] {
        return CraftedStream({.Tile = kOnePixel, .Subsampling = 255, .Steps = 3 * kMaxLevels - 3})
            .FillWithTiles({}, kEmptyPacket);
    }},
    // As many columns as a stream can have tiles, of which one in 255 has samples.
    {"TilesOneColumnOfTheCanvasWideSubsampled", [] {
        return CraftedStream({.Picture = {200, 257}, .Tile = {200 * 255, 1}, .Subsampling = 255,
                              .TileOfTheCanvas = true});
    }},
    {"TilesWithParametersOfTheirOwn", [] {
        return CraftedStream({.Tile = kOnePixel})
            .FillWithTiles(CodSegment({.Layers = kMaxLayers}), kEmptyPacket);
    }},
    {"ThousandsOfProgressionsInThousandsOfTiles", [] {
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
        return CraftedStream({.Picture = kFullHd, .Tile = {5, 8}, .Components = 3,
                              .Layers = kMaxLayers, .Steps = 57})
            .AddTilePart(0, 0, {}, kEmptyPacket);
    }, J2kStatus::Ok, kFullHd},
    {"ProgressionsInEveryTilePart", [] {
        CraftedStream stream({});
        for (int index = 0; index < 255; ++index) {
            stream.AddTilePart(0, index, IdlePoc(33), kEmptyPacket);
        }
        return stream;
    }},
    {"EveryLayerOfOnePrecinct", [] {
        return CraftedStream({.Components = 1, .Levels = 0, .Layers = kMaxLayers})
            .AddTilePart(0, 0, {},
                         kPacketOfSilentBranches + Repeated(kPacketOfStillSilentBranches, 65000));
    }},
    {"OnePixelPrecinctsAllHeldAtOnce", [] {
        return CraftedStream({.Levels = 0, .Layers = 2, .PrecinctSide = 1})
            .FillWithPackets(kEmptyPacket);
    }},
    {"SmallestPrecinctsByPosition", [] {
        return CraftedStream({.Order = kCPRL, .PrecinctSide = 2}).FillWithPackets(kEmptyPacket);
    }},
    {"PackedHeadersForThousandsOfTiles", [] {
        return CraftedStream({.Tile = {2, 2}, .PrecinctSide = 2})
            .Add(Repeated(Segment(kPPM, {0, 0, 0, 0, 2, 0, 0}), 2600))
            .FillWithTiles({}, {});
    }},
    {"PackedHeadersInEveryTilePart", [] {
        CraftedStream stream({.Layers = kMaxLayers});
        for (int index = 0; index < 255; ++index) {
            stream.AddTilePart(0, index, Segment(kPPT, Repeated(kEmptyPacket, 236)), {});
        }
        return stream;
    }},
    {"EveryPassOfSmallBlocksInNoBytes", [] {
        return CraftedStream({.Levels = 0, .PrecinctSide = 4}).FillWithPackets(PacketOfEveryPass(0));
    }},
    {"EveryPassOfLargeBlocksFromNoise", [] {
        return CraftedStream({.Levels = 0, .BlockSide = 32, .PrecinctSide = 32})
            .FillWithPackets(PacketOfEveryPass(220));
    }},
    {"AllTheComponentsThereCanBe", [] {
        return CraftedStream({.Components = 16384, .Steps = 2});
    }, J2kStatus::InvalidParameters},
    {"MoreTilesThanThereCanBe", [] {
        return CraftedStream({.Picture = {1 << 30, 1 << 30}, .Tile = kOnePixel});
    }, J2kStatus::InvalidParameters},
};
// clang-format on

class WorstCaseStream : public testing::TestWithParam<WorstCase> {};

TEST_P(WorstCaseStream, TakesLittleMemory) {
    const Bytes stream = GetParam().Craft().GetBytes();
    ASSERT_LE(std::ssize(stream), CraftedStream::kMaxBytes);
    Bitmap bitmap(GetParam().Picture.Width, GetParam().Picture.Height, 32);

    const WatchedHeap heap;
    const J2kStatus status = Decode(stream, bitmap);
    const std::int64_t peak = heap.GetPeakBytes();
    EXPECT_EQ(status, GetParam().Status);
    EXPECT_LE(peak, 64 << 20);
    RecordProperty("PeakKilobytes", static_cast<int>(peak >> 10));
}

INSTANTIATE_TEST_SUITE_P(, WorstCaseStream, testing::ValuesIn(kWorstCases),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace j2k::test
