// The altered views of an image that the engine offers, each against the plain picture.
#include <gtest/gtest.h>

#include "j2k/pipeline/tile_column_decoder.h"
#include "j2k/pipeline/tile_column_encoder.h"
#include "tests/j2k/fixtures/channels.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;

// Checks that coding through an altered view gives what rearranging or cropping the plain picture
// gives. Rearranged models transposition and flips on painted channels, and the tests compare its
// result with what a codestream delivers after SetAppearance and ApplyInputRestrictions. Other
// tests hold 16-bit rows against 32-bit ones, or read one codestream repeatedly under changing
// restrictions. This layout serves several of them: with odd origins, unequal sub-sampling and 2
// by 3 tiles, mistakes in rounding or axis order are likely to show.
const Layout kOddLayout{
    {3, 5, 45, 67}, {Unsigned(8), Unsigned(8, {2, 1}), Unsigned(8, {1, 3})}, {{1, 2}, {29, 33}}};

// The numbers 0 to 7 cover each combination of the three flags; 0 is the plain view, which is why
// the loops below start at 1.
Appearance AppearanceNumber(int bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// Transposes first and then flips along the new axes, so a vertical flip of a transposed picture
// mirrors what were columns. The order matters: swapping it would exchange the two flips.
Channels Rearranged(Channels image, const Appearance& how) {
    for (Channel& channel : image) {
        // The samples are rewritten in place, so the loop needs an untouched copy to read from.
        const Channel plain = channel;
        Rect& dims = channel.Dims;
        if (how.Transpose) dims = dims.Transposed();
        // A flip negates coordinates, so the old last row becomes the new first: rows 3 to 47
        // become -47 to -3, and Y is -(3 + 45 - 1) = -47.
        if (how.VerticalFlip) dims.Y = -(dims.Y + dims.Height - 1);
        if (how.HorizontalFlip) dims.X = -(dims.X + dims.Width - 1);
        for (int i = 0; i < dims.Area(); ++i) {
            auto [y, x] = plain.Dims.PointAt(i);
            if (how.Transpose) std::swap(y, x);
            channel[{how.VerticalFlip ? -y : y, how.HorizontalFlip ? -x : x}] = plain.Samples[i];
        }
    }
    return image;
}

// Decodes the reference stream into a bitmap of the given shape. Callers may pass the expected
// picture itself, because its samples are overwritten before decoding.
Bitmap DecodedView(const ReferenceCase& reference, Bitmap bitmap, RowDepth depth,
                   const Appearance& appearance = {}) {
    const auto input = Codestream::CreateForInput(reference.Codestream);
    input->SetAppearance(appearance);
    // Without this fill, a sample that the decoder skipped would keep its expected value and the
    // comparison would pass.
    std::ranges::fill(bitmap.Data, 0xCD);
    DecodeTiles(*input, bitmap.Data.data(), bitmap.Params, reference.Info.ColourSpec, depth);
    return bitmap;
}

TEST(SixteenBitRows, DecodeTheReferenceStreams) {
    // Counts the streams on which the two depths differ at all. If there were none, the 16-bit
    // request could have been ignored unnoticed.
    int inexact = 0;
    for (const ReferenceCase& reference : ReferenceCases()) {
        const Bitmap wide = DecodedView(reference, reference.Expected, RowDepth::Bits32);
        const Bitmap narrow = DecodedView(reference, reference.Expected, RowDepth::Bits16);
        // A stream with zero tolerance must decode identically at both depths; the others may
        // differ by 2.
        EXPECT_LE(LargestDifference(narrow, wide), reference.Tolerance > 0 ? 2 : 0)
            << reference.Name;
        inexact += narrow.Data != wide.Data;
    }
    EXPECT_GT(inexact, 0) << "the rows cannot have been 16 bits wide";
}

TEST(SixteenBitRows, EncodeAsWideRowsDo) {
    const Bitmap noise = Noise(131, 97, 24);
    // The lowest noise bit becomes 0 or -1, that is all bits clear or all set, so neighbouring
    // samples jump between the extremes.
    const Bitmap fullSwing =
        Bitmap(noise).Fill([&](int y, int i) { return -(noise.Get(y, i) & 1); });
    for (const Bitmap& bitmap : {Picture(131, 97, 24), fullSwing}) {
        const auto encode = [&](bool reversible, RowDepth depth) {
            // An origin of (1, 1) and tiles of 90 split the 97 by 131 image into 2 by 2 unequal
            // tiles.
            Writer writer({.Image = {1, 1, 97, 131}, .Tiles = {{}, {90, 90}}});
            writer.Cod().SetBool(Srev, reversible);
            writer.Cod().SetInt(SPcod_DecompLevels, 6);
            writer.Params<QcdParams>().SetFloat(Sqcd_SS, 0x1p-10f);
            writer->GetParams().FinalizeAll();
            InputImage image(bitmap.Data.data(), bitmap.Params);
            EncodeTiles(*writer, image, depth);
            return writer.Flush();
        };
        // The reversible path must not lose anything to the narrower rows, so the streams are
        // equal byte for byte.
        EXPECT_EQ(encode(true, RowDepth::Bits16), encode(true, RowDepth::Bits32));
        const Bytes narrow = encode(false, RowDepth::Bits16);
        // The irreversible streams must differ, which shows that the 16-bit rows were really used;
        // the next two checks bound the error that this brings, in encoding and in decoding.
        EXPECT_NE(narrow, encode(false, RowDepth::Bits32));
        EXPECT_LE(LargestDifference(Decoded(narrow, bitmap), bitmap), 2);
        EXPECT_LE(LargestDifference(Read(*Codestream::CreateForInput(narrow), RowDepth::Bits16),
                                    Read(narrow)),
                  2);
    }
}

TEST(Views, TranspositionAndFlipsRearrangeThePictureInBothDirections) {
    const Channels image = Paint(kOddLayout);
    const auto write = [&](bool reversible, const Appearance& appearance) {
        Writer writer(kOddLayout);
        writer.Cod().SetBool(Srev, reversible);
        // Blocks and precincts are not square, so a view that forgot to swap their axes would go
        // wrong.
        writer.Cod().SetPair(SPcod_XYBlock, Size{4, 8});
        writer.Cod().SetPair(SPcod_Precincts, Size{32, 16});
        writer.Params<QcdParams>().SetFloat(Sqcd_SS, 0x1p-13f);
        writer->SetAppearance(appearance);
        // The writer receives the picture already rearranged, with the same appearance set, so the
        // stream should hold the plain picture and a plain read must return it.
        return writer.Write(Rearranged(image, appearance));
    };
    for (const bool reversible : {true, false}) {
        const Bytes stream = write(reversible, {});
        for (int number = 1; number < 8; ++number) {
            SCOPED_TRACE(testing::Message() << number << (reversible ? " 5/3" : " 9/7"));
            const Appearance appearance = AppearanceNumber(number);
            EXPECT_EQ(LargestDifference(Read(write(reversible, appearance)), image), 0);
            EXPECT_EQ(
                LargestDifference(Rearranged(image, appearance), Read(stream, {}, appearance)), 0);
            // Components 1 and 2 only, one resolution level discarded, all layers, and a region
            // given in the coordinates of the plain picture.
            const InputRestrictions view{1, 2, 1, kMaxLayers, Rect{20, 21, 19, 30}};
            // Restriction and appearance combined must match restricting first and rearranging
            // afterwards. The 9/7 path is allowed a rounding difference of 1.
            EXPECT_LE(LargestDifference(Rearranged(Read(stream, view), appearance),
                                        Read(stream, view, appearance)),
                      reversible ? 0 : 1);
        }
    }
}

// Blocks are looked for along the rows of precincts that packets have reached, which a view may
// turn or mirror. The stream ends between two packets of the highest resolution.
TEST(Views, PrecinctsThatNoPacketReachesAreEmptyInEveryView) {
    const Layout layout;
    Writer writer(layout);
    // Both markers frame the packets, giving boundaries at which the tile-part can be taken apart.
    writer.Cod().SetBool(Scod_SOP, true);
    writer.Cod().SetBool(Scod_EPH, true);
    writer.Cod().SetPair(SPcod_XYBlock, Size{4, 4});
    writer.Cod().SetPair(SPcod_Precincts, Size{8, 16});
    StreamParts parts(writer.Write(Paint(layout)));
    std::vector<PacketParts> packets = parts.TileParts.at(0).Packets();
    packets.resize(packets.size() - 20);
    parts.TileParts[0].SetPackets(packets);
    const Bytes cut = parts.Join();
    const Channels plain = Read(cut);
    // Losing the packets must change the picture, or the comparisons below would prove nothing.
    ASSERT_GT(LargestDifference(plain, Paint(layout)), 0);

    const InputRestrictions view{.Region = Rect{21, 23, 19, 30}};
    EXPECT_EQ(LargestDifference(Read(cut, view), plain), 0);
    for (int number = 1; number < 8; ++number) {
        SCOPED_TRACE(number);
        const Appearance appearance = AppearanceNumber(number);
        EXPECT_EQ(LargestDifference(Rearranged(plain, appearance), Read(cut, {}, appearance)), 0);
        EXPECT_EQ(
            LargestDifference(Rearranged(Read(cut, view), appearance), Read(cut, view, appearance)),
            0);
    }
}

TEST(Views, ATurnedReferenceStreamFillsATurnedBitmap) {
    const ReferenceCase& reference = Reference("tiles-slivers");
    // Bottom-up rows of the plain picture become columns, left to right.
    const Bitmap expected = Bitmap(45, -67, 24).Fill([&](int y, int i) {
        // In a 24-bit row, i / 3 is the pixel and i % 3 the colour byte. Output row 10, byte 7 is
        // pixel 2, colour 1, and comes from stored row 2, byte 3 * 10 + 1 = 31.
        return reference.Expected.Get(i / 3, 3 * y + i % 3);
    });
    // Transposition sends row y to column y, and the flip then makes the bottom row the leftmost
    // column: a quarter turn clockwise.
    const Appearance clockwise{.Transpose = true, .HorizontalFlip = true};
    EXPECT_EQ(
        LargestDifference(DecodedView(reference, expected, RowDepth::Bits32, clockwise), expected),
        0);
}

TEST(Views, ASubsetOfComponentsLeavesTheColourTransformUndone) {
    const Layout layout{.Components = {Unsigned(8), Unsigned(8), Unsigned(8), Unsigned(5, {2, 2})}};
    const Channels image = Paint(layout);
    Writer writer(layout);
    writer.Cod().SetBool(SGcod_ColorTrans, true);
    const Bytes stream = writer.Write(image);

    // Copies of the first channel supply the dimensions; the loop replaces their samples.
    Channels transformed(2, image[0]);
    for (int i = 0; i < layout.Image.Area(); ++i) {
        const auto [r, g, b] =
            std::array{image[0].Samples[i], image[1].Samples[i], image[2].Samples[i]};
        // The forward reversible transform, with the level shift already put back. The colour
        // difference spans -255 to 255 and is clamped to a byte: g = 200 and b = 30 give -42,
        // hence 0.
        transformed[0].Samples[i] = (r + 2 * g + b) / 4;
        transformed[1].Samples[i] = std::clamp(b - g + 128, 0, 255);
    }
    EXPECT_EQ(LargestDifference(transformed, Read(stream, {.Components = 2})), 0);
    // With all three colour components present the transform can be undone, and the original
    // samples return.
    EXPECT_EQ(LargestDifference({image[0], image[1], image[2]}, Read(stream, {.Components = 3})),
              0);
    EXPECT_EQ(LargestDifference({image[3]}, Read(stream, {.FirstComponent = 3})), 0);
}

TEST(Views, GeometryQueriesFollowTheView) {
    Writer writer(kOddLayout);
    // Only component 1 gets two levels, and the minimum over the components must report it.
    writer.Cod(kMainHeader, 1).SetInt(SPcod_DecompLevels, 2);
    writer.Params<CrgParams>().SetFloat(SRG_O, 0.25f, 0, 0);
    writer.Params<CrgParams>().SetFloat(SRG_O, 0.5f, 0, 1);
    const Bytes stream = writer.Write(Paint(kOddLayout));
    const auto input = Codestream::CreateForInput(stream);
    EXPECT_EQ(input->GetMinDwtLevels(), 2);
    EXPECT_EQ(input->GetValidTiles(), (Rect{0, 0, 2, 3}));

    // Rows 30 to 47 and columns 36 to 71, with samples two rows and six columns apart.
    input->ApplyInputRestrictions({2, 0, 1, kMaxLayers, Rect{30, 36, 99, 99}});
    input->SetAppearance({.Transpose = true, .VerticalFlip = true});
    EXPECT_EQ(input->GetNumComponents(), 1);
    // Component 2 is sub-sampled by {1, 3}; the discarded level doubles that to {2, 6}, and
    // transposition swaps it.
    EXPECT_EQ(input->GetSubsampling(0), (Size{6, 2}));
    // Half of six columns is 3, negated by the flip; a quarter of two rows is 0.5, which rounds to
    // 1.
    EXPECT_EQ(input->GetRegistration(0), (Point{-3, 1}));
    // Columns 36 to 71 in steps of six are samples 6 to 11, flipped to -11 up to -6. Rows 30 to 47
    // in steps of two are samples 15 to 23.
    EXPECT_EQ(input->GetComponentDims(0), (Rect{-11, 15, 6, 9}));
    EXPECT_EQ(input->GetComponentDims(Codestream::kCanvas), (Rect{-71, 30, 36, 18}));
    EXPECT_EQ(input->GetComponentDims(Codestream::kReducedCanvas), (Rect{-35, 15, 18, 9}));
    // Tile columns start at 2, 35 and 68, so the region touches columns 1 and 2, which flip to -1
    // and -2, and row 1 alone.
    EXPECT_EQ(input->GetValidTiles(), (Rect{-2, 1, 2, 1}));
    // Tile column 2 holds canvas columns 68 to 71 of the region. At half resolution these are 34
    // and 35, hence -35 and a height of 2.
    EXPECT_EQ(input->GetTileDims(Codestream::kCanvas, {-2, 1}), (Rect{-35, 15, 2, 9}));
    EXPECT_EQ(input->FindTile(0, {-11, 15}), (Point{-1, 1}));
    EXPECT_EQ(input->FindTile(0, {-11, 14}), std::nullopt);
    // Maps back to the plain canvas: -8 and -7 are samples 8 and 7, so columns 42 to 53, and the
    // excessive width is cut at the region's last row, 47.
    EXPECT_EQ(input->MapRegion(0, {-8, 16, 2, 99}), (Rect{32, 42, 16, 12}));
    EXPECT_EQ(input->OpenTile({0, 0}), nullptr) << "outside the region";
    input->OpenTile({-1, 1})->Close();
    EXPECT_EQ(input->OpenTile({-1, 1}), nullptr) << "done with";
}

// Tile 0 has a progression of its own in each of its three tile-parts.
Bytes LayeredStream(const Layout& layout) {
    Writer writer(layout);
    writer.UseLayers(3);
    writer.Cod().SetPair(SPcod_Precincts, Size{16, 16});
    // The third number is the layer bound. It rises from 1 to 3 while packets already sent are not
    // repeated, so each tile-part adds one layer, in alternating progression orders.
    writer.Params<PocParams>(0).SetProgression(0, {0, 0, 1, 4, 3, kCPRL});
    writer->GetParams().Attach<PocParams>(0).SetProgression(0, {0, 0, 2, 4, 3, kRLCP});
    writer->GetParams().Attach<PocParams>(0).SetProgression(0, {0, 0, 3, 4, 3, kCPRL});
    return writer.Write(Paint(layout));
}

TEST(Views, APersistentCodestreamServesOneViewAfterAnother) {
    const Bytes stream = LayeredStream(kOddLayout);
    // Narrow and wide views alternate, so anything that one view leaves behind in the codestream
    // would spoil a later one.
    const InputRestrictions views[] = {{.LayerLimit = 1, .Region = Rect{10, 10, 5, 5}},
                                       {.FirstComponent = 1, .DiscardLevels = 2, .LayerLimit = 2},
                                       {},
                                       {.LayerLimit = 1},
                                       {.Region = Rect{25, 30, 20, 9}}};
    for (const bool restart : {false, true}) {
        const auto input = Codestream::CreateForInput(stream, {.Persistent = true});
        for (const InputRestrictions& view : views) {
            input->ApplyInputRestrictions(view);
            EXPECT_EQ(LargestDifference(Read(stream, view), Read(*input)), 0)
                << "view " << &view - views << ", restart " << restart;
            if (!restart) continue;
            // Restarting a closed tile must drop the tile-parts it has taken in, and the next view
            // must still read correctly from the beginning.
            Tile& tile = *input->OpenTile({0, 0});
            tile.Close();
            tile.Restart();
            EXPECT_EQ(tile.GetTilePartCount(), 0);
        }
    }
    EXPECT_EQ(LargestDifference(Paint(kOddLayout), Read(stream)), 0);
}

TEST(Views, ATileThatIsKeptCanBeReadAgain) {
    const Layout layout;
    const Bytes stream = LayeredStream(layout);
    // The codestream keeps the tile itself, or the tile keeps its parameters and is built anew.
    for (const bool keepTiles : {true, false}) {
        const auto input = Codestream::CreateForInput(stream, {.KeepTiles = keepTiles});
        input->ApplyInputRestrictions({.LayerLimit = 1});
        Tile& tile = *input->OpenTile({});
        // Has to be set before the read below, which finishes with the tile.
        tile.Keep = !keepTiles;
        Read(*input);
        // The reference is used after the read only in this case, where the codestream has kept
        // the tile object alive.
        if (keepTiles) tile.Restart();
        // Lifts the layer limit, so the second read must bring the layers that the first one left
        // out.
        input->ApplyInputRestrictions();
        EXPECT_EQ(LargestDifference(Paint(layout), Read(*input)), 0);
        EXPECT_EQ(input->OpenTile({}), nullptr);
    }
}

}  // namespace
}  // namespace j2k::test
