// What the writer can be told to do, as it shows in the bytes.
#include <gtest/gtest.h>

#include "tests/j2k/fixtures/channels.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;

// The tiles lie side by side and are numbered from the left, so index 1 in calls such as Cod(1)
// means the right one.
const Layout kTwoTiles{.Tiles = {{}, {64, 40}}};

// Set is a plain function pointer, so a lambda given for it can capture nothing and has to reach
// all that it changes through the Writer.
struct Setting {
    const char* What;
    void (*Set)(Writer&);
};

// Sets parameters at all four levels, for the whole image, one component, one tile and one
// component of a tile, and then checks which segments carry them and with which bytes.
TEST(Writer, WritesEachOverrideOnceAndWhereItBelongs) {
    Writer writer(kTwoTiles);
    writer.Cod().SetInt(SPcod_DecompLevels, 1);
    writer.Cod().SetInt(SGcod_Porder, kPCRL);
    writer.Cod().SetBool(Scod_EPH, true);
    writer.Cod(kMainHeader, 1).SetPair(SPcod_XYBlock, Size{8, 32});
    writer.Cod(kMainHeader, 1).SetInt(SPcod_ACModes, kBypass | kVerticallyCausal);
    // Index 0 is the highest resolution here, but the segment lists the lowest one first. The two
    // sizes therefore come out reversed: 4 by 8 as 0x23, then 32 by 64 as 0x56, with the exponent
    // of the height in the high four bits.
    writer.Cod(kMainHeader, 1).SetPair(SPcod_Precincts, Size{32, 64}, 0);
    writer.Cod(kMainHeader, 1).SetPair(SPcod_Precincts, Size{4, 8}, 1);
    writer.Params<QcdParams>(kMainHeader, 2).SetInt(Sqcd_G, 3);
    writer.Params<RgnParams>(kMainHeader, 2).SetInt(Srgn_Shift, 12);
    // The component end of 256 lies beyond the three components there are, and is written as 3.
    writer.Params<PocParams>().SetProgression(0, {0, 0, 1, 2, 256, kRPCL});
    // Offsets are written as 16-bit fractions of 65536, horizontal before vertical. The vertical
    // 0.25 becomes 16384, bytes 64 and 0; the horizontal 1 would be 65536 and is held to 65535,
    // bytes 255 and 255. The two values set for the first component serve the others as well.
    writer.Params<CrgParams>().SetFloat(SRG_O, 0.25f, 0, 0);
    writer.Params<CrgParams>().SetFloat(SRG_O, 1, 0, 1);
    writer.Cod(1).SetBool(Scod_SOP, true);
    // A shift of 0 is no default here: it has to cancel the main header's 12 for this component,
    // so the tile needs an RGN that says so.
    writer.Params<RgnParams>(1, 2).SetInt(Srgn_Shift, 0);
    const Channels image = Paint(kTwoTiles);
    const Bytes stream = writer.Write(image);
    EXPECT_EQ(LargestDifference(image, Read(stream)), 0);

    const StreamParts parts(stream);
    ASSERT_EQ(CodesOf(parts.Header),
              (std::vector<int>{kSIZ, kCOD, kCOC, kQCD, kQCC, kRGN, kPOC, kCRG}));
    // Block sizes are stored as exponents less 2, width first: 8 high and 32 wide give 3 and 1 in
    // the COC. The modes there are 1 | 8 = 9. One level makes four bands, hence four exponents in
    // QCD and QCC, and the QCC's third guard bit (0x60) lowers each exponent by one against the
    // QCD.
    const Bytes bodies[] = {{0x04, 3, 0, 1, 1, 1, 4, 4, 0, 1},
                            {1, 1, 1, 3, 1, 0x09, 1, 0x23, 0x56},
                            {0x40, 9 << 3, 10 << 3, 10 << 3, 11 << 3},
                            {2, 0x60, 8 << 3, 9 << 3, 9 << 3, 10 << 3},
                            {2, 0, 12},
                            {0, 0, 0, 1, 2, 3, 2},
                            {255, 255, 64, 0, 255, 255, 64, 0, 255, 255, 64, 0}};
    // Starts at 1 because SIZ comes first and has no entry in bodies. The assertion on the codes
    // keeps i - 1 within the array.
    for (std::size_t i = 1; i < parts.Header.size(); ++i) {
        EXPECT_EQ(parts.Header[i].Body, bodies[i - 1]) << i;
    }
    // Tile 0 has no settings of its own, so its header must stay empty.
    EXPECT_EQ(CodesOf(parts.TileParts.at(0).Header), std::vector<int>{});
    // A tile's COD outranks the main header's COC, which must therefore be said again.
    EXPECT_EQ(CodesOf(parts.TileParts.at(1).Header), (std::vector<int>{kCOD, kCOC, kRGN}));
}

TEST(Writer, SplitsTilePartsAndListsTheirPacketsInPlt) {
    const Channels image = Paint(kTwoTiles);
    // Each tile has 2 layers, 4 resolutions and 3 components, and count follows from where the
    // order is split: 2 at layers, 4 at resolutions, 3 at components, and 4 * 2 = 8 where RLCP is
    // split at both.
    for (const auto& [order, split, count] : {std::tuple<int, int, int>{kLRCP, 0, 1},
                                              {kLRCP, kSplitAtLayer, 2},
                                              {kRPCL, kSplitAtResolution, 4},
                                              {kCPRL, kSplitAtComponent, 3},
                                              {kRLCP, kSplitAtResolution | kSplitAtLayer, 8}}) {
        Writer writer(kTwoTiles);
        writer.UseLayers(2);
        writer.Cod().SetInt(SGcod_Porder, order);
        writer.Cod().SetBool(Scod_SOP, true);
        writer.Cod().SetBool(Scod_EPH, true);
        writer.Params<OrgParams>().SetInt(Ztwx, split);
        writer.Params<OrgParams>().SetBool(Zzwlt, true);
        const Bytes stream = writer.Write(image);
        EXPECT_EQ(LargestDifference(image, Read(stream)), 0);
        // Flush returns the whole stream so far, so an equal result means that no tile-part or EOC
        // was written twice.
        EXPECT_EQ(writer.Flush(), stream) << "a second flush adds nothing";

        const StreamParts parts(stream);
        // The tile-parts of the two tiles alternate, so part i belongs to tile i % 2 and is number
        // i / 2 of that tile.
        ASSERT_EQ(std::ssize(parts.TileParts), 2 * count);
        // Packets are counted for each tile across its tile-parts, since the SOP counter runs on
        // from one tile-part to the next.
        int packets[2] = {};
        for (int i = 0; i < 2 * count; ++i) {
            const TilePartParts& part = parts.TileParts[i];
            // An SOT may give 0 for a number of tile-parts that is not yet known. Here the last
            // tile-part of a tile is the one that states the count.
            EXPECT_EQ(std::tuple(part.Tile, part.Index, part.Count),
                      std::tuple(i % 2, i / 2, i / 2 == count - 1 ? count : 0));
            std::vector<int> lengths;
            for (const auto& [sop, header, body] : part.Packets()) {
                // The last byte of an SOP is the low byte of its counter. It can be compared with
                // the plain count because 24 packets stay below 256.
                EXPECT_EQ(sop.back(), packets[i % 2]++);
                // The length of a packet in a PLT includes its SOP segment, so all three pieces
                // are added up.
                lengths.push_back(static_cast<int>(sop.size() + header.size() + body.size()));
            }
            EXPECT_EQ(part.PacketLengths(), lengths);
        }
        // Layers times resolutions times components, with one precinct in each resolution: 24
        // packets.
        EXPECT_EQ(packets[1], 2 * 4 * 3);
    }
}

TEST(Writer, SoManyPacketsWrapTheSopCounterAndNeedASecondPlt) {
    // With no levels and precincts of one sample, the 4 by 4 image has 16 precincts. Times 4100
    // layers that makes 65600 packets, more than the 65536 values of the 16-bit SOP counter. At
    // one byte or more for each length they also exceed the 65532 bytes of lengths that one PLT
    // can hold.
    const Layout layout{{0, 0, 4, 4}, {Unsigned(8)}};
    Writer writer(layout);
    writer.Cod().SetInt(SPcod_DecompLevels, 0);
    writer.Cod().SetPair(SPcod_Precincts, Size{1, 1});
    writer.Cod().SetBool(Scod_SOP, true);
    writer.Cod().SetInt(SGcod_Layers, 4100);
    writer.Params<OrgParams>().SetBool(Zzwlt, true);
    // One threshold for each layer. The last one, 0, lets everything in, so the picture comes back
    // exactly; the high ones before it keep the other layers, and with them the packet lengths, as
    // small as can be.
    writer.Thresholds.assign(4099, UINT16_MAX);
    writer.Thresholds.push_back(0);
    const Bytes stream = writer.Write(Paint(layout));
    EXPECT_EQ(LargestDifference(Paint(layout), Read(stream)), 0);
    // Copies the tile-part, because the StreamParts it comes from is a temporary that ends with
    // this statement.
    const TilePartParts part = StreamParts(stream).TileParts.at(0);
    EXPECT_EQ(CodesOf(part.Header), (std::vector<int>{kPLT, kPLT}));
    EXPECT_EQ(part.PacketLengths().size(), 16u * 4100);
}

TEST(Writer, EachProgressionInstanceStartsATilePart) {
    Writer writer;
    writer.Params<PocParams>(0).SetProgression(0, {0, 0, 1, 2, 3, kCPRL});
    // Attach adds a further POC object to the tile, which becomes a segment in a tile-part of its
    // own. SetProgression with index 1 would instead add a progression to the first segment.
    writer->GetParams().Attach<PocParams>(0).SetProgression(0, {2, 0, 1, 4, 3, kRPCL});
    const Bytes stream = writer.Write(Paint({}));
    EXPECT_EQ(LargestDifference(Paint({}), Read(stream)), 0);
    const StreamParts parts(stream);
    ASSERT_EQ(parts.TileParts.size(), 2u);
    // The first progression covers resolutions 0 and 1 in order 4 (CPRL), the second one
    // resolutions 2 and 3 in order 2 (RPCL). Each POC stands in the header of the tile-part whose
    // packets it orders.
    EXPECT_EQ(parts.TileParts[0].Header.at(0).Body, (Bytes{0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(parts.TileParts[1].Header.at(0).Body, (Bytes{2, 0, 0, 1, 4, 3, 2}));
}

TEST(Writer, ATileWithoutSamplesStillHasATilePart) {
    // Three tiles, each 1 row by 2 columns, with one sample for every 4 columns. Samples fall on
    // columns 0 and 4, so the middle tile with columns 2 and 3 has none.
    const Layout layout{{0, 0, 1, 6}, {Unsigned(8, {1, 4})}, {{}, {1, 2}}};
    const StreamParts parts(Writer(layout).Write(Paint(layout)));
    ASSERT_EQ(parts.TileParts.size(), 3u);
    // An SOT segment of 12 bytes and an SOD of 2 with nothing behind them.
    EXPECT_EQ(parts.TileParts[1].Length, 14u);
}

// The writer ends every codestream that it finishes, whichever tiles the caller keeps or looks at.
TEST(Writer, EndsWithEocWhenATileIsKeptOrARegionIsSet) {
    const Channels image = Paint(kTwoTiles);
    const Setting cases[] = {
        {"a kept tile", [](Writer& w) { w->OpenTile({})->Keep = true; }},
        {"a region",
         [](Writer& w) {
             // The region covers a corner of the first tile. It must neither drop the second tile
             // nor cut the samples written.
             w->ApplyInputRestrictions({.Region = Rect{0, 0, 9, 9}});
         }},
    };
    for (const auto& [what, set] : cases) {
        Writer writer(kTwoTiles);
        // One case opens a tile, so the parameters are finalised before set runs. In the test of
        // reversibility below, set still changes parameters and finalising comes after it.
        writer->GetParams().FinalizeAll();
        set(writer);
        const Bytes stream = writer.Write(image);
        ASSERT_GE(stream.size(), 2u) << what;
        // 0xFF 0xD9 is the EOC marker.
        EXPECT_EQ(Bytes(stream.end() - 2, stream.end()), (Bytes{0xFF, 0xD9})) << what;
        EXPECT_EQ(StreamParts(stream).TileParts.size(), 2u) << what;
        EXPECT_EQ(LargestDifference(image, Read(stream)), 0) << what;
        EXPECT_EQ(writer.Flush(), stream) << what << ": the kept tile is not written again";
    }
}

// The transformation byte of each COD and COC names the filter, and with it whether the tile-
// component is reversible.
TEST(Writer, ReadsBackWhichTileComponentsAreReversible) {
    const Channels image = Paint(kTwoTiles);
    const Setting cases[] = {
        {"irreversible", [](Writer&) {}},
        {"but for one component", [](Writer& w) { w.Cod(kMainHeader, 2).SetBool(Srev, true); }},
        {"but for one tile", [](Writer& w) { w.Cod(1).SetBool(Srev, true); }},
    };
    for (const auto& [what, set] : cases) {
        Writer writer(kTwoTiles);
        writer.Cod().SetBool(Srev, false);
        // A step as fine as 2^-13 keeps the irreversible path within the difference of 1 that is
        // allowed at the end.
        writer.Params<QcdParams>().SetFloat(Sqcd_SS, 0x1p-13f);
        set(writer);
        // Finalising has to come after set and before the flags are read, so that what is read for
        // each tile and component includes the values inherited from the main header.
        writer->GetParams().FinalizeAll();
        bool reversible[2][3];
        for (int tile = 0; tile < 2; ++tile) {
            for (int c = 0; c < 3; ++c) reversible[tile][c] = writer.Cod(tile, c).IsOn(Srev);
        }
        const Bytes stream = writer.Write(image);
        // Segment 0 is SIZ and 1 is COD, whose last fixed byte, number 9, names the filter. It
        // stays 9/7 in every case, because the exceptions belong in a COC or in a tile's header.
        EXPECT_EQ(StreamParts(stream).Header.at(1).Body.at(9), kIrreversible97) << what;

        const auto input = Codestream::CreateForInput(stream);
        for (int tile = 0; tile < 2; ++tile) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(input->OpenTile({0, tile})->GetComponent(c).IsReversible(),
                          reversible[tile][c])
                    << what << ", tile " << tile << ", component " << c;
            }
        }
        // Not 0, since in each case some tile-components go through the 9/7 filter and
        // quantisation.
        EXPECT_LE(LargestDifference(image, Read(stream)), 1) << what;
    }
}

// A reader of ISO/IEC 15444-1 takes transformation byte 1 for the reversible 5/3 filter and 0 for
// the irreversible 9/7: no byte tells it of a quantised 5/3 or a reversible 9/7.
TEST(Writer, RefusesAFilterThatDoesNotMatchItsReversibility) {
    // The mismatch is set at each level where a filter can be chosen. The last case leaves Srev
    // alone and changes just the filter, while the others turn Srev off and ask for the 5/3.
    const Setting cases[] = {
        {"a quantised 5/3",
         [](Writer& w) {
             w.Cod().SetBool(Srev, false);
             w.Cod().SetInt(SPcod_Wavelet, kReversible53);
         }},
        {"a quantised 5/3 for one component",
         [](Writer& w) {
             w.Cod(kMainHeader, 1).SetBool(Srev, false);
             w.Cod(kMainHeader, 1).SetInt(SPcod_Wavelet, kReversible53);
         }},
        {"a quantised 5/3 for one tile",
         [](Writer& w) {
             w.Cod(1).SetBool(Srev, false);
             w.Cod(1).SetInt(SPcod_Wavelet, kReversible53);
         }},
        {"a reversible 9/7", [](Writer& w) { w.Cod().SetInt(SPcod_Wavelet, kIrreversible97); }},
    };
    for (const auto& [what, set] : cases) {
        Writer writer(kTwoTiles);
        // Gives the quantised cases a valid step size, so that the filter is what they are refused
        // for.
        writer.Params<QcdParams>().SetFloat(Sqcd_SS, 0x1p-13f);
        set(writer);
        EXPECT_EQ(StatusOf([&] { writer.Write(Paint(kTwoTiles)); }), J2kStatus::InvalidParameters)
            << what;
    }
}

// Three bits hold the guard bits and five each exponent (A.6.4): a value outside them would be
// read as another.
TEST(Writer, RefusesQuantisationThatASegmentCannotHold) {
    // Each with enough magnitude bits for its samples.
    const struct {
        const char* What;
        int Bits;
        int GuardBits;
        std::optional<int> Exponent;  // Of every band; derived if empty.
    } cases[] = {
        {"eight guard bits", 8, 8, {}},
        {"an exponent of 32", 8, 0, 32},
        {"an exponent below 0", 1, 7, -1},
    };
    // The magnitude bits are the guard bits plus the exponent less 1: 0 + 32 - 1 = 31 for 8-bit
    // samples and 7 - 1 - 1 = 5 for 1-bit ones. Too few of them cannot be the cause of the
    // refusal, which leaves the width of the fields: 0 to 7 for guard bits and 0 to 31 for
    // exponents.
    for (const auto& [what, bits, guardBits, exponent] : cases) {
        const Layout layout{.Components = {Unsigned(bits)}};
        Writer writer(layout);
        writer.Params<QcdParams>().SetInt(Sqcd_G, guardBits);
        // Testing exponent in the condition keeps the loop from dereferencing an empty optional.
        // Ten bands are those of three levels, 1 + 3 * 3.
        for (int band = 0; exponent && band < 10; ++band) {
            writer.Params<QcdParams>().SetInt(Sqcd_R, *exponent, band);
        }
        EXPECT_EQ(StatusOf([&] { writer.Write(Paint(layout)); }), J2kStatus::InvalidParameters)
            << what;
    }
}

// Eight bits number a tile's tile-parts (A.4.2). A tile that needs more is refused before a byte
// is written, as are the layouts that a segment cannot hold.
TEST(Writer, RefusesMoreTilePartsThanAnSotCanNumber) {
    using enum J2kStatus;
    // 3 rows by 4097 columns: wide enough for a great many precincts in a row, yet small to code.
    const Layout wide{{0, 0, 3, 4097}, {Unsigned(8), Unsigned(8)}};
    const struct {
        const char* What;
        int Order;
        int Split;
        int Layers;
        bool ProgressionForEachLayer;  // Each in the tile-part that it orders.
        J2kStatus Status;
    } cases[] = {
        {"PCRL, a tile-part for each resolution", kPCRL, kSplitAtResolution, 1, false,
         InvalidParameters},
        {"PCRL, a tile-part for each component", kPCRL, kSplitAtComponent, 1, false,
         InvalidParameters},
        {"CPRL, a tile-part for each resolution", kCPRL, kSplitAtResolution, 1, false,
         InvalidParameters},
        {"a tile-part for each of 256 layers", kLRCP, kSplitAtLayer, 256, false, InvalidParameters},
        {"a tile-part for each of 255 layers", kLRCP, kSplitAtLayer, 255, false, Ok},
        {"a progression for each of 256 layers", kLRCP, 0, 256, true, InvalidParameters},
    };
    const Channels image = Paint(wide);
    for (const auto& [what, order, split, layers, progressions, status] : cases) {
        Writer writer(wide);
        // 4097 columns in precincts of 32 give 129 positions. In PCRL order a tile-part for each
        // component then takes 129 * 2 = 258, where 255 is the most that an SOT can count.
        writer.Cod().SetPair(SPcod_Precincts, Size{32, 32});
        writer.Cod().SetInt(SGcod_Porder, order);
        writer.Params<OrgParams>().SetInt(Ztwx, split);
        writer.Cod().SetInt(SGcod_Layers, layers);
        // All but the last layer get the highest threshold and the last one gets 0, so however
        // many layers there are, the complete picture is in the stream.
        writer.Thresholds.assign(layers - 1, UINT16_MAX);
        writer.Thresholds.push_back(0);
        for (int layer = 0; progressions && layer < layers; ++layer) {
            PocParams& poc =
                layer == 0 ? writer.Params<PocParams>(0) : writer->GetParams().Attach<PocParams>(0);
            // Each progression starts from layer 0, but packets already sent are not sent again.
            // The one that ends at layer + 1 therefore adds a single layer, and 256 of them need
            // 256 tile-parts.
            poc.SetProgression(0, {0, 0, layer + 1, 33, 2, kLRCP});
        }
        Bytes stream;
        EXPECT_EQ(StatusOf([&] { stream = writer.Write(image); }), status) << what;
        // A refusal has to come before output starts: the total is above 0 in the accepted case
        // and exactly 0 in the others.
        EXPECT_EQ(writer->GetTotalBytes() > 0, status == Ok)
            << what << ", " << writer->GetTotalBytes() << " bytes";
        if (status == Ok) {
            EXPECT_EQ(LargestDifference(image, Read(stream)), 0) << what;
        }
    }
}

// Each flush of a tile whose rows are still coming may need a tile-part of its own. The one that
// would need the 256th writes nothing.
TEST(Writer, RefusesAFlushThatWouldNeedATilePartMoreThanAnSotCanNumber) {
    // 1200 rows by 4 columns, with no levels and with blocks and precincts of 4 by 4, make 300
    // rows of precincts, more than the 255 tile-parts that a tile can have.
    const Layout tall{{0, 0, 4 * 300, 4}, {Unsigned(8)}};
    Writer writer(tall);
    writer.Cod().SetInt(SPcod_DecompLevels, 0);
    writer.Cod().SetPair(SPcod_XYBlock, Size{4, 4});
    writer.Cod().SetPair(SPcod_Precincts, Size{4, 4});
    int flushes = 0;
    std::int64_t bytes = 0;
    const J2kStatus status = StatusOf([&] {
        writer.Code(Paint(tall), [&] {
            if (!writer->ReadyForFlush()) return;
            // Taken before each flush, so that after the refused one it still holds the total that
            // the 255 before it had reached.
            bytes = writer->GetTotalBytes();
            // Counted before the call, so the flush that fails is included: 255 succeed and the
            // 256th is refused.
            ++flushes;
            writer.Flush();
        });
    });
    EXPECT_EQ(status, J2kStatus::InvalidParameters);
    EXPECT_EQ(flushes, 256);
    EXPECT_EQ(writer->GetTotalBytes(), bytes);
}

// Each field of a segment holds a range of values (A.5 and A.6), and one outside it would be read
// as another. A layout that needs one is refused before a byte is written, even where no tile uses
// it. An end of a progression beyond what there is means all there is, and is written as such.
TEST(Writer, WritesOnlyWhatEachFieldCanHold) {
    using enum J2kStatus;
    // Most cases exceed the width of one field. In those that no tile uses, the only tile
    // overrides the bad value with a good one, so the refusal must come from checking the main
    // header itself.
    const struct {
        const char* What;
        int Bits;
        void (*Set)(Writer&);
        J2kStatus Status;
        Bytes Poc = {};  // The body of the one written.
    } cases[] = {
        {"precincts of 2^16", 8,
         [](Writer& w) {
             // Precinct sizes are stored as 4-bit exponents, which end at 15, so 2^15 is the
             // largest that can be written.
             w.Cod().SetPair(SPcod_Precincts, Size{1 << 16, 1 << 16});
         },
         InvalidParameters},
        {"a component's precincts 2^16 wide", 8,
         [](Writer& w) {
             w.Cod(kMainHeader, 0).SetPair(SPcod_Precincts, Size{32, 1 << 16});
         },
         InvalidParameters},
        {"40 levels, which no tile uses", 8,
         [](Writer& w) {
             // The standard allows 32 levels at most.
             w.Cod().SetInt(SPcod_DecompLevels, 40);
             w.Cod(0).SetInt(SPcod_DecompLevels, 1);
         },
         InvalidParameters},
        {"65536 layers, which no tile uses", 8,
         [](Writer& w) {
             // Two bytes hold the number of layers, so 65535 is the most.
             w.Cod().SetInt(SGcod_Layers, 65536);
             w.Cod(0).SetInt(SGcod_Layers, 1);
         },
         InvalidParameters},
        {"grids off the origin, which no tile uses", 8,
         [](Writer& w) {
             w.Cod().SetPair(Scod_ALB, Point{1, 0});
             w.Cod(0).SetPair(Scod_ALB, Point{});
         },
         InvalidParameters},
        {"eight guard bits, which no tile uses", 8,
         [](Writer& w) {
             w.Params<QcdParams>().SetInt(Sqcd_G, 8);
             w.Params<QcdParams>(0).SetInt(Sqcd_G, 1);
         },
         InvalidParameters},
        {"a region shift of 256, which no tile uses", 8,
         [](Writer& w) {
             // The shift has a single byte, which ends at 255.
             w.Params<RgnParams>(kMainHeader, 0).SetInt(Srgn_Shift, 256);
             w.Params<RgnParams>(0, 0).SetInt(Srgn_Shift, 1);
         },
         InvalidParameters},
        {"a component of 0 bits", 0, [](Writer&) {}, InvalidParameters},
        {"a component of 39 bits", 39, [](Writer& w) { w.Cod().SetBool(Srev, false); },
         InvalidParameters},
        {"a progression's layer end of 65536", 8,
         [](Writer& w) {
             w.Params<PocParams>().SetProgression(0, {0, 0, 1 << 16, 4, 1, kLRCP});
         },
         InvalidParameters},
        {"a progression's first component of 300", 8,
         [](Writer& w) {
             // With one component the segment has one byte for the first component, and 300 does
             // not fit. A start is not cut down to what exists, as an end is.
             w.Params<PocParams>().SetProgression(0, {0, 300, 1, 4, 301, kLRCP});
         },
         InvalidParameters},
        {"a progression's first resolution below 0", 8,
         [](Writer& w) {
             w.Params<PocParams>().SetProgression(0, {-1, 0, 1, 4, 1, kLRCP});
         },
         InvalidParameters},
        {"a tile's second progressions, from component 300", 8,
         [](Writer& w) {
             w.Params<PocParams>(0).SetProgression(0, {0, 0, 1, 2, 1, kLRCP});
             // The bad value stands in the second attached object, so checking just the tile's
             // first POC would miss it.
             w->GetParams().Attach<PocParams>(0).SetProgression(0, {0, 300, 1, 4, 301, kLRCP});
         },
         InvalidParameters},
        {"a later progression in order 5", 8,
         [](Writer& w) {
             w.Params<PocParams>().SetProgression(0, {0, 0, 1, 4, 1, kLRCP});
             // This one is the second progression of the same segment. CPRL, number 4, is the last
             // order defined, so kCPRL + 1 is no order at all.
             w.Params<PocParams>().SetProgression(1, {0, 0, 1, 4, 1, kCPRL + 1});
         },
         InvalidParameters},
        {"a progression's component end of 16385",
         8,
         [](Writer& w) {
             // An end above the 16384 components that a stream can have is written as 1, the
             // number of components in this layout.
             w.Params<PocParams>().SetProgression(0, {0, 0, 1, 4, 16385, kRPCL});
         },
         Ok,
         {0, 0, 0, 1, 4, 1, kRPCL}},
        {"a progression's resolution end of 256",
         8,
         [](Writer& w) {
             // Written as 33, the highest end of resolutions, which 32 levels would need.
             w.Params<PocParams>().SetProgression(0, {0, 0, 1, 256, 1, kRPCL});
         },
         Ok,
         {0, 0, 0, 1, 33, 1, kRPCL}},
    };
    for (const auto& [what, bits, set, status, poc] : cases) {
        const Layout layout{.Image = {0, 0, 16, 16}, .Components = {Unsigned(bits)}};
        Writer writer(layout);
        set(writer);
        // 8-bit samples serve every depth, since those of 39 bits would not fit an int.
        const Channels image = Paint({.Image = layout.Image, .Components = {Unsigned(8)}});
        Bytes stream;
        EXPECT_EQ(StatusOf([&] { stream = writer.Write(image); }), status) << what;
        if (status != Ok) {
            // Refused layouts must not leave even a main header behind.
            EXPECT_EQ(writer->GetTotalBytes(), 0) << what;
            continue;
        }
        EXPECT_EQ(LargestDifference(image, Read(stream)), 0) << what;
        const Segments header = StreamParts(stream).Header;
        const auto written = std::ranges::find(header, int{kPOC}, &Segment::Code);
        ASSERT_NE(written, header.end()) << what;
        // The body shows the end after it was cut down; a picture that decodes well would not show
        // which number was written.
        EXPECT_EQ(written->Body, poc) << what;
    }
}

// The grids' anchors are not ISO/IEC 15444-1: a reader of it would refuse the stream.
TEST(Writer, RefusesToMoveTheGridsOffTheOrigin) {
    // Off the origin vertically, horizontally and both ways, so that a check of one coordinate
    // alone would not pass.
    for (const Point anchor : {Point{0, 1}, Point{1, 0}, Point{1, 1}}) {
        Writer writer;
        writer.Cod().SetPair(Scod_ALB, anchor);
        EXPECT_EQ(StatusOf([&] { writer.Write(Paint({})); }), J2kStatus::InvalidParameters)
            << anchor.Y << ", " << anchor.X;
    }
}

TEST(Writer, BreakingARuleOfTheProfileIsNoted) {
    // The two flags say whether a setting stays within each profile. Profile 1 allows more than
    // Profile 0, so a case may break the first and keep the second.
    const struct {
        const char* What;
        void (*Set)(Writer&);
        bool KeepsProfile0;
        bool KeepsProfile1;
    } cases[] = {
        {"nothing", [](Writer&) {}, true, true},
        {"small blocks",
         [](Writer& w) {
             w.Cod().SetPair(SPcod_XYBlock, Size{16, 16});
         },
         false, true},
        {"long blocks",
         [](Writer& w) {
             // A side of 128 exceeds the limit of 64 that both profiles set for blocks.
             w.Cod().SetPair(SPcod_XYBlock, Size{32, 128});
         },
         false, false},
        {"bypass", [](Writer& w) { w.Cod().SetInt(SPcod_ACModes, kBypass); }, false, true},
        {"precincts",
         [](Writer& w) {
             w.Cod().SetPair(SPcod_Precincts, Size{32, 32});
         },
         false, true},
        {"no levels", [](Writer& w) { w.Cod().SetInt(SPcod_DecompLevels, 0); }, false, false},
        {"a late start",
         [](Writer& w) {
             w.Params<PocParams>().SetProgression(0, {1, 0, 1, 4, 1, kLRCP});
             w.Params<PocParams>().SetProgression(1, {0, 0, 1, 1, 1, kLRCP});
         },
         false, true},
    };
    for (const auto& breach : cases) {
        for (const Profile profile : {kProfile0, kProfile1}) {
            const Layout layout{
                .Image = {0, 0, 8, 130}, .Components = {Unsigned(8)}, .Rsiz = profile};
            Writer writer(layout);
            breach.Set(writer);
            // SOC, the SIZ marker and its length take six bytes, so byte 7 is the low byte of
            // Rsiz, where Profile 0 is written as 1 and Profile 1 as 2. The byte stays as asked
            // for even when a rule is broken; GetProfile is what reports the breach.
            EXPECT_EQ(writer.Write(Paint(layout)).at(7), profile + 1);
            const bool kept = profile == kProfile0 ? breach.KeepsProfile0 : breach.KeepsProfile1;
            EXPECT_EQ(writer->GetProfile(), kept ? profile : kProfileBroken) << breach.What;
        }
    }
}

}  // namespace
}  // namespace j2k::test
