// Finding tile-parts through TLM and precincts through PLT, and precincts that have an address.
#include <gtest/gtest.h>

#include "tests/j2k/fixtures/channels.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;

// Opens and closes the first block of a resolution, which reads packets as far as its precinct.
PrecinctRef& Touch(Tile& tile, int component, int reduction) {
    Resolution& resolution = *tile.GetComponent(component).FindResolution(reduction);
    Subband& band = resolution.GetSubbands()[0];
    band.CloseBlock(*band.OpenBlock(band.GetValidBlocks().Origin()));
    // Hands back the slot and not the precinct: the slot still knows its address when the precinct
    // itself has gone, which can happen once the block is closed.
    return resolution.GetSlot(resolution.GetPrecinctRange().Origin());
}

TEST(TilePartIndex, LeadsPastADamagedTilePartToThoseOfAnotherTile) {
    const Bytes& sound = Reference("tile-parts").Codestream;
    Bytes stream = sound;
    const TilePartParts second = StreamParts(sound).TileParts.at(1);
    // Wipes out the SOT segment of the second tile-part and puts an EOC marker, 0xFFD9, right
    // behind it, so a reader that goes from one tile-part to the next finds no way on from here.
    std::fill_n(stream.begin() + second.Start, kSotBytes, 0xEE);
    std::ranges::copy(Bytes{0xFF, 0xD9}, stream.begin() + second.Start + kSotBytes);

    const InputRestrictions lastTile{.Region = Rect{30, 40, 15, 27}};
    const Channels expected = Read(sound, lastTile);
    // Shows that the damage does hurt a reader without the index; otherwise the equality below
    // would prove nothing.
    EXPECT_GT(LargestDifference(expected, Read(stream, lastTile)), 0);
    const auto input = Codestream::CreateForInput(stream, {.IndexTileParts = true});
    input->ApplyInputRestrictions(lastTile);
    EXPECT_EQ(LargestDifference(expected, Read(*input)), 0);
    EXPECT_EQ(input->GetTilePartCount(), 4);
}

TEST(TilePartIndex, ReadsTheTlmThatTheWriterLeavesToBeFilledIn) {
    const Layout layout{.Tiles = {{}, {30, 40}}};
    for (const auto& [st, sp] : {std::pair{0, 0}, {0, 1}, {2, 0}}) {
        Writer writer(layout);
        TlmParams& tlm = writer.Params<TlmParams>();
        tlm.SetInt(TLM_Index, 0);
        tlm.SetInt(TLM_NumOfTileParts, 4);
        tlm.SetInt(TLM_ST_Size, st);
        tlm.SetInt(TLM_SP_Size, sp);
        Bytes stream = writer.Write(Paint(layout));
        auto entry = stream.begin() + tlm.GetInt(TLM_FilePosition).value();
        // The byte ahead of the first entry tells the field sizes: {0, 1} gives 0x40, for entries
        // of a 4-byte length alone, and {2, 0} gives 0x20, for a 2-byte tile index and a 2-byte
        // length.
        EXPECT_EQ(entry[-1], st << 4 | sp << 6);
        for (const TilePartParts& part : StreamParts(stream).TileParts) {
            Bytes length;
            AppendField(length, part.Length, 2 + 2 * sp);
            // The writer leaves 0xFF where the length belongs. A tile index, if there is one,
            // stands before it and is kept.
            EXPECT_EQ(entry[st], 0xFF);
            entry = std::ranges::copy(length, entry + st).out;
        }
        const auto input = Codestream::CreateForInput(stream, {.IndexTileParts = true});
        EXPECT_EQ(LargestDifference(Paint(layout), Read(*input)), 0);
    }
}

// RPCL with one precinct in each resolution, and a tile-part for each.
void ExpectAddressesFromPlt(const Bytes& stream, int layers) {
    const auto input = Codestream::CreateForInput(stream, {.IndexPacketLengths = true});
    Tile& tile = *input->OpenTile({});
    for (const TilePartParts& part : StreamParts(stream).TileParts) {
        if (part.Tile != 0) continue;
        std::int64_t address = part.Start + part.Length - part.Body.size();
        const std::vector<int> lengths = part.PacketLengths();
        for (int c = 0; c < 3; ++c) {
            // Tile-part k holds resolution k, so with three levels it is found at reduction 3 - k.
            EXPECT_EQ(Touch(tile, c, 3 - part.Index).GetAddress(), address);
            // In RPCL a precinct's layers lie together, so stepping over them leads to the next
            // component. With three layers, component 2 takes lengths 6 to 8.
            for (int layer = 0; layer < layers; ++layer) address += lengths.at(c * layers + layer);
        }
    }
    EXPECT_EQ(tile.GetPacketCount(), tile.GetTotalPackets());
}

TEST(PacketLengthIndex, GivesEachPrecinctItsAddressOrTurnsItselfOff) {
    ExpectAddressesFromPlt(Reference("tile-parts").Codestream, 1);
    const auto write = [](int order, bool plt) {
        Writer writer;
        writer.UseLayers(3);
        writer.Cod().SetInt(SGcod_Porder, order);
        writer.Params<OrgParams>().SetInt(Ztwx, kSplitAtResolution);
        writer.Params<OrgParams>().SetBool(Zzwlt, plt);
        return writer.Write(Paint({}));
    };
    ExpectAddressesFromPlt(write(kRPCL, true), 3);

    const CodestreamOptions indexed{.IndexPacketLengths = true};
    // Neither stream can give addresses: with three layers RLCP spreads a precinct's packets
    // apart, and the other stream has no PLT. Both must still decode as if no index had been asked
    // for.
    for (const Bytes& stream : {write(kRLCP, true), write(kRPCL, false)}) {
        EXPECT_EQ(LargestDifference(Paint({}), Read(*Codestream::CreateForInput(stream, indexed))),
                  0);
    }

    StreamParts tooLate(write(kRPCL, true));
    // Takes the PLT out of the second tile-part when the first has had one. By then the index is
    // in use and can no longer be turned off, so the stream is refused.
    tooLate.TileParts[1].Header.clear();
    EXPECT_EQ(StatusOf([&] { Read(*Codestream::CreateForInput(tooLate.Join(), indexed)); }),
              J2kStatus::CorruptStream);
}

TEST(Precincts, WithIdentifiersAreParkedUntilMemoryIsWanted) {
    const Bytes& stream = Reference("tile-parts").Codestream;
    for (const bool roomy : {true, false}) {
        const auto input =
            Codestream::CreateForInput(stream, {.Persistent = true, .PrecinctIdentifiers = true});
        if (roomy) input->AugmentBufferThreshold(1 << 20);
        Tile& tile = *input->OpenTile({0, 1});
        const PrecinctRef& first = Touch(tile, 0, 3);
        const PrecinctRef& later = Touch(tile, 2, 1);
        EXPECT_EQ(first.GetAddress(), ~1);
        // Resolution 2 with one precinct in each, component 2 of three and tile 1 of four give (2
        // * 3 + 2) * 4 + 1 = 33, held as ~33 = -34. Being negative, it cannot be taken for a
        // position in the stream.
        EXPECT_EQ(later.GetAddress(), ~((2 * 3 + 2) * 4 + 1));
        EXPECT_EQ(first.GetPrecinct() != nullptr, roomy);
    }
}

// Such precincts may be reclaimed while the packets of their later layers are still to be passed.
TEST(Precincts, IdentifiersChangeNoPicture) {
    Writer writer;
    writer.UseLayers(3);
    writer.Cod().SetInt(SGcod_Porder, kRLCP);
    writer.Cod().SetPair(SPcod_Precincts, Size{16, 16});
    const Bytes stream = writer.Write(Paint({}));
    for (const InputRestrictions& view :
         {InputRestrictions{}, {.LayerLimit = 1}, {.Region = Rect{20, 30, 9, 9}}}) {
        const auto input = Codestream::CreateForInput(stream, {.PrecinctIdentifiers = true});
        input->ApplyInputRestrictions(view);
        EXPECT_EQ(LargestDifference(Read(stream, view), Read(*input)), 0);
    }
}

TEST(Precincts, WhoseDataIsNotFromPacketsReadNone) {
    const CodestreamOptions options{.PrecinctDataNotFromPackets = true};
    const auto input = Codestream::CreateForInput(Reference("gray8").Codestream, options);
    // Without packets every coefficient is zero, and the level shift of 8-bit unsigned samples
    // turns that into 128 throughout.
    EXPECT_EQ(Read(*input)[0].Samples, std::vector(67 * 45, 128));
    EXPECT_EQ(
        StatusOf([&] { Codestream::CreateForInput(Reference("packed-ppm").Codestream, options); }),
        J2kStatus::CorruptStream);
}

}  // namespace
}  // namespace j2k::test
