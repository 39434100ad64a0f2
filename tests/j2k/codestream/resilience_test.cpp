// The three decoding modes on streams with a damaged packet or code-block.
#include <map>

#include <gtest/gtest.h>

#include "tests/j2k/fixtures/dice.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;
using enum J2kStatus;

// A layer has one packet for each of 4 resolutions and 3 components.
constexpr int kPacketsPerLayer = 4 * 3;
// Packet 19 belongs to the second layer, resolution 2, component 1. Its precinct has packet 7 in
// the layer before and packet 31 in the layer after, so damage here leaves one layer to keep and
// one to drop.
constexpr int kDamaged = kPacketsPerLayer + 7;

// Each mode of the decoder, on a codestream just created.
constexpr void (*kModes[])(Codestream&) = {
    +[](Codestream&) {},
    +[](Codestream& input) { input.SetResilient(false); },
    +[](Codestream& input) { input.SetResilient(true); },
    +[](Codestream& input) { input.SetFussy(); },
};

// The picture of a stream that must decode in every mode without a packet error.
Channels ReadSound(const Bytes& stream, void (*setMode)(Codestream&)) {
    const auto input = Codestream::CreateForInput(stream);
    setMode(*input);
    Channels decoded;
    EXPECT_EQ(StatusOf([&] { decoded = Read(*input); }), Ok);
    // Asked after reading, since a resilient decoder records a packet error and goes on without
    // failing, so the Ok status above would not reveal it.
    EXPECT_EQ(input->GetFirstPacketError(), Ok);
    return decoded;
}

// Three layers, in LRCP.
StreamParts MarkedStream(const Layout& layout, int levels, int style) {
    Writer writer(layout);
    writer.UseLayers(3);
    writer.Cod().SetInt(SPcod_DecompLevels, levels);
    writer.Cod().SetInt(SPcod_ACModes, style);
    writer.Cod().SetBool(Scod_SOP, true);
    writer.Cod().SetBool(Scod_EPH, true);
    return StreamParts(writer.Write(Paint(layout)));
}

// Works on its own copy of the parts, so a test can derive several streams from one original. The
// packets are put back with SetPackets before joining, and only the first tile-part is changed,
// which is enough for the single-tile streams used here.
template <class Change>
Bytes Changed(StreamParts parts, Change change) {
    auto packets = parts.TileParts[0].Packets();
    change(packets);
    parts.TileParts[0].SetPackets(packets);
    return parts.Join();
}

TEST(Resilience, ADamagedPacketCostsItsPrecinctFromThatLayerOnAndNothingElse) {
    const StreamParts parts = MarkedStream({}, 3, 0);
    const Channels expected = Read(Changed(parts, [](auto& packets) {
        // A precinct cannot go on after a layer is lost, so packet 31 is emptied along with packet
        // 19. The replacement header is a zero byte, whose first bit says that the packet is
        // empty, followed by the EPH marker 0xFF92.
        for (const int lost : {kDamaged, kDamaged + kPacketsPerLayer}) {
            packets[lost] = {{}, {0, 0xFF, 0x92}, {}};
        }
    }));
    // Guards against a vacuous test: dropping these packets must change the picture.
    ASSERT_GT(LargestDifference(expected, Paint({})), 0);

    const struct {
        const char* What;
        // The first two cases leave the SOP marker in place and spoil what follows it; the third
        // removes the marker too, which is why it ends in a different status.
        void (*Damage)(PacketParts&);
        J2kStatus Status;
    } cases[] = {
        {"no EPH", [](PacketParts& p) { p.Header.back() = 0; }, CorruptStream},
        {"a header of ones", [](PacketParts& p) { p.Header.assign(40, 0xFE); }, CorruptStream},
        {"all of it gone", [](PacketParts& p) { p = {}; }, MarkerRejected},
    };
    for (const auto& [what, damage, status] : cases) {
        SCOPED_TRACE(what);
        // A plain copy can be captured by the lambda below even where a compiler does not allow
        // capturing a structured binding.
        const auto apply = damage;
        const Bytes stream = Changed(parts, [&](auto& packets) { apply(packets[kDamaged]); });
        for (const bool sopEverywhere : {false, true}) {
            const auto input = Codestream::CreateForInput(stream);
            input->SetResilient(sopEverywhere);
            // The picture must equal the one with emptied packets, whichever way SOP markers are
            // expected, while the error is still reported.
            EXPECT_EQ(LargestDifference(expected, Read(*input)), 0);
            EXPECT_EQ(input->GetFirstPacketError(), status);
        }
        for (const auto setMode : {&Codestream::SetFussy, &Codestream::SetFast}) {
            const auto input = Codestream::CreateForInput(stream);
            // Resilience is switched on first to show that the mode chosen next replaces it: the
            // same damage now ends the reading with an error.
            input->SetResilient(true);
            (*input.*setMode)();
            EXPECT_EQ(StatusOf([&] { Read(*input); }), status);
        }
    }
}

// The counter is there to find packets after a loss, not to lose packets that are sound.
TEST(Resilience, AWrongCounterOnASoundPacketCostsNothing) {
    const StreamParts parts = MarkedStream({}, 3, 0);
    // The right counter is 19. The values tried are one that lies behind, one that lies ahead but
    // within the 36 packets, and 531, whose low byte is right and whose high byte is wrong.
    for (const int counter : {2, 30, 0x200 + kDamaged}) {
        SCOPED_TRACE(counter);
        const Bytes stream = Changed(parts, [&](auto& packets) {
            // The counter follows the two bytes of the marker and the two of its length, high byte
            // first.
            packets[kDamaged].Sop[4] = static_cast<std::uint8_t>(counter >> 8);
            packets[kDamaged].Sop[5] = static_cast<std::uint8_t>(counter);
        });
        for (const auto setMode : kModes) {
            EXPECT_EQ(LargestDifference(ReadSound(stream, setMode), Paint({})), 0);
        }
    }
}

// A lost packet leaves the numbers of the later ones out of sequence, which tells how many were
// lost, and no other sign may; most headers also make sense to another precinct.
TEST(Resilience, ALostPacketCostsItsPrecinctWhereverItWas) {
    const StreamParts parts = MarkedStream({}, 3, 0);
    // Removes each of the 36 packets in turn, the first and the last included.
    for (int lost = 0; lost < 3 * kPacketsPerLayer; ++lost) {
        SCOPED_TRACE(lost);
        const Channels expected = Read(Changed(parts, [&](auto& packets) {
            // For packet 7 this empties 7, 19 and 31: the same precinct in that layer and in those
            // after it.
            for (int later = lost; later < std::ssize(packets); later += kPacketsPerLayer) {
                packets[later] = {{}, {0, 0xFF, 0x92}, {}};
            }
        }));
        // The packets behind the gap keep their old counters, so after packet 7 is erased the
        // counter goes from 6 to 8.
        const Bytes stream =
            Changed(parts, [&](auto& packets) { packets.erase(packets.begin() + lost); });
        const auto input = Codestream::CreateForInput(stream);
        input->SetResilient(false);
        EXPECT_EQ(LargestDifference(expected, Read(*input)), 0);
    }
}

TEST(Resilience, WithSopEverywhereStrayBytesAndAFarCounterAreSeenThrough) {
    const StreamParts parts = MarkedStream({}, 3, 0);
    const auto read = [](const Bytes& stream) {
        const auto input = Codestream::CreateForInput(stream);
        input->SetResilient(true);
        return Read(*input);
    };
    // The second stray byte is 0xFF, directly in front of the 0xFF that begins the next SOP. The
    // search must not take the two together and miss the marker.
    const Bytes padded = Changed(parts, [](auto& packets) { Append(packets[5].Body, {9, 0xFF}); });
    EXPECT_EQ(LargestDifference(Paint({}), read(padded)), 0);
    // After damage, the next counter is far ahead and the one after it is near.
    const Bytes farAhead = Changed(parts, [](auto& packets) {
        // Packet 19 becomes unreadable and packet 20, sound in itself, claims to be number 30.
        // Packet 21 is numbered correctly again, and reading must resume there.
        packets[kDamaged].Header.assign(40, 0xFE);
        packets[kDamaged + 1].Sop[5] = 30;
    });
    const Bytes emptied = Changed(parts, [](auto& packets) {
        for (const int lost : {kDamaged, kDamaged + 1}) {
            // The precincts of packets 19 and 20 are given up for both remaining layers, so
            // packets 31 and 32 are emptied as well. No more than these four may be lost.
            for (const int layer : {0, kPacketsPerLayer}) {
                packets[lost + layer] = {{}, {0, 0xFF, 0x92}, {}};
            }
        }
    });
    EXPECT_EQ(LargestDifference(read(emptied), read(farAhead)), 0);
}

// The number of a tile's SOP from the count of packets before it in the tile, whether it is the
// first of a tile-part, and the number of the SOP before it (-1 at the first of the tile).
using Numbering = int (*)(Dice& dice, int packet, bool startsTilePart, int previous);

Bytes Renumbered(StreamParts parts, Numbering numbering) {
    // The fixed seed makes the random numberings the same in each run.
    Dice dice(21);
    std::map<int, std::pair<int, int>> tiles;  // Packets numbered so far, and the last number.
    for (TilePartParts& part : parts.TileParts) {
        // The counts are kept by tile, because the packets of a tile are numbered on from one of
        // its tile-parts to the next. A tile seen for the first time starts with packet 0 and a
        // previous number of -1; for a later tile-part try_emplace leaves the entry as it is and
        // returns it.
        auto& [packet, previous] = tiles.try_emplace(part.Tile, 0, -1).first->second;
        bool starts = true;
        for (std::size_t at = FindMarker(part.Body, kSOP); at != std::string::npos;
             at = FindMarker(part.Body, kSOP, at + kSopBytes)) {
            // The exchange yields true for the first SOP of the tile-part and false afterwards.
            // The mask keeps the number within the 16 bits of the field, so 65535 + 1 becomes 0,
            // and -1 stays reserved for the start of a tile.
            previous = numbering(dice, packet++, std::exchange(starts, false), previous) & 0xFFFF;
            part.Body.at(at + 4) = static_cast<std::uint8_t>(previous >> 8);
            part.Body.at(at + 5) = static_cast<std::uint8_t>(previous);
        }
    }
    return parts.Join();
}

// Some encoders count packets otherwise than A.8.1 asks. Where no packet is missing, the numbers
// tell nothing, and the packets are read in their places.
TEST(Resilience, PacketsNumberedOutOfSequenceAreReadInTheirPlaces) {
    const Layout layout;
    for (const bool eph : {false, true}) {
        SCOPED_TRACE(eph ? "with EPH" : "without EPH");
        Writer writer(layout);
        writer.Cod().SetInt(SPcod_DecompLevels, 5);
        writer.Cod().SetBool(Scod_SOP, true);
        writer.Cod().SetBool(Scod_EPH, eph);
        // Five decomposition levels give 6 resolutions, and the split gives each of them a
        // tile-part of its own with 3 packets, one per component.
        writer.Params<OrgParams>().SetInt(Ztwx, kSplitAtResolution);
        const Bytes sound = writer.Write(Paint(layout));

        const StreamParts parts(sound);
        ASSERT_EQ(parts.TileParts.size(), 6u);
        const Bytes renumbered = Renumbered(parts, [](Dice&, int packet, bool, int) {
            // Packet 4 gets 1 * 6 + 1 = 7. Between tile-parts the number rises by 4 instead of 1,
            // just as if three packets had been lost.
            return packet / 3 * 6 + packet % 3;  // 0, 1, 2, 6, 7, 8, 12, ...
        });

        const Channels expected = Read(sound);
        for (const auto setMode : kModes) {
            EXPECT_EQ(LargestDifference(ReadSound(renumbered, setMode), expected), 0);
        }
        const Bitmap like = ToBitmap(expected);
        // Decoding to a bitmap must give the same bytes for both numberings too.
        EXPECT_EQ(Decoded(renumbered, like).Data, Decoded(sound, like).Data);
    }
}

// With the headers in PPM or PPT segments, the SOP markers stay in the bodies, in front of the
// bytes of their packets. Where every packet has one, it belongs to the packet that is due.
TEST(Resilience, PackedHeadersNumberedAnyhowAreReadInTheirPlaces) {
    const struct {
        const char* What;
        Layout Shape;
        // Applied after the settings that the streams share, so it has the last word.
        void (*Style)(Writer&);
        std::size_t TileParts;
    } streams[] = {
        {"two tiles in RPCL",
         {.Image = {0, 0, 122, 53}, .Tiles = {{}, {86, 53}}},
         [](Writer& writer) { writer.Cod().SetInt(SGcod_Porder, kRPCL); },
         2},
        {"tiles of 23 x 35 in RLCP, split by resolution",
         {.Image = {0, 0, 46, 88}, .Tiles = {{}, {35, 23}}},
         [](Writer& writer) {
             // With 35 rows and 23 columns to a tile, 46 x 88 samples take 2 rows of 4 tiles. Each
             // of these 8 has 4 resolutions, hence 8 * 4 tile-parts.
             writer.Cod().SetInt(SGcod_Porder, kRLCP);
             writer.Params<OrgParams>().SetInt(Ztwx, kSplitAtResolution);
         },
         8 * 4},
        {"one component in precincts, split by layer",
         {.Components = {Unsigned(8)}},
         [](Writer& writer) {
             writer.Cod().SetInt(SPcod_DecompLevels, 4);
             writer.Cod().SetPair(SPcod_Precincts, Size{16, 16});
             writer.Params<OrgParams>().SetInt(Ztwx, kSplitAtLayer);
         },
         3},
    };
    const struct {
        const char* What;
        Numbering Number;
    } numberings[] = {
        {"in sequence", [](Dice&, int packet, bool, int) { return packet; }},
        {"every number 0", [](Dice&, int, bool, int) { return 0; }},
        {"from a random start",
         [](Dice& dice, int, bool, int previous) {
             // The random number is drawn at the first packet of a tile; from there on the count
             // is regular.
             return previous < 0 ? dice.Between(0, 0xFFFF) : previous + 1;
         }},
        {"every number random", [](Dice& dice, int, bool, int) { return dice.Between(0, 0xFFFF); }},
        {"a jump at each new tile-part",
         [](Dice& dice, int, bool startsTilePart, int previous) {
             // Within a tile-part the numbers are consecutive. After number 11, a new tile-part
             // starts somewhere from 13 to 17 instead of at 12. The first tile-part of a tile has
             // no number before it and starts at 0.
             return previous + 1 + (startsTilePart && previous >= 0 ? dice.Between(1, 5) : 0);
         }},
        {"through 65535 to 0",
         [](Dice&, int, bool, int previous) { return previous < 0 ? 0xFFFF - 5 : previous + 1; }},
    };
    for (const auto& [what, layout, style, tileParts] : streams) {
        Writer writer(layout);
        writer.UseLayers(3);
        writer.Cod().SetBool(Scod_SOP, true);
        writer.Cod().SetBool(Scod_EPH, true);
        style(writer);
        const StreamParts sound(writer.Write(Paint(layout)));
        ASSERT_EQ(sound.TileParts.size(), tileParts) << what;
        for (const int code : {kPPM, kPPT}) {
            const StreamParts packed(WithPackedHeaders(sound, code, 1));
            const Channels expected = Read(packed.Join());
            // Makes sure that packing the headers alone loses nothing, so that a later difference
            // can be blamed on the numbering.
            ASSERT_EQ(LargestDifference(expected, Paint(layout)), 0) << what;
            const Bitmap like = ToBitmap(expected);
            for (const auto& [numbers, number] : numberings) {
                SCOPED_TRACE(testing::Message()
                             << what << ", " << (code == kPPM ? "PPM" : "PPT") << ", " << numbers);
                const Bytes renumbered = Renumbered(packed, number);
                for (const auto setMode : kModes) {
                    EXPECT_EQ(LargestDifference(ReadSound(renumbered, setMode), expected), 0);
                }
                EXPECT_EQ(Decoded(renumbered, like).Data, Decoded(packed.Join(), like).Data);
            }
        }
    }
}

// Without a transform, each sample must be the middle of a range that holds the true one.
int CountWrongSamples(const Channel& decoded, const Channel& original) {
    int wrong = 0;
    for (std::size_t i = 0; i < decoded.Samples.size(); ++i) {
        const int value = decoded.Samples[i] - 128;
        wrong +=
            value != 0 && std::abs(decoded.Samples[i] - original.Samples[i]) > (value & -value);
    }
    return wrong;
}

TEST(Resilience, CheckingABlockKeepsItsSoundPassesAndNoOthers) {
    // With one component and no decomposition, each of the three layers is a single packet, and
    // packets[2] is the last of them.
    const Layout oneBlock{{0, 0, 64, 64}, {Unsigned(8)}};
    const Channels image = Paint(oneBlock);
    // These are two separate ways for a decoder to notice damage within a block: symbols that
    // close each bit-plane, and the termination of every pass.
    for (const int style :
         {int{kSegmentationSymbols}, kTerminateEachPass | kPredictableTermination}) {
        SCOPED_TRACE(style);
        const StreamParts parts = MarkedStream(oneBlock, 0, style);
        const Bytes stream = Changed(parts, [](auto& packets) { packets[2].Body.at(20) ^= 0x55; });
        // Without checking, the damaged bytes are decoded as if they were sound, which spoils many
        // samples. This shows that the damage is worth detecting.
        EXPECT_GT(CountWrongSamples(Read(stream)[0], image[0]), 100);
        const double firstLayer = MeanSquaredError(Read(stream, {.LayerLimit = 1}), image);
        for (const bool fussy : {false, true}) {
            const auto input = Codestream::CreateForInput(stream);
            fussy ? input->SetFussy() : input->SetResilient(false);
            const Channels checked = Read(*input);
            EXPECT_EQ(CountWrongSamples(checked[0], image[0]), 0);
            // Having no wrong samples would also be true if the whole block were dropped, so the
            // error must also be below that of the first layer alone.
            EXPECT_LT(MeanSquaredError(checked, image), firstLayer);
            EXPECT_EQ(input->GetBlockBuffer().Incomplete, !fussy);
        }
        // The checks must raise no false alarm on the undamaged stream, which decodes exactly.
        const Bytes sound = parts.Join();
        const auto input = Codestream::CreateForInput(sound);
        input->SetFussy();
        EXPECT_EQ(LargestDifference(image, Read(*input)), 0);
    }
}

}  // namespace
}  // namespace j2k::test
