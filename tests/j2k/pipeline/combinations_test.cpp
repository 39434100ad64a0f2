// Legal combinations of coding options that no reference stream has.
#include <gtest/gtest.h>

#include "tests/j2k/fixtures/dice.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;

// Finer than samples of 16 bits.
constexpr float kFineStep = 0x1p-19f;

// Compares byte by byte, whatever the pixel format: copies of both bitmaps are declared 8 bits
// deep and as many times wider, so that 45 pixels of 24 bits count as 135 of 8. Data itself is not
// touched.
int LargestByteDifference(const Bitmap& a, const Bitmap& b) {
    Bitmap first = a;
    Bitmap second = b;
    for (Bitmap* bitmap : {&first, &second}) {
        bitmap->Params.Width *= bitmap->Params.BitsPerPixel / 8;
        bitmap->Params.BitsPerPixel = 8;
    }
    return LargestDifference(first, second);
}

TEST(Combinations, ComponentsOfAnySpacingAndPrecisionMeetInTheirPixels) {
    const ImageComponent full = Unsigned(8);
    const auto spaced = [](int down, int across) { return Unsigned(8, {down, across}); };
    const std::vector<ImageComponent> cases[] = {
        {full, spaced(1, 2), spaced(1, 2)},
        {full, spaced(2, 2), spaced(2, 2)},
        {full, spaced(3, 5), spaced(7, 3), spaced(4, 1)},
        {full, spaced(20, 37), spaced(255, 255)},
        {spaced(2, 2), spaced(2, 2), spaced(2, 2)},
        {spaced(2, 3), spaced(3, 4), spaced(4, 6)},
        {Unsigned(5), Unsigned(16, {2, 1}), Unsigned(11), Unsigned(1)},
        {full, Unsigned(12, {2, 2})},
    };
    for (const auto& components : cases) {
        // Apart from the first, the layouts start off the origin and are cut into small tiles. A
        // component can then have no sample in a tile, or none at all: rows 3 to 47 hold no
        // multiple of 255.
        for (const Layout& layout : {Layout{{0, 0, 45, 67}, components},
                                     Layout{{3, 5, 45, 67}, components, {{1, 2}, {13, 9}}},
                                     Layout{{1, 1, 9, 7}, components, {{1, 1}, {1, 3}}},
                                     Layout{{1, 3, 9, 31}, components, {{0, 3}, {4, 1}}}}) {
            SCOPED_TRACE(testing::Message()
                         << "case " << &components - cases << ", " << layout.Image);
            const Channels image = Paint(layout);
            const Bitmap expected = ToBitmap(image);
            Writer writer(layout);
            EXPECT_EQ(LargestByteDifference(Decoded(writer.Write(image), expected), expected), 0);

            // Rows are joined from tiles of both wavelets, whichever comes first.
            Writer mixed(layout);
            mixed.Params<QcdParams>().SetFloat(Sqcd_SS, kFineStep);
            // Tiles 0, 3, 6 and so on turn irreversible while the rest keep the writer's setting,
            // which is why a difference of 1 is allowed here.
            for (int tile = 0; tile < mixed->GetTileCount(); tile += 3) {
                mixed.Cod(tile).SetBool(Srev, false);
            }
            EXPECT_LE(LargestByteDifference(Decoded(mixed.Write(image), expected), expected), 1);
        }
    }
}

// Our encoder knows no background, so the samples are shifted by hand and the header says so after.
TEST(Combinations, ARegionOfInterestMayNeedMorePlanesThanAWordHas) {
    constexpr int kShift = 4;
    for (const int bits : {20, 30}) {
        const Layout layout{.Components = {Unsigned(bits)}};
        Channels expected = Paint(layout);
        Channels shifted = expected;
        // Every seventh sample belongs to the region. The others stay within -15 to 15, under 1 <<
        // kShift, while region values are never 0 and so reach at least 16 in size once shifted;
        // size alone tells the two apart.
        for (int i = 0; i < std::ssize(expected[0].Samples); ++i) {
            const bool inRegion = i % 7 == 0;
            const int value = inRegion ? i - 1000 : i % 31 - 15;
            // Half the range is the level that the codec takes off unsigned samples, so value
            // itself is what gets coded.
            expected[0].Samples[i] = (1 << (bits - 1)) + value;
            shifted[0].Samples[i] = (1 << (bits - 1)) + (inRegion ? value << kShift : value);
        }
        Writer writer(layout);
        // Without a wavelet the samples are the coefficients, so shifting the one shifts the
        // other.
        writer.Cod().SetInt(SPcod_DecompLevels, 0);
        StreamParts parts(writer.Write(shifted));
        // The exponent fills the top five bits of the byte, hence the shift by 3. The region's
        // shift adds its planes back to the count, so the exponent gives up as many. This relies
        // on QCD being the last segment of the main header.
        parts.Header.back().Body[1] -= kShift << 3;  // The exponent in QCD.
        parts.Header.push_back({kRGN, {0, 0, kShift}});
        EXPECT_EQ(LargestDifference(Read(parts.Join()), expected), 0) << bits;
    }
}

TEST(Combinations, UyvyTakesOddWidthsAndGray) {
    const ImageComponent chroma = Unsigned(8, {1, 2});
    for (const Layout& layout :
         {Layout{{0, 0, 5, 7}, {Unsigned(8), chroma, chroma}}, Layout{{0, 0, 5, 7}, {Unsigned(8)}},
          Layout{{0, 0, 5, 6}, {Unsigned(8)}}}) {
        const Channels image = Paint(layout);
        const int width = layout.Image.Width;
        Bitmap expected(RoundUp(width, 2), 5, 16);
        expected.Params.OutputFourCC = kFourCCUyvy;
        // Even bytes hold chroma, the two channels in turn, and odd bytes luma: byte 6 is column 1
        // of image[2], byte 7 is column 3 of image[0]. An odd last column is repeated to fill its
        // pair; grey takes the neutral 128.
        expected.Fill([&](int y, int i) {
            if (i & 1) return image[0][{y, std::min(i / 2, width - 1)}];
            return image.size() == 1 ? 128 : image[1 + i % 4 / 2][{y, i / 4}];
        });
        // Set after filling, so that Data keeps the padding of the even width while Decoded sees
        // the true one.
        expected.Params.Width = width;
        EXPECT_EQ(Decoded(Writer(layout).Write(image), expected).Data, expected.Data);
    }
}

TEST(Combinations, PackedHeadersWorkWithSopEphAndInterleavedTileParts) {
    const Layout layout{.Tiles = {{}, {32, 40}}};
    const Channels image = Paint(layout);
    Writer writer(layout);
    writer.UseManyMarkedTileParts();
    const StreamParts parts(writer.Write(image));
    for (const int code : {kPPM, kPPT}) {
        for (const int sopEvery : {1, 3, 1000}) {
            EXPECT_EQ(LargestDifference(Read(WithPackedHeaders(parts, code, sopEvery)), image), 0)
                << std::hex << code << ", " << sopEvery;
        }
    }
}

void ChooseComponentStyle(Dice& dice, CodParams& cod) {
    cod.SetInt(SPcod_DecompLevels, dice.Between(0, 6));
    cod.SetPair(SPcod_XYBlock, dice.PowersOfTwo(2, 6));
    cod.SetInt(SPcod_ACModes, dice.OneIn(2) ? 0 : dice.Between(0, kAllBlockStyles));
    // A count of 0 or less sets no precincts at all.
    for (int record = 0, count = dice.Between(-2, 3); record < count; ++record) {
        cod.SetPair(SPcod_Precincts, dice.PowersOfTwo(1, 5), record);
    }
}

void ChooseTileStyle(Dice& dice, Writer& writer, int tile, bool anyOrder, bool anyWavelet) {
    const auto order = [&] {
        // Orders 2 and 3, RPCL and PCRL, go by position and require spacings that are powers of
        // two, so a tile gets them only with anyOrder.
        return anyOrder ? dice.Between(kLRCP, kCPRL) : dice.Among({0, 1, 4});
    };
    CodParams& cod = writer.Cod(tile);
    ChooseComponentStyle(dice, cod);
    cod.SetBool(Srev, !anyWavelet || dice.OneIn(2));
    cod.SetBool(Scod_SOP, dice.OneIn(2));
    cod.SetBool(Scod_EPH, dice.OneIn(2));
    cod.SetInt(SGcod_Porder, order());
    if (dice.OneIn(4)) cod.SetBool(SGcod_ColorTrans, false);
    if (dice.OneIn(3)) {
        PocParams& poc = writer.Params<PocParams>(tile);
        const int count = dice.Between(1, 3);
        for (int record = 0; record < count; ++record) {
            // Starts are drawn below the ends, so that no record is empty.
            poc.SetProgression(record, {dice.Between(0, 2), dice.Between(0, 1), dice.Between(1, 3),
                                        dice.Between(3, 6), dice.Between(2, 4), order()});
        }
        // Runs from 0 to the largest ends, so it takes up whatever packets the random records left
        // out.
        poc.SetProgression(count, {0, 0, 3, 33, 4, order()});
    }
    writer.Params<OrgParams>(tile).SetBool(Zzwlt, dice.OneIn(3));
    const int component = dice.Between(0, writer->GetNumComponents() - 1);
    if (dice.OneIn(2)) ChooseComponentStyle(dice, writer.Cod(tile, component));
    if (dice.OneIn(4)) writer.Params<RgnParams>(tile, component).SetInt(Srgn_Shift, 7);
    if (dice.OneIn(4)) writer.Params<QcdParams>(tile, component).SetInt(Sqcd_G, 3);
}

// One random image with a writer set up for it. Members are initialised in the order of
// declaration, and that order matters: AnyOrder steers the choice of Shape, from which Image and
// Output are built, and a seed repeats a trial only while the dice are thrown in the same
// sequence.
struct Trial {
    Trial(Dice& dice, bool anyWavelet)
        : AnyOrder(!dice.OneIn(3)),
          Shape(AnyOrder ? dice.AnyLayout({1, 1, 2, 4}) : dice.AnyLayout({1, 2, 3, 5})),
          Image(Paint(Shape)),
          Output(Shape) {
        Output.UseLayers(dice.Between(1, 3));
        Output.Params<QcdParams>().SetFloat(Sqcd_SS, kFineStep);
        // The main header gets a style in each trial; a tile overrides it one time in three.
        for (int tile = kMainHeader; tile < Output->GetTileCount(); ++tile) {
            if (tile == kMainHeader || dice.OneIn(3)) {
                ChooseTileStyle(dice, Output, tile, AnyOrder, anyWavelet);
            }
        }
    }

    bool AnyOrder;
    Layout Shape;
    Channels Image;
    Writer Output;
};

// Admits an image to the bitmap comparison only if its first channel has samples and no other
// channel is larger.
bool FitsTheFirst(const Channels& image) {
    const Rect& first = image[0].Dims;
    return !first.IsEmpty() && std::ranges::all_of(image, [&](const Channel& channel) {
        return channel.Dims.Height <= first.Height && channel.Dims.Width <= first.Width;
    });
}

constexpr unsigned kSeeds = 200;

TEST(Combinations, AnySettingsOfTheWriterRoundTrip) {
    // EXPECT lets the loop run on, so HasFailure ends it after the first bad seed.
    for (unsigned seed = 0; seed < kSeeds && !HasFailure(); ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Dice dice(seed);
        // Even seeds stay reversible, and only these are compared as bitmaps; odd ones may mix
        // both wavelets.
        const bool anyWavelet = seed & 1;
        Trial trial(dice, anyWavelet);
        Bytes stream;
        ASSERT_EQ(StatusOf([&] { stream = trial.Output.Write(trial.Image); }), J2kStatus::Ok);
        const Channels whole = Read(stream);
        // The irreversible steps are finer than the samples.
        EXPECT_EQ(LargestDifference(trial.Image, whole), 0);
        if (!anyWavelet && FitsTheFirst(whole)) {
            const Bitmap expected = ToBitmap(trial.Image);
            EXPECT_EQ(LargestByteDifference(Decoded(stream, expected), expected), 0);
        }

        const Rect& area = trial.Shape.Image;
        // The region starts inside the image but may run over its edge, so the expected Dims are
        // first cut to the area and then reduced by the spacing of the channel.
        const Rect region{area.Y + dice.Between(0, area.Height - 1),
                          area.X + dice.Between(0, area.Width - 1), dice.Between(1, 20),
                          dice.Between(1, 20)};
        const Channels part = Read(stream, {.Region = region});
        EXPECT_EQ(part[0].Dims, region.Intersect(area).Reduce(whole[0].Info.Subsampling));
        EXPECT_EQ(LargestDifference(part, whole), 0) << region;
    }
}

// The writer fails if a packet differs from its measurement, and the reader if one is malformed.
TEST(Combinations, AnySettingsOfTheWriterSurviveRateAllocation) {
    for (unsigned seed = 0; seed < kSeeds; ++seed) {
        Dice dice(seed);
        Trial trial(dice, true);
        Writer& writer = trial.Output;
        writer.Thresholds.clear();
        for (int layer = dice.Between(1, 3); layer > 0; --layer) {
            writer.Targets.push_back(dice.OneIn(4) ? 0 : dice.Between(1, 4000));
        }
        if (dice.OneIn(3)) writer->AttachSlopeHistogram(dice.Between(1, 2000));
        const bool incremental = dice.OneIn(2);
        const auto roundTrip = [&] {
            writer.Code(trial.Image, [&] {
                if (incremental && dice.OneIn(9) && writer->ReadyForFlush()) writer.Flush();
            });
            // The samples are not compared, since the targets may cut data; what counts is that
            // the stream can be taken apart, joined and read.
            Read(StreamParts(writer.Flush()).Join());
        };
        ASSERT_EQ(StatusOf(roundTrip), J2kStatus::Ok) << "seed " << seed;
    }
}

}  // namespace
}  // namespace j2k::test
