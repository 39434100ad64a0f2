/*
 * Checks what is derived before coding starts: the byte budget, the tile geometry, the number of
 * wavelet levels and the comments in the header. The first three are tables of given and expected
 * values, with sizes and points written vertical first; the last follows comments through a
 * written stream and back.
 */
#include "j2k/pipeline/encoder_setup.h"

#include <gtest/gtest.h>

#include "tests/j2k/fixtures/channels.h"

namespace j2k::test {
namespace {

using namespace param;

TEST(EncoderSetup, TheBudgetIsTheRawSizeOrTheRequestAndNeverBelowItsFloor) {
    Bitmap bitmap(640, 480, 24);
    const InputImage image(bitmap.Data.data(), bitmap.Params);
    Writer sixTiles({.Tiles = {{}, {30, 30}}});
    // Lossless 1 yields the raw 640 * 480 * 3 = 921600 bytes despite the request; 0x100 goes by
    // ByteCount, and -1 ends at the floor for this tiling.
    for (const auto& [lossless, request, budget] :
         {std::tuple{1u, 100, 921600}, {0x100u, 5000, 5000}, {0u, -1, 2450}}) {
        bitmap.Params.Lossless = lossless;
        bitmap.Params.ByteCount = request;
        EXPECT_EQ(SetupRateBudget(*sixTiles, image, bitmap.Params), budget);
    }
}

TEST(EncoderSetup, TilingsThatLeaveSliversAreAdjusted) {
    // The thin first tile has 3 + 64 - 40 = 27 rows. The thin last one has 26 columns, as 8 + 720
    // - 2 = 726 is seven tiles of 100 and 26 more.
    const struct {
        const char* What;
        Tiling Given;
        Tiling Fixed;
    } cases[] = {
        {"sound", {{9, 8}, {3, 2}, {64, 128}, 5}, {{9, 8}, {3, 2}, {64, 128}, 5}},
        {"small tiles", {{9, 8}, {3, 2}, {16, 128}, 5}, {{}, {}, {32, 128}, 1}},
        {"tiles after the image", {{9, 8}, {10, 2}, {64, 128}, 5}, {{9, 8}, {0, 2}, {64, 128}, 5}},
        {"a thin first tile", {{40, 8}, {3, 2}, {64, 128}, 5}, {{}, {}, {64, 128}, 1}},
        {"a thin last tile", {{9, 8}, {3, 2}, {64, 100}, 5}, {{}, {}, {64, 100}, 5}},
    };
    // Copied, because FixTileGeometry changes the tiling it is given.
    for (auto [what, tiling, fixed] : cases) {
        SizParams siz;
        FixTileGeometry({480, 720}, tiling, siz);
        EXPECT_EQ(siz.GetPair<Point>(XYOsiz), fixed.ImageOrigin) << what;
        EXPECT_EQ(siz.GetPair<Point>(XYTOsiz), fixed.TileOrigin) << what;
        EXPECT_EQ(siz.GetPair<Size>(XYTsiz), fixed.TileSize) << what;
        EXPECT_EQ(tiling.Levels, fixed.Levels) << what;
    }
}

TEST(EncoderSetup, LevelsAreCountedByHalving) {
    // Height 480 is cut into tiles of 64, which halve 6 times; 15 halves 3 times. Levels follows
    // the limit down, but not below 1.
    for (const auto& [height, possible, chosen] : {std::tuple{480, 6, 5}, {15, 3, 3}, {1, 0, 1}}) {
        Tiling tiling{{}, {}, {64, 128}, 5};
        EXPECT_EQ(MaxDwtLevels(tiling, {height, 720}), possible);
        EXPECT_EQ(tiling.Levels, chosen);
    }
    // Halves round up: 481 becomes 241, then 121, so a limit of 240 takes two levels. An empty
    // limit gives 0.
    for (const auto& [limit, levels] : {std::pair{Size{481, 720}, 0},
                                        {{241, 720}, 1},
                                        {{240, 720}, 2},
                                        {{1, 1}, 5},
                                        {{0, 9}, 0}}) {
        EXPECT_EQ(LevelsToFit({481, 720}, limit, 5), levels) << limit.Height;
    }
}

TEST(EncoderSetup, CommentsReachTheDecoder) {
    Writer writer;
    writer->AddOptionComments({}, {});
    EXPECT_EQ(writer->FindComment(CommentType::LatinText), nullptr);
    // The length 4 takes in the closing zero of "abc", yet the segment expected below ends with
    // the letters: its length is 2 + 2 + 3 = 7.
    writer->AddOptionComments(Bytes{7, 0}, {"abc", 4});
    const Bytes stream = writer.Write(Paint({}));
    const auto comment = stream.begin() + FindMarker(stream, kCOM);
    EXPECT_EQ(Bytes(comment, comment + 17),
              (Bytes{0xFF, 0x64, 0, 6, 0, 0, 7, 0, 0xFF, 0x64, 0, 7, 0, 1, 'a', 'b', 'c'}));
    EXPECT_EQ(stream.at(writer->FindComment(CommentType::LatinText)->GetPosition()), 'a');
    const auto input = Codestream::CreateForInput(stream);
    EXPECT_EQ(input->FindComment(CommentType::Bytes)->GetText(), std::string("\7", 2));
    EXPECT_EQ(input->FindComment(CommentType::LatinText)->GetText(), "abc");
}

}  // namespace
}  // namespace j2k::test
