/*
 * Checks how the encoder shares out a byte budget among quality layers, by comparing the stream
 * sizes, picture errors and peak memory that result. The Targets and Thresholds of a Writer carry
 * values both ways: a test sets them, writing replaces them with what was reached, and later
 * checks or a second writer read them back. Sizes are cumulative, so the last one is the length of
 * the stream, and 0 stands for no target. Code followed by Flush splits the work of Write, which
 * lets some tests flush while rows still arrive or change the values in between.
 */
#include <gtest/gtest.h>

#include "tests/j2k/fixtures/channels.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;

// Sizes give the height first, so this is 256 rows of 192 samples.
const Layout kLayout{.Image = {0, 0, 256, 192}};

// The number of layers follows from the number of targets, so it is read before the vector is
// moved into the writer. Callers can still override any setting before they write.
Writer LossyWriter(std::vector<std::int64_t> targets, const Layout& layout = kLayout) {
    Writer writer(layout);
    writer.Cod().SetBool(Srev, false);
    writer.Cod().SetPair(SPcod_XYBlock, Size{16, 16});
    writer.Cod().SetInt(SGcod_Layers, static_cast<int>(targets.size()));
    writer.Targets = std::move(targets);
    return writer;
}

TEST(RateAllocation, EachLayerMeetsItsTargetAndIsAsGoodAsAStreamOfThatSize) {
    const std::vector<std::int64_t> targets{2000, 6000, 15000};
    const Channels image = Paint(kLayout);
    Writer writer = LossyWriter(targets);
    // Gives the writer a place for one threshold per layer; the values that it leaves there are
    // used again at the end of the test.
    writer.Thresholds.resize(3);
    const Bytes stream = writer.Write(image);
    EXPECT_EQ(writer.Targets.back(), std::ssize(stream));
    for (int layer = 0; layer < 3; ++layer) {
        const std::int64_t size = writer.Targets[layer];
        EXPECT_LE(size, targets[layer]);
        // For the target of 2000, a layer must end between 1940 and 2000 bytes.
        EXPECT_GE(size, targets[layer] * 0.97);
        // In LRCP the layers follow each other, and only EOC is counted out of turn.
        const Channels limited = Read(stream, {.LayerLimit = layer + 1});
        // A layer's size includes the two bytes of EOC, which stand at the very end of the stream.
        // The bytes up to the end of the layer are therefore two fewer than its size, and reading
        // that prefix must give the same picture as a layer limit on the whole stream.
        EXPECT_EQ(LargestDifference(limited, Read({stream.begin(), stream.begin() + size - 2})), 0);
        EXPECT_LE(MeanSquaredError(limited, image),
                  1.1 * MeanSquaredError(Read(LossyWriter({size}).Write(image)), image));
    }

    // With every target 0, the thresholds alone decide where the layers end.
    Writer again = LossyWriter({0, 0, 0});
    again.Thresholds = writer.Thresholds;
    again.Write(image);
    EXPECT_EQ(again.Targets[1], writer.Targets[1])
        << "the thresholds reported give the same layers";
}

// PLT segments and the headers of the tile-parts split off are part of what a target holds, and
// they are filled as closely as the plain stream.
TEST(RateAllocation, TargetsHoldHoweverTilePartsAreCutAndIndexed) {
    // Tiles of 64 x 64 divide the picture into 4 rows of 3, which makes 12 tiles whose headers all
    // count against the target.
    const Layout layout{.Image = kLayout.Image, .Tiles = {{}, {64, 64}}};
    const Channels image = Paint(layout);
    // Returns the sizes reached rather than the stream, so that a run with split tile-parts can be
    // compared with a plain one.
    const auto write = [&](const std::vector<std::int64_t>& targets, int split, bool plt) {
        Writer writer(layout);
        writer.Cod().SetBool(Srev, false);
        writer.Cod().SetInt(SGcod_Layers, static_cast<int>(targets.size()));
        writer.Params<OrgParams>().SetInt(Ztwx, split);
        writer.Params<OrgParams>().SetBool(Zzwlt, plt);
        writer.Targets = targets;
        const Bytes stream = writer.Write(image);
        EXPECT_EQ(std::ssize(stream), writer.Targets.back());
        return writer.Targets;
    };
    const struct {
        int Split;
        bool Plt;
        std::vector<std::int64_t> Targets;
    } cases[] = {
        {0, true, {6000}},
        {kSplitAtResolution, false, {6000}},
        {kSplitAtComponent, false, {6000}},
        {kSplitAtResolution | kSplitAtComponent, true, {6000}},
        {kSplitAtLayer, false, {3000, 6000}},
        {kSplitAtResolution | kSplitAtLayer, true, {3000, 6000}},
    };
    for (const auto& [split, plt, targets] : cases) {
        SCOPED_TRACE(testing::Message() << "split " << split << ", PLT " << plt);
        // The plain stream is the yardstick for the lower bound: if it reaches 5950 of 6000 bytes,
        // the split one must reach at least 5890.5.
        const std::vector<std::int64_t> plain = write(targets, 0, false);
        const std::vector<std::int64_t> sizes = write(targets, split, plt);
        for (std::size_t layer = 0; layer < targets.size(); ++layer) {
            EXPECT_LE(sizes[layer], targets[layer]) << layer;
            EXPECT_GE(sizes[layer], plain[layer] * 0.99) << layer;
        }
    }
}

// In the first case the two layers below 16000 are filled in by halving, to 8000 and 4000.
TEST(RateAllocation, LayersWithoutATargetAreSpacedGeometrically) {
    const Channels image = Paint(kLayout);
    for (const auto& [given, expected] : {std::pair<std::vector<std::int64_t>, std::vector<int>>{
                                              {0, 0, 16000}, {4000, 8000, 16000}},
                                          {{1800, 0, 0, 49000}, {1900, 5500, 16400, 49000}}}) {
        Writer writer = LossyWriter(given);
        writer.Write(image);
        for (std::size_t layer = 0; layer < given.size(); ++layer) {
            // The tolerance is 4% of the expected size, so 4000 accepts 3840 to 4160.
            EXPECT_NEAR(writer.Targets[layer], expected[layer], expected[layer] * 0.04) << layer;
        }
    }
    // Splitting into two layers without targets must lose nothing against a single layer.
    EXPECT_EQ(LargestDifference(Read(LossyWriter({0, 0}).Write(image)),
                                Read(LossyWriter({0}).Write(image))),
              0)
        << "the last layer has all passes";
}

TEST(RateAllocation, LayersBeyondThoseAllocatedAreEmptyAndStillFit) {
    Writer writer = LossyWriter({3000});
    // Overrides the layer count of 1 that came from the single target. The packets of the 19
    // further layers still need headers, each with an EPH marker, and those bytes have to come out
    // of the same 3000.
    writer.Cod().SetInt(SGcod_Layers, 20);
    writer.Cod().SetBool(Scod_EPH, true);
    const Bytes stream = writer.Write(Paint(kLayout));
    EXPECT_NEAR(std::ssize(stream), 2970, 30);
    // The first layer alone must give the whole picture, which shows that the other layers add
    // nothing.
    EXPECT_EQ(LargestDifference(Read(stream), Read(stream, {.LayerLimit = 1})), 0);
}

TEST(RateAllocation, SlackLetsALayerStayShortOfItsTarget) {
    Writer writer = LossyWriter({6000, 15000});
    writer.Code(Paint(kLayout));
    // Calls Flush of the codestream directly to pass a slack of 0.5. The first layer may then end
    // anywhere above half of its 6000 bytes, and the upper bound of 5800 proves that the slack was
    // used.
    writer->Flush(writer.Targets, {}, 0.5f);
    EXPECT_GT(writer.Targets[0], 3000);
    EXPECT_LT(writer.Targets[0], 5800);
}

TEST(RateAllocation, FlushingAsRowsArriveWritesTheSamePictureWithLessMemory) {
    for (const Size tile : {Size{64, 100}, Size{256, 192}}) {
        for (const bool reversible : {true, false}) {
            SCOPED_TRACE(testing::Message() << "tiles of " << tile.Height << ", " << reversible);
            const Layout layout{.Image = kLayout.Image, .Tiles = {{}, tile}};
            const Channels image = Paint(layout);
            const auto write = [&](bool incremental) {
                Writer writer = LossyWriter({20000}, layout);
                writer.Cod().SetBool(Srev, reversible);
                // PCRL orders packets by vertical position first, and precincts 32 rows high with
                // a single decomposition level are complete after few rows. Without this, the case
                // of one tile over the whole picture would have little to flush before its last
                // rows.
                writer.Cod().SetInt(SGcod_Porder, kPCRL);
                writer.Cod().SetInt(SPcod_DecompLevels, 1);
                writer.Cod().SetPair(SPcod_Precincts, Size{32, 256});
                int rows = 0;
                writer.Code(image, [&] {
                    // Tries a flush at every fiftieth call, and skips it when the codestream has
                    // nothing ready to write.
                    if (incremental && ++rows % 50 == 0 && writer->ReadyForFlush()) writer.Flush();
                });
                // Needed in both variants, since the rows after the last early flush are still
                // waiting.
                const Bytes stream = writer.Flush();
                EXPECT_FALSE(StreamParts(stream).TileParts.empty());
                EXPECT_TRUE(reversible || (stream.size() > 19000 && stream.size() <= 20000))
                    << stream.size();
                return std::pair(MeanSquaredError(Read(stream), image),
                                 writer->GetCodeBuffers().GetPeakBytes());
            };
            const auto [error, memory] = write(true);
            const auto [plainError, plainMemory] = write(false);
            // An early flush has to choose passes before the rest of the picture is known, so its
            // error may be up to 25% higher; in return its peak memory must be at least 30% lower.
            EXPECT_LE(error, 1.25 * plainError);
            EXPECT_LT(memory, plainMemory * 0.7);
        }
    }
}

// The first flush comes while the first row of tiles is being coded; the last one brings new
// values.
TEST(RateAllocation, ALaterFlushTakesTheValuesThatItIsGiven) {
    const Layout layout{.Image = kLayout.Image, .Tiles = {{}, {128, 192}}};
    const Channels image = Paint(layout);
    // Takes just the Targets and Thresholds of the two writers; the stream comes from a third one
    // with the tiled layout.
    const auto write = [&](const Writer& early, const Writer& late) {
        Writer writer = LossyWriter(early.Targets, layout);
        writer.Thresholds = early.Thresholds;
        bool flushed = false;
        writer.Code(image, [&] {
            if (!flushed && writer->ReadyForFlush()) flushed = (writer.Flush(), true);
        });
        EXPECT_TRUE(flushed);
        // Both vectors are replaced, because the first flush may have left its own results in
        // them.
        writer.Targets = late.Targets;
        writer.Thresholds = late.Thresholds;
        return writer.Flush();
    };
    // Tile 1 is the lower half of the picture and is not yet coded at the first flush, so its
    // bytes depend on the late values alone. Tile 0 may have been begun with the early ones and is
    // left out.
    const auto secondTile = [](const Bytes& stream) {
        Bytes body;
        for (const TilePartParts& part : StreamParts(stream).TileParts) {
            if (part.Tile == 1) Append(body, part.Body);
        }
        return body;
    };

    // A threshold after a target, after another threshold, and after itself with no target.
    Writer coarse = LossyWriter({0});
    coarse.Thresholds = {60000};
    Writer fine = LossyWriter({0});
    fine.Thresholds = {52000};
    Writer allFine = LossyWriter({0}, layout);
    allFine.Thresholds = fine.Thresholds;
    const Bytes expected = secondTile(allFine.Write(image));
    EXPECT_EQ(secondTile(write(LossyWriter({3000}), fine)), expected);
    EXPECT_EQ(secondTile(write(coarse, fine)), expected);
    EXPECT_EQ(secondTile(write(fine, fine)), expected);

    // A target after a target, and after a threshold.
    Writer small = LossyWriter({3000});
    for (const Writer* early : {&small, &coarse}) {
        // The size is that of the whole stream, including what the first flush wrote under the
        // early values.
        const std::int64_t size = std::ssize(write(*early, LossyWriter({9000})));
        EXPECT_LE(size, 9000);
        EXPECT_GE(size, 9000 * 0.97);
    }
}

TEST(SlopeHistogram, SavesPassesThatWouldNotFitWithoutHarmingThePicture) {
    const Channels image = Paint(kLayout);
    Writer plain = LossyWriter({5000});
    Writer forecasting = LossyWriter({5000});
    forecasting->AttachSlopeHistogram(5000);
    // Makes room for the threshold that the target of 5000 leads to, which the checks below
    // compare with the forecast.
    plain.Thresholds = {0};
    const double plainError = MeanSquaredError(Read(plain.Write(image)), image);
    const Bytes stream = forecasting.Write(image);
    EXPECT_NEAR(std::ssize(stream), 4950, 50);
    EXPECT_LE(MeanSquaredError(Read(stream), image), 1.02 * plainError);
    // The forecast errs on the safe side, by less than a factor of two in slope.
    EXPECT_NEAR(forecasting->GetSlopeThreshold(), plain.Thresholds[0] - 128, 128);
    EXPECT_LT(forecasting->GetCodeBuffers().GetPeakBytes(),
              plain->GetCodeBuffers().GetPeakBytes() * 0.8);

    // The early stop alone: it never cuts into what the final threshold keeps, and with no budget
    // at all its stream is still short of the whole.
    Writer stopping = LossyWriter({0});
    // Set before Write, because it acts while blocks are being coded; the target of 0 then keeps
    // all that was coded.
    stopping->SetMinimumSlope(plain.Thresholds[0]);
    const Bytes stopped = stopping.Write(image);
    EXPECT_LE(MeanSquaredError(Read(stopped), image), plainError);
    EXPECT_LT(stopped.size(), LossyWriter({0}).Write(image).size() * 0.8);
}

}  // namespace
}  // namespace j2k::test
