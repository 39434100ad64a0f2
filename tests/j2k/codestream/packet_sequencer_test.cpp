// The sequencer against the nested loops of B.12.1, which visit every point of the tile.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <span>

#include <gtest/gtest.h>

#include "tests/j2k/fixtures/dice.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;

// Component, resolution, precinct row and column, layer.
using Packets = std::vector<std::array<int, 5>>;

// How one component is coded. Precincts is in samples and serves every resolution, since the last
// record of a coding segment carries on to the rest.
struct Style {
    Size Subsampling;
    int Levels;
    Size Precincts;
};

// A slow model of the packet order. Run takes one progression and may be called again for the
// next; Result grows, and nextLayers_ remembers what has come out, so a later progression goes on
// where the earlier ones stopped.
class NestedLoops {
public:
    NestedLoops(const Rect& tile, const std::vector<Style>& styles)
        : tile_(tile), styles_(styles) {}

    void Run(const Progression& p) {
        // A progression names no first layer, so each starts at 0 and Emit drops the packets that
        // are out already.
        const auto layers = [&](auto body) { Count(0, p.LayerEnd, body); };
        const auto levels = [&](auto body) { Count(p.FirstResolution, p.ResolutionEnd, body); };
        const auto components = [&](auto body) { Count(p.FirstComponent, p.ComponentEnd, body); };
        const auto points = [&](auto body) {
            Count(0, tile_.Area(), [&](int i) { body(tile_.PointAt(i)); });
        };
        const auto whole = [&](int l, int r) {
            components([&](int c) {
                const Rect range = Precincts(c, r);
                Count(0, range.Area(), [&](int k) { Emit(c, r, range.PointAt(k), l); });
            });
        };
        const auto at = [&](int c, int r, Point point) {
            if (const auto k = PrecinctAt(c, r, point)) layers([&](int l) { Emit(c, r, *k, l); });
        };
        switch (p.Order) {
        case kLRCP: return layers([&](int l) { levels([&](int r) { whole(l, r); }); });
        case kRLCP: return levels([&](int r) { layers([&](int l) { whole(l, r); }); });
        case kRPCL:
            return levels(
                [&](int r) { points([&](Point q) { components([&](int c) { at(c, r, q); }); }); });
        case kPCRL:
            return points(
                [&](Point q) { components([&](int c) { levels([&](int r) { at(c, r, q); }); }); });
        default:
            return components(
                [&](int c) { points([&](Point q) { levels([&](int r) { at(c, r, q); }); }); });
        }
    }

    Packets Result;

private:
    // Runs nothing when end is not above first, as with resolutions from 2 up to 2, which the
    // random progressions can ask for. The end has 64 bits because areas do.
    template <class Body>
    static void Count(int first, std::int64_t end, Body body) {
        for (int i = first; i < end; ++i) body(i);
    }

    // The component's samples at resolution r, on that resolution's own grid. A progression may
    // reach past the components and levels there are; those come out empty, and so without
    // packets.
    Rect Samples(int c, int r) const {
        if (c >= std::ssize(styles_) || r > styles_[c].Levels) return {};
        return tile_.Reduce(styles_[c].Subsampling, styles_[c].Levels - r);
    }

    Rect Precincts(int c, int r) const {
        const Rect samples = Samples(c, r);
        // The partition is anchored at 0, not at the tile. With a side of 4, samples 3 to 8 touch
        // cells 0, 1 and 2. An empty resolution has no precinct at all.
        return samples.IsEmpty() ? Rect{} : CellRange({{}, styles_[c].Precincts}, samples);
    }

    std::optional<Point> PrecinctAt(int c, int r, Point point) const {
        const Rect samples = Samples(c, r);
        if (samples.IsEmpty()) return std::nullopt;
        const auto& [factors, levels, size] = styles_[c];
        const auto index = [n = levels - r](int x, int tileStart, int start, int factor, int side) {
            // A precinct begins where its edge falls, or at the tile's own edge when that cuts it.
            // With factor 2, side 4 and n = 1 the edges are 16 canvas points apart: x = 16 gives 4
            // / 4 = 1. A tile that starts at 5 has its first sample at 2, which is no multiple of
            // 4, so x = 5 gives 2 / 4 = 0.
            const bool met = x % (factor * side << n) == 0 || (x == tileStart && start % side != 0);
            return met ? static_cast<int>(CeilDiv(x, factor << n) / side) : -1;
        };
        const Point k{index(point.Y, tile_.Y, samples.Y, factors.Height, size.Height),
                      index(point.X, tile_.X, samples.X, factors.Width, size.Width)};
        // A -1 on either axis falls outside the range, and so does a precinct that would begin at
        // this point but holds no samples.
        return Precincts(c, r).Contains(k) ? std::optional(k) : std::nullopt;
    }

    // A packet comes out once, and a precinct's layers come in order. After a progression with
    // LayerEnd 2, one with LayerEnd 3 adds layer 2 alone.
    void Emit(int c, int r, Point k, int layer) {
        int& next = nextLayers_[{c, r, k.Y, k.X}];
        if (layer == next) Result.push_back({c, r, k.Y, k.X, next++});
    }

    Rect tile_;
    std::vector<Style> styles_;
    std::map<std::array<int, 4>, int> nextLayers_;
};

Packets Sequenced(Tile& tile) {
    Packets packets;
    PacketSequencer sequencer(tile);
    for (sequencer.Start(); const auto packet = sequencer.NextPacket(); sequencer.Advance()) {
        packets.push_back({packet->Owner->GetTileComponent().GetIndex(), packet->Owner->GetLevel(),
                           packet->Precinct.Y, packet->Precinct.X, packet->Layer});
    }
    return packets;
}

TEST(PacketSequencer, FollowsTheNestedLoopsOfEveryOrder) {
    for (unsigned seed = 0; seed < 400; ++seed) {
        Dice dice(seed);
        const int order = seed % 5;
        // Subsampling by 3 or 7 is kept away from RPCL and PCRL, which need powers of two. An odd
        // seed may draw any order for its records, so it gets powers of two as well.
        const bool powersOfTwo = order == kRPCL || order == kPCRL || seed % 2;
        const Layout layout =
            powersOfTwo ? dice.AnyLayout({1, 2, 4}) : dice.AnyLayout({1, 2, 3, 7});
        Writer writer(layout);
        writer.UseLayers(3);
        writer.Cod().SetInt(SGcod_Porder, order);
        std::vector<Style> styles;
        for (int c = 0; c < std::ssize(layout.Components); ++c) {
            styles.push_back(
                {layout.Components[c].Subsampling, dice.Between(0, 3), dice.PowersOfTwo(1, 3)});
            writer.Cod(kMainHeader, c).SetInt(SPcod_DecompLevels, styles[c].Levels);
            writer.Cod(kMainHeader, c).SetPair(SPcod_Precincts, styles[c].Precincts);
        }
        NestedLoops loops(layout.Tiles.CellRect({}, layout.Image), styles);
        const int changes = seed % 2 ? dice.Between(1, 3) : 0;
        for (int record = 0; record <= changes; ++record) {
            // The closing record takes in layers 0 to 2, resolutions 0 to 3 and components 0 to 3,
            // so that no packet is left without a place, whatever the random ones before it skip.
            Progression progression{0, 0, 3, 4, 4, order};
            if (record < changes) {
                progression = {dice.Between(0, 2), dice.Between(0, 2), dice.Between(1, 3),
                               dice.Between(2, 5), dice.Between(2, 5), dice.Between(0, 4)};
            }
            // An even seed writes no POC, which leaves the sequencer with the order of the coding
            // segment alone.
            if (changes > 0) writer.Params<PocParams>().SetProgression(record, progression);
            loops.Run(progression);
        }
        writer->GetParams().FinalizeAll();
        ASSERT_EQ(Sequenced(*writer->OpenTile({})), loops.Result) << "seed " << seed;
    }
}

// A decoder leaves out the records that order nothing, so some are made to repeat or fall short.
TEST(PacketSequencer, ADecoderFollowsTheMainHeadersProgressionsInEveryTile) {
    for (unsigned seed = 0; seed < 60; ++seed) {
        Dice dice(seed);
        const Layout layout = dice.AnyLayout({1, 2});
        Writer writer(layout);
        writer.UseLayers(3);
        writer.Cod().SetPair(SPcod_Precincts, dice.PowersOfTwo(2, 4));
        PocParams& poc = writer.Params<PocParams>();
        const int count = dice.Between(1, 8);
        for (int record = 0; record < count; ++record) {
            const Progression progression{dice.Between(0, 2), dice.Between(0, 2),
                                          dice.Between(0, 3), dice.Between(0, 5),
                                          dice.Between(1, 5), dice.Between(0, 4)};
            poc.SetProgression(record, progression);
            // The increment keeps the record numbers without a gap. The copy orders nothing, as
            // the record before it has brought out all that it names.
            if (dice.OneIn(3)) poc.SetProgression(++record, progression);
        }
        // Goes behind the last record, wherever the repeats have left it, and reaches everything,
        // as an encoder refuses records that leave packets without an order.
        poc.SetProgression(poc.CountRecords(ZPOC_O), {0, 0, 3, 33, 4, dice.Between(0, 4)});
        const Channels image = Paint(layout);
        Bytes stream;
        ASSERT_EQ(StatusOf([&] { stream = writer.Write(image); }), J2kStatus::Ok) << seed;
        Channels result;
        ASSERT_EQ(StatusOf([&] { result = Read(stream); }), J2kStatus::Ok) << seed;
        EXPECT_EQ(LargestDifference(image, result), 0) << "seed " << seed;
    }
}

// Seven bytes a record, with the layer end in two. {0, 0, 3, 33, 3, kLRCP} becomes 0, 0, 0, 3, 33,
// 3 and then the order. One byte for a component is enough below 257 components.
Bytes PocBody(std::span<const Progression> progressions) {
    Bytes body;
    for (const auto& [rs, cs, lye, re, ce, order] : progressions) {
        AppendField(body, rs, 1);
        AppendField(body, cs, 1);
        AppendField(body, lye, 2);
        for (const int field : {re, ce, order}) AppendField(body, field, 1);
    }
    return body;
}

// Moves the packets of tile-part `index` from the `count`th on into a tile-part of their own,
// which brings the POC segments of the first. Every TNsot is left unsaid.
void SplitTilePart(StreamParts& parts, std::size_t index, std::size_t count) {
    TilePartParts& first = parts.TileParts.at(index);
    TilePartParts second = first;
    const std::vector<PacketParts> packets = first.Packets();
    first.SetPackets({packets.begin(), packets.begin() + count});
    first.Header.clear();
    second.SetPackets({packets.begin() + count, packets.end()});
    // The insertion may move the elements and leave first dangling, so first is not used from here
    // on.
    parts.TileParts.insert(parts.TileParts.begin() + index + 1, second);
    for (int i = 0; TilePartParts & part : parts.TileParts) {
        // Numbers all the parts in one run, which is right only for a stream of a single tile.
        part.Index = i++;
        part.Count = 0;
    }
}

// The records that an encoder writes into the POC segments of a tile's two tile-parts.
struct TwoProgressionTileParts {
    int Layers;
    int Levels;
    std::vector<Progression> First;
    std::vector<Progression> Second;
};

// With SOP and EPH, so that its packets can be moved.
Bytes WriteTwoProgressionTileParts(const TwoProgressionTileParts& records, const Channels& image) {
    Writer writer;
    writer.UseLayers(records.Layers);
    writer.Cod().SetInt(SPcod_DecompLevels, records.Levels);
    writer.Cod().SetPair(SPcod_Precincts, Size{16, 16});
    writer.Cod().SetBool(Scod_SOP, true);
    writer.Cod().SetBool(Scod_EPH, true);
    PocParams* poc = &writer.Params<PocParams>(0);
    for (const std::vector<Progression>* list : {&records.First, &records.Second}) {
        for (int record = 0; record < std::ssize(*list); ++record) {
            poc->SetProgression(record, (*list)[record]);
        }
        // The next instance of the same tile's records, which goes into the next tile-part. The
        // one attached after the second list stays empty.
        poc = &writer->GetParams().Attach<PocParams>(0);
    }
    return writer.Write(image);
}

TEST(PacketSequencer, ReadsTheSameProgressionsWhereverTheirSegmentsStand) {
    // The first case brings layers 0 and 1 of component 0, then those of components 1 and 2; its
    // second tile-part names all three layers but has only layer 2 left. In the other case
    // resolution 2 is named twice and comes once.
    const TwoProgressionTileParts cases[] = {
        {3, 3, {{0, 0, 2, 4, 1, kRPCL}, {0, 1, 2, 4, 3, kCPRL}}, {{0, 0, 3, 4, 3, kRLCP}}},
        // Resolutions 0 to 2 in CPRL, then 2 to 4 in RPCL.
        {1, 4, {{0, 0, 1, 3, 3, kCPRL}}, {{2, 0, 1, 5, 3, kRPCL}}},
    };
    const Channels image = Paint({});
    for (const TwoProgressionTileParts& records : cases) {
        Bytes stream;
        ASSERT_EQ(StatusOf([&] { stream = WriteTwoProgressionTileParts(records, image); }),
                  J2kStatus::Ok);
        const StreamParts written(stream);
        ASSERT_EQ(written.TileParts.size(), 2u);
        for (const TilePartParts& part : written.TileParts) {
            ASSERT_EQ(CodesOf(part.Header), std::vector<int>{kPOC});
        }
        const Channels unmoved = Read(stream);
        ASSERT_EQ(LargestDifference(image, unmoved), 0);

        // Orders every packet by LRCP, unlike the tile's own records. A decoder that followed it
        // in their place would read the packets wrongly.
        const Progression everything[] = {{0, 0, 3, 33, 3, kLRCP}};
        const Segment mainHeaderPoc{kPOC, PocBody(everything)};
        std::vector<Progression> all = records.First;
        all.insert(all.end(), records.Second.begin(), records.Second.end());
        const Segment bothInOne{kPOC, PocBody(all)};
        const struct {
            const char* Where;
            std::function<void(StreamParts&)> Move;
        } placements[] = {
            {"the first in the main header",
             [](StreamParts& parts) {
                 parts.Header.push_back(parts.TileParts[0].Header.at(0));
                 parts.TileParts[0].Header.clear();
             }},
            {"the first in the main header, its packets in two tile-parts",
             [](StreamParts& parts) {
                 SplitTilePart(parts, 0, 5);
                 parts.Header.push_back(parts.TileParts[1].Header.at(0));
                 parts.TileParts[1].Header.clear();
             }},
            {"both in the main header",
             [&](StreamParts& parts) {
                 parts.Header.push_back(bothInOne);
                 for (TilePartParts& part : parts.TileParts) part.Header.clear();
             }},
            {"both in the first tile-part",
             [&](StreamParts& parts) {
                 parts.TileParts[0].Header = {bothInOne};
                 parts.TileParts[1].Header.clear();
             }},
            {"both in the second tile-part",
             [&](StreamParts& parts) {
                 // Tile-part 0 now has packets whose order is told only by the header of tile-part
                 // 1, so a decoder has to find that header before it can place them.
                 parts.TileParts[0].Header.clear();
                 parts.TileParts[1].Header = {bothInOne};
             }},
            {"a segment in each tile-part, with another in the main header",
             [&](StreamParts& parts) { parts.Header.push_back(mainHeaderPoc); }},
            {"the first's packets begin in a tile-part without one",
             [](StreamParts& parts) { SplitTilePart(parts, 0, 5); }},
            {"the second's packets begin in a tile-part without one",
             [](StreamParts& parts) { SplitTilePart(parts, 1, 5); }},
        };
        for (const auto& [where, move] : placements) {
            StreamParts parts = written;
            move(parts);
            Channels result;
            const J2kStatus status = StatusOf([&] { result = Read(parts.Join()); });
            EXPECT_EQ(status, J2kStatus::Ok) << where << ", " << records.Layers << " layers";
            // Compares only after a good read, as a refused one leaves result without a picture.
            // EXPECT lets the remaining placements run.
            EXPECT_TRUE(status == J2kStatus::Ok && LargestDifference(unmoved, result) == 0)
                << where << ", " << records.Layers << " layers";
        }
    }
}

TEST(PacketSequencer, AnEncoderRefusesProgressionsThatCannotOrderEveryPacket) {
    const Layout thirds{.Components = {Unsigned(8, {1, 3})}};
    // The first stops before resolution 3, the last of the four there are by default. The second
    // reaches them all, but RPCL cannot go with a subsampling of 3, which is no power of two.
    for (const Progression& progression :
         {Progression{0, 0, 1, 3, 1, kLRCP}, Progression{0, 0, 1, 4, 1, kRPCL}}) {
        Writer writer(thirds);
        writer.Params<PocParams>().SetProgression(0, progression);
        EXPECT_EQ(StatusOf([&] { writer.Write(Paint(thirds)); }), J2kStatus::CorruptStream);
    }
}

// Instance k of a tile's records comes in tile-part k. Here tile-part 1 would have no packets, so
// neither it nor the records of instance 2 would ever be written.
TEST(PacketSequencer, AnEncoderRefusesProgressionsThatWaitForATilePartThatNeverComes) {
    Writer writer;
    writer->GetParams().Attach<PocParams>(0).SetProgression(0, {0, 0, 1, 2, 3, kLRCP});
    writer->GetParams().Attach<PocParams>(0).SetProgression(0, {2, 0, 1, 4, 3, kLRCP});
    EXPECT_EQ(StatusOf([&] { writer.Write(Paint({})); }), J2kStatus::CorruptStream);
    // The refusal has to come before the main header is written, not when the tile-part fails to
    // turn up.
    EXPECT_EQ(writer->GetTotalBytes(), 0);
}

// Tile-part 0 follows the main header's records until the tile's own begin, in tile-part 1.
TEST(PacketSequencer, AnEncoderBeginsATileWithTheMainHeadersProgressionsBeforeItsOwn) {
    Writer writer;
    writer.UseLayers(2);
    writer.Params<PocParams>().SetProgression(0, {0, 0, 1, 4, 3, kLRCP});
    // Names both layers, but layer 0 is out already, so tile-part 1 carries layer 1 alone.
    writer->GetParams().Attach<PocParams>(0).SetProgression(0, {0, 0, 2, 4, 3, kRLCP});
    Bytes stream;
    ASSERT_EQ(StatusOf([&] { stream = writer.Write(Paint({})); }), J2kStatus::Ok);
    EXPECT_EQ(LargestDifference(Paint({}), Read(stream)), 0);
    const StreamParts parts(stream);
    EXPECT_EQ(std::ranges::count(CodesOf(parts.Header), kPOC), 1);
    ASSERT_EQ(parts.TileParts.size(), 2u);
    EXPECT_EQ(CodesOf(parts.TileParts[0].Header), std::vector<int>{});
    EXPECT_EQ(CodesOf(parts.TileParts[1].Header), std::vector<int>{kPOC});
}

// Without any in the main header, the tile's first records order tile-part 0 too, so they must
// come in some tile-part.
TEST(PacketSequencer, AnEncoderBeginsATileWithItsFirstProgressionsWhereverTheyStand) {
    for (const bool split : {true, false}) {
        Writer writer;
        writer.UseLayers(2);
        // Attach puts this behind the tile's instance 0, which has no records, so it is instance 1
        // and belongs to tile-part 1.
        writer->GetParams().Attach<PocParams>(0).SetProgression(0, {0, 0, 2, 4, 3, kRLCP});
        // RLCP over four resolutions then gives four tile-parts, so there is a tile-part 1 to hold
        // the records. Without the split, all the packets go into tile-part 0.
        if (split) writer.Params<OrgParams>().SetInt(Ztwx, kSplitAtResolution);
        Bytes stream;
        const J2kStatus status = StatusOf([&] { stream = writer.Write(Paint({})); });
        if (!split) {
            EXPECT_EQ(status, J2kStatus::CorruptStream) << "in a tile-part never written";
            EXPECT_EQ(writer->GetTotalBytes(), 0) << "refused before anything is written";
            continue;
        }
        ASSERT_EQ(status, J2kStatus::Ok);
        EXPECT_EQ(LargestDifference(Paint({}), Read(stream)), 0);
        const StreamParts parts(stream);
        ASSERT_EQ(parts.TileParts.size(), 4u);
        EXPECT_EQ(CodesOf(parts.TileParts[0].Header), std::vector<int>{});
        EXPECT_EQ(CodesOf(parts.TileParts[1].Header), std::vector<int>{kPOC});
    }
}

}  // namespace
}  // namespace j2k::test
