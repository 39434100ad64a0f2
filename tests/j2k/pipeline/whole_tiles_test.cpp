// Narrow tiles decoded whole give the samples that decoding them line by line gives.
#include <gtest/gtest.h>

#include <climits>

#include "j2k/pipeline/tile_column_decoder.h"
#include "tests/j2k/fixtures/channels.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;

// Decodes the same streams with narrow tiles taken whole and with tiles taken line by line, and
// expects identical bitmaps. DecodedWith passes the width threshold to DecodeTiles, and the run
// without whole columns is the reference for the others. The cases vary tile shape, wavelet,
// depth, view, tile-part order and missing tiles.
constexpr int kEveryColumnWhole = INT_MAX;
// The constants are the two extremes of the threshold: no tile is narrower than 0, and practically
// any is narrower than INT_MAX.
constexpr int kNoColumnWhole = 0;

// The bitmap passed in supplies the shape and row layout; decoding works on a copy, so one
// expected picture can serve many runs.
Bitmap DecodedWith(const Bytes& stream, Bitmap bitmap, int wholeTilesBelow,
                   RowDepth depth = RowDepth::Bits32, const Appearance& appearance = {}) {
    const auto input = Codestream::CreateForInput(stream);
    input->SetAppearance(appearance);
    DecodeTiles(*input, bitmap.Data.data(), bitmap.Params, {}, depth, wholeTilesBelow);
    return bitmap;
}

// The colour transform is off unless a case asks for it; the cases that do have three components
// of equal size.
struct NarrowCase {
    const char* Name;
    Layout Shape;
    bool ColourTransform = false;
};

const ImageComponent kByte = Unsigned(8);

// clang-format off
const NarrowCase kNarrowCases[] = {
    {"one sample wide", {{0, 0, 40, 23}, {Unsigned(16)}, {{0, 0}, {40, 1}}}},
    {"two wide, in short tiles", {{0, 0, 37, 18}, {Unsigned(16)}, {{0, 0}, {5, 2}}}},
    {"three wide, off the grid", {{3, 5, 37, 29}, {kByte, kByte, kByte}, {{1, 3}, {13, 3}}}, true},
    {"sub-sampled", {{0, 1, 30, 45},
                     {kByte, Unsigned(8, {1, 2}), Unsigned(8, {2, 1}), Unsigned(8, {3, 3})},
                     {{0, 0}, {11, 5}}}},
    {"sixteen wide", {{0, 0, 33, 70}, {Unsigned(16)}, {{0, 0}, {33, 16}}}},
    {"narrow and wide side by side", {{2, 0, 21, 130}, {kByte, kByte, kByte}, {{0, 0}, {21, 64}}},
     true},
};
// clang-format on

// Every third tile takes the other wavelet, so that pieces of both kinds meet in a row.
Bytes Encode(const NarrowCase& narrow, const Channels& image, int levels, bool reversible,
             bool mixed) {
    Writer writer(narrow.Shape);
    writer.Cod().SetBool(Srev, reversible);
    writer.Cod().SetInt(SPcod_DecompLevels, levels);
    writer.Cod().SetBool(SGcod_ColorTrans, narrow.ColourTransform);
    // The very fine step keeps quantisation from hiding differences between the two ways of
    // decoding.
    writer.Params<QcdParams>().SetFloat(Sqcd_SS, 0x1p-19f);
    // Tiles 0, 3, 6 and so on override the main header. Without mixing, the loop does not run at
    // all.
    for (int tile = 0; mixed && tile < writer->GetTileCount(); tile += 3) {
        writer.Cod(tile).SetBool(Srev, !reversible);
    }
    return writer.Write(image);
}

TEST(WholeTiles, GiveTheSamplesThatLinesGive) {
    for (const NarrowCase& narrow : kNarrowCases) {
        const Channels image = Paint(narrow.Shape);
        const Bitmap expected = ToBitmap(image);
        // 0 means no transform at all, and 6 halves narrow tiles long after they are down to a
        // single column.
        for (const int levels : {0, 1, 3, 6}) {
            for (const bool reversible : {true, false}) {
                for (const bool mixed : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << narrow.Name << ", " << levels << " levels"
                                 << (reversible ? ", 5/3" : ", 9/7") << (mixed ? ", mixed" : ""));
                    const Bytes stream = Encode(narrow, image, levels, reversible, mixed);
                    const Bitmap lines = DecodedWith(stream, expected, kNoColumnWhole);
                    // Only a stream that is reversible in all its tiles has to return the painted
                    // picture exactly.
                    if (reversible && !mixed) {
                        EXPECT_EQ(LargestDifference(lines, expected), 0);
                    }
                    EXPECT_EQ(DecodedWith(stream, expected, kEveryColumnWhole).Data, lines.Data);
                    // The decoder's own threshold may put both methods side by side in one
                    // picture, as with tile widths of 64, 64 and 2 in the last case.
                    EXPECT_EQ(DecodedWith(stream, expected, kWholeTilesBelow).Data, lines.Data);
                    // 16-bit rows may round differently from 32-bit ones, so they are compared
                    // with line decoding at the same depth. The first round only shows that a
                    // repeated run gives the same bits.
                    for (const int whole : {kNoColumnWhole, kEveryColumnWhole}) {
                        EXPECT_EQ(
                            DecodedWith(stream, expected, whole, RowDepth::Bits16).Data,
                            DecodedWith(stream, expected, kNoColumnWhole, RowDepth::Bits16).Data);
                    }
                }
            }
        }
    }
}

TEST(WholeTiles, TurnAndMirrorWithTheView) {
    // The sub-sampled case, whose four components fill 32-bit pixels.
    const NarrowCase& narrow = kNarrowCases[3];
    const Channels image = Paint(narrow.Shape);
    const Size size = image[0].Dims.GetSize();
    // Height and width change places for the transposed views: 30 by 45 samples become a bitmap 30
    // wide and 45 high.
    const Bitmap turned(size.Height, -size.Width, 32);
    for (const bool reversible : {true, false}) {
        const Bytes stream = Encode(narrow, image, 3, reversible, false);
        for (const Appearance& view :
             {Appearance{.Transpose = true}, Appearance{.Transpose = true, .VerticalFlip = true},
              Appearance{.HorizontalFlip = true}}) {
            const Bitmap like = view.Transpose ? turned : ToBitmap(image);
            EXPECT_EQ(DecodedWith(stream, like, kEveryColumnWhole, RowDepth::Bits32, view).Data,
                      DecodedWith(stream, like, kNoColumnWhole, RowDepth::Bits32, view).Data)
                << reversible << view.Transpose << view.VerticalFlip << view.HorizontalFlip;
        }
    }
}

// Whole tiles are read one after another, where lines read the tiles of a row side by side.
TEST(WholeTiles, TakeTilePartsInAnyOrderWithTheirHeadersPacked) {
    const Layout layout{{0, 0, 29, 23}, {kByte, kByte, kByte}, {{0, 0}, {13, 4}}};
    const Channels image = Paint(layout);
    Writer writer(layout);
    writer.UseManyMarkedTileParts();
    StreamParts parts(writer.Write(image));
    // The tiles take turns.
    std::ranges::stable_sort(parts.TileParts, {}, &TilePartParts::Index);
    // Without a second tile-part somewhere the tiles would not be interleaved, and the test would
    // show nothing new.
    ASSERT_GT(parts.TileParts.back().Index, 0);
    const Bitmap expected = ToBitmap(image);
    // Packet headers stay in place, are gathered in the main header (PPM), or are gathered in
    // tile-part headers (PPT).
    for (const int code : {0, int{kPPM}, int{kPPT}}) {
        const Bytes stream = code == 0 ? parts.Join() : WithPackedHeaders(parts, code, 1);
        const Bitmap lines = DecodedWith(stream, expected, kNoColumnWhole);
        EXPECT_EQ(LargestDifference(lines, expected), 0) << std::hex << code;
        EXPECT_EQ(DecodedWith(stream, expected, kEveryColumnWhole).Data, lines.Data) << code;
    }
}

// Those that the codestream lacks read as zero, even below a tile that has samples.
TEST(WholeTiles, LeaveTheMissingOnesBlank) {
    // A width of 23 in tiles of 4 makes five full columns and one of 3 samples.
    constexpr int kColumns = 6;
    const Layout layout{{0, 0, 29, 23}, {kByte, kByte, kByte}, {{0, 0}, {7, 4}}};
    const Channels image = Paint(layout);
    StreamParts parts(Writer(layout).Write(image));
    // Removes tiles in a chequered pattern: tile 1 (row 0, column 1) goes, tile 7 (row 1, column
    // 1) stays, so gaps and samples alternate along rows and columns.
    std::erase_if(parts.TileParts, [](const TilePartParts& part) {
        return (part.Tile % kColumns + part.Tile / kColumns) % 2 != 0;
    });
    const Bytes stream = parts.Join();
    const Bitmap expected = ToBitmap(image);
    const Bitmap lines = DecodedWith(stream, expected, kNoColumnWhole);
    // The gaps must show in the picture, or equality below would say nothing about missing tiles.
    EXPECT_NE(lines.Data, DecodedWith(Writer(layout).Write(image), expected, kNoColumnWhole).Data);
    EXPECT_EQ(DecodedWith(stream, expected, kEveryColumnWhole).Data, lines.Data);
}

}  // namespace
}  // namespace j2k::test
