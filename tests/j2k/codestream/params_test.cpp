// The parameter store: inheritance, finalisation, reading segments, and copies for an altered view.
#include <gtest/gtest.h>

#include "tests/j2k/fixtures/channels.h"

namespace j2k::test {
namespace {

using namespace param;

TEST(Params, ValuesAreInheritedInTheOrderOfPrecedence) {
    Writer writer;
    const CodParams& leaf = writer.Cod(0, 1);
    int levels = 3;
    // From the farthest object to the nearest: component 1 in the main header, tile 0, then the
    // leaf itself. Each overrides the one before, so the leaf starts at 3 and then reads 4, 5 and
    // 6.
    for (CodParams* nearer : {&writer.Cod(kMainHeader, 1), &writer.Cod(0), &writer.Cod(0, 1)}) {
        EXPECT_EQ(leaf.GetLevels(), levels);
        nearer->SetInt(SPcod_DecompLevels, ++levels);
    }
    EXPECT_EQ(leaf.GetLevels(), levels);
    EXPECT_EQ(writer.Cod(kMainHeader, 2).GetLevels(), 3);

    writer.Cod().SetPair(SPcod_Precincts, Size{8, 8}, 0);
    writer.Cod(0).SetPair(SPcod_Precincts, Size{16, 32}, 2);
    // The tile's object has record 2 only, and the nearest object with any records supplies them
    // all, so record 0 of the main header stays hidden. Record 5 carries on record 2.
    EXPECT_EQ(leaf.GetInt(SPcod_Precincts, 0), std::nullopt) << "records are not mixed";
    EXPECT_EQ(leaf.GetInt(SPcod_Precincts, 5, 1), 32);
    EXPECT_EQ(leaf.GetInt(SPcod_Precincts, 5, 1, {.Extend = false}), std::nullopt);

    writer->GetParams().ClearChangedFlags();
    writer.Cod(0, 1).SetInt(SPcod_DecompLevels, levels);
    // Setting the value that is there already counts as no change.
    EXPECT_FALSE(leaf.IsTreeChanged());
    writer.Cod(0, 1).SetInt(SPcod_DecompLevels, 0);
    EXPECT_TRUE(leaf.IsTreeChanged());
}

TEST(Params, SizIsCompletedFromWhateverIsGiven) {
    const auto finalised = [](std::vector<Size> sizes, void (*more)(SizParams&)) {
        SizParams siz;
        for (int c = 0; c < std::ssize(sizes); ++c) siz.SetPair(Canvas, sizes[c], c);
        more(siz);
        const bool valid = StatusOf([&] { siz.Finalize(); }) == J2kStatus::Ok;
        return valid ? std::vector{*siz.GetPair<Size>(XYsiz), *siz.GetPair<Size>(XYRsiz, 1)}
                     : std::vector<Size>{};
    };
    using Sizes = std::vector<Size>;
    const auto nothing = [](SizParams&) {};
    EXPECT_EQ(finalised({{480, 640}, {240, 160}}, nothing), (Sizes{{480, 640}, {2, 4}}));
    // Columns 2 to 6 give component 0 its 5, so the canvas ends at 7. A factor of 2 gives
    // component 1 its ceil(7 / 2) - ceil(2 / 2) = 3.
    EXPECT_EQ(finalised({{3, 5}, {2, 3}},
                        [](SizParams& s) {
                            s.SetPair(XYOsiz, Point{0, 2});
                        }),
              (Sizes{{3, 7}, {2, 2}}));
    // No factor makes 20 rows out of a canvas of 30, as 2 already gives 15. On 59 rows, factors 2
    // and 3 give 30 and 20.
    EXPECT_EQ(finalised({{30, 5}, {20, 5}}, nothing), (Sizes{{59, 5}, {3, 1}}));
    // The last of 10 samples stands at 9 * 2 = 18 and 9 * 3 = 27, hence a canvas of 19 by 28.
    EXPECT_EQ(finalised({{10, 10}},
                        [](SizParams& s) {
                            s.SetPair(XYRsiz, Size{2, 3});
                        }),
              (Sizes{{19, 28}, {2, 3}}));
    EXPECT_EQ(finalised({}, nothing), Sizes{});
    EXPECT_EQ(finalised({{30, 5}, {20, 5}},
                        [](SizParams& s) {
                            s.SetPair(XYsiz, Size{30, 5});
                        }),
              Sizes{});
    // A tile partition must not begin beyond the image's own origin, here 0.
    EXPECT_EQ(finalised({{9, 9}}, [](SizParams& s) { s.SetPair(XYTOsiz, Point{0, 1}); }), Sizes{});
    EXPECT_EQ(finalised({{9, 9}}, [](SizParams& s) { s.SetInt(Rsiz, 3); }), Sizes{});
}

TEST(Params, StepSizesAreDerivedAndRoundedToWhatASegmentHolds) {
    // A step is (1 + m / 2048) / 2^e for {e, m}, so 0.75 is {1, 1024}. Rounding 0.499999 carries
    // into the exponent; 1.9999 cannot carry, as e would go below 0, and stays at 2047. 2^-32 is
    // held at the largest exponent, 31.
    for (const auto& [step, encoded] : {std::pair{0.75f, StepSize{1, 1024}},
                                        {0.000488f, {12, 2046}},
                                        {0.499999f, {1, 0}},
                                        {1.9999f, {0, 2047}},
                                        {0x1p-32f, {31, 0}}}) {
        EXPECT_EQ(EncodeStepSize(step), encoded) << step;
    }
    Writer writer;
    writer.Cod().SetBool(Srev, false);
    writer.Cod().SetInt(SPcod_DecompLevels, 2);
    writer.Cod(0, 2).SetBool(Srev, true);
    const double gains[] = {4.122410, 3.993625, 3.993625, 3.868863, 2.022573, 2.022573, 2.080871};
    // The second round checks that finalising again leaves the derived steps as they are.
    for (int twice = 0; twice < 2; ++twice) {
        writer->GetParams().FinalizeAll();
        for (int band = 0; band < 7; ++band) {
            const float step = EncodeStepSize(static_cast<float>(1 / (256 * gains[band]))).Value();
            EXPECT_TRUE(writer.Params<QcdParams>(0, 1).StepEquals(band, step)) << band;
        }
        EXPECT_EQ(writer.Cod(0, 2).GetInt(SPcod_Wavelet), kReversible53);
        EXPECT_EQ(writer.Params<QcdParams>(0, 2).GetInt(Sqcd_R, 6), 11);
    }
}

// Guard bits take the place of exponent bits, down to an exponent of 0 (E-2): a segment holds
// nothing below it.
TEST(Params, ReversibleExponentsHoldWhateverTheGuardBits) {
    for (const int bits : {1, 8}) {
        const Layout layout{.Image = {0, 0, 9, 13}, .Components = {Unsigned(bits)}};
        for (int guardBits = 0; guardBits <= 7; ++guardBits) {
            Writer writer(layout);
            writer.Params<QcdParams>().SetInt(Sqcd_G, guardBits);
            const Bytes stream = writer.Write(Paint(layout));
            for (int band = 0; band < 10; ++band) {
                EXPECT_GE(writer.Params<QcdParams>(kMainHeader, 0).GetInt(Sqcd_R, band), 0)
                    << bits << " bits, " << guardBits << " guard bits, band " << band;
            }
            EXPECT_EQ(LargestDifference(Paint(layout), Read(stream)), 0)
                << bits << " bits, " << guardBits << " guard bits";
        }
    }
}

TEST(Params, ComponentsOfATileThatDifferInWaveletGetNoColourTransform) {
    const Layout layout{.Tiles = {{}, {64, 40}}};
    Writer writer(layout);
    writer.Cod(kMainHeader, 2).SetBool(Srev, false);
    // A step this fine lets the irreversible component come back exactly once its samples are
    // rounded to integers.
    writer.Params<QcdParams>().SetFloat(Sqcd_SS, 0x1p-13f);
    EXPECT_EQ(LargestDifference(Paint(layout), Read(writer.Write(Paint(layout)))), 0);
    EXPECT_FALSE(writer.Cod().IsOn(SGcod_ColorTrans));
}

TEST(Params, ASegmentIsTakenOnlyByItsOwnObjectAndOnlyOnce) {
    const Bytes cod{0xFF, 0x52, 0, 12, 0, 1, 0, 2, 0, 5, 4, 4, 0, 1};
    const Bytes poc{0xFF, 0x5F, 0, 9, 0, 0, 0, 1, 2, 0, 4};
    // The entries share one store, so their order matters: a refused segment leaves its object
    // free for the next, and an accepted one closes it. RGN fails for component 3, as there are
    // only 0 to 2. The three bytes after 0x42 hold one step of two bytes and half of another.
    const struct {
        const char* What;
        Bytes Data;
        int Tile;
        int TilePart;
        bool Taken;
    } segments[] = {
        {"a short COD", {0xFF, 0x52, 0, 11, 0, 1, 0, 2, 0, 5, 4, 4, 0}, kMainHeader, 0, false},
        {"COD", cod, kMainHeader, 0, true},
        {"COD again", cod, kMainHeader, 0, false},
        {"COD in a later tile-part", cod, 0, 1, false},
        {"a tile's COD", cod, 0, 0, true},
        {"half a step", {0xFF, 0x5C, 0, 6, 0x42, 0x48, 0, 1}, kMainHeader, 0, false},
        {"RGN of no component", {0xFF, 0x5E, 0, 5, 3, 0, 9}, kMainHeader, 0, false},
        {"RGN", {0xFF, 0x5E, 0, 5, 2, 0, 9}, kMainHeader, 0, true},
        {"POC", poc, 0, 0, true},
        {"POC in a later tile-part", poc, 0, 1, true},
    };
    Writer writer;
    for (const auto& [what, data, tile, tilePart, taken] : segments) {
        ByteSource source(data);
        MarkerSegment segment;
        ASSERT_TRUE(segment.Read(source));
        EXPECT_EQ(writer->GetParams().ReadMarkerSegment(segment, tile, tilePart), taken) << what;
    }
    EXPECT_EQ(writer.Params<RgnParams>(0, 2).GetShift(), 9);
    // A component end of 0 in its single byte stands for 256.
    EXPECT_EQ(writer->GetParams().Find<PocParams>(0, kAllComponents, 1)->GetProgression(0),
              (Progression{0, 0, 1, 2, 256, kCPRL}));
}

TEST(Params, ACopyDescribesTheAlteredView) {
    Writer source(
        {{0, 0, 480, 640}, {Unsigned(8), Unsigned(9, {1, 2}), Unsigned(10)}, {{}, {480, 640}}});
    source.Cod().SetBool(SGcod_ColorTrans, true);
    source.Cod().SetPair(SPcod_XYBlock, Size{32, 64});
    for (int i = 0; i < 4; ++i) {
        source.Cod().SetPair(SPcod_Precincts, Size{256 >> i, 64}, i);
        source.Params<QcdParams>(0, 2).SetInt(Sqcd_R, 10 + i, i);
    }
    source.Params<PocParams>().SetProgression(0, {0, 0, 5, 4, 1, kRLCP});
    source.Params<PocParams>().SetProgression(1, {0, 2, 5, 4, 3, kRLCP});
    source.Params<CrgParams>().SetFloat(SRG_O, 0.25f, 0, 0);
    source.Params<CrgParams>().SetFloat(SRG_O, 0.5f, 0, 1);
    source.Params<OrgParams>().SetInt(Ztwx, 1);
    source.Cod().SetPair(Scod_ALB, Point{});

    // Drops one component and one level, transposes, and flips the rows of the result.
    const CopyOptions options{1, 1, true, true, false};
    SizParams siz;
    // The sizes go first, since the output codestream is created from them; the other classes are
    // copied once it exists.
    siz.CopyTreeTransformed(source->GetParams(), options);
    const auto copy = Codestream::CreateForOutput(siz, {});
    ParamObject& store = copy->GetParams();
    store.FindClass<OrgParams>()->SetInt(Ztwx, 4);
    store.CopyTreeTransformed(source->GetParams(), options);

    // The source's 640 columns have become rows 0 to 639, and the flip turns them into -639 to 0.
    EXPECT_EQ(copy->GetComponentDims(Codestream::kCanvas), (Rect{-639, 0, 640, 480}));
    EXPECT_EQ(store.GetPair<Point>(XYTOsiz), (Point{-1023, 0}));
    EXPECT_EQ(copy->GetNumComponents(), 2);
    EXPECT_EQ(copy->GetBitDepth(0), 9);
    // Component 1 had {1, 2}. Transposed that is {2, 1}, and the dropped level doubles both.
    EXPECT_EQ(copy->GetSubsampling(0), (Size{4, 2}));
    const CodParams& cod = *store.FindClass<CodParams>();
    EXPECT_FALSE(cod.IsOn(SGcod_ColorTrans));
    EXPECT_EQ(cod.GetLevels(), 2);
    EXPECT_EQ(cod.GetPair<Size>(SPcod_XYBlock), (Size{64, 32}));
    // This is source record 3, {32, 64}, transposed: the dropped level moves the records down by
    // one.
    EXPECT_EQ(cod.GetPair<Size>(SPcod_Precincts, 2), (Size{64, 32}));
    EXPECT_EQ(cod.GetPair<Point>(Scod_ALB), (Point{1, 0}));
    // Transposing swaps the horizontal and vertical bands, so band 1 takes the exponent of band 2.
    EXPECT_EQ(store.Find<QcdParams>(0, 1)->GetInt(Sqcd_R, 1), 12);
    // This record was for the dropped component alone. It stays, with a layer end of 0, and record
    // 1 keeps its number.
    EXPECT_EQ(store.FindClass<PocParams>()->GetProgression(0), (Progression{0, 0, 0, 4, 1, kRLCP}));
    EXPECT_EQ(store.FindClass<PocParams>()->GetProgression(1), (Progression{0, 1, 5, 4, 2, kRLCP}));
    EXPECT_EQ(store.FindClass<CrgParams>()->GetFloat(SRG_O, 1, 0), 0.5f);
    EXPECT_EQ(store.FindClass<OrgParams>()->GetInt(Ztwx), 4) << "what was set is not overwritten";
}

TEST(Params, AMirroredCopyIsWrittenWithItsOriginMovedAndItsPartitionsIntact) {
    const Layout layout{{3, 5, 45, 67}, {Unsigned(8), Unsigned(8, {2, 3})}, {{1, 2}, {29, 33}}};
    const Bytes stream = Writer(layout).Write(Paint(layout));
    const Channels mirrored = Read(stream, {}, {true, true, true});
    SizParams siz;
    siz.CopyTreeTransformed(Codestream::CreateForInput(stream)->GetParams(),
                            {0, 0, true, true, true});
    Writer writer(siz);
    writer.Cod().SetPair(SPcod_Precincts, Size{8, 16});
    // CPRL goes by position on the canvas, so it depends on the moved origin. The factor 3 of the
    // second component would rule out RPCL.
    writer.Cod().SetInt(SGcod_Porder, kCPRL);
    const Channels result = Read(writer.Write(mirrored));
    for (int c = 0; c < 2; ++c) EXPECT_EQ(result[c].Samples, mirrored[c].Samples);
}

}  // namespace
}  // namespace j2k::test
