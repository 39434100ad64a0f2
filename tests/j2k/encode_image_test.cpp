/*
 * Exercises the frame encoder end to end: bitmaps are encoded, and the streams are walked marker
 * by marker, decoded again and compared with their source. Lossless cases meet in
 * ExpectExactRoundTrip, which wants a well-formed stream and a largest difference of 0. Lossy
 * cases vary a byte budget and bound the stream size, some of them the PSNR too. The other tests
 * compare streams or header bytes, or call EncodeImage directly to check its status and ByteCount
 * when it must refuse.
 */
#include <gtest/gtest.h>

#include "j2k/codestream/markers/marker_codes.h"
#include "tests/j2k/fixtures/frames.h"

namespace j2k::test {
namespace {

using enum J2kStatus;

constexpr int kDepths[] = {8, 12, 16, 24};

// Big-endian, as the codestream stores its numbers. at() throws past the end, so a truncated
// stream fails the test instead of being read out of bounds.
int Word(const Bytes& stream, std::size_t at) {
    return stream.at(at) << 8 | stream.at(at + 1);
}

// Follows the lengths from SOC to EOC as any decoder would, without using ours.
void ExpectWellFormed(const Bytes& stream) {
    ASSERT_EQ(Word(stream, 0), kSOC);
    std::size_t at = 2;
    for (const int marker : {kSIZ, kCOD, kQCD}) {
        ASSERT_EQ(Word(stream, at), marker);
        // A segment's length counts its own two bytes but not the marker's, hence the extra 2.
        at += 2 + Word(stream, at + 2);
    }
    for (int tile = 0; Word(stream, at) == kSOT; ++tile) {
        ASSERT_EQ(Word(stream, at + 2), 10);
        ASSERT_EQ(Word(stream, at + 4), tile);
        ASSERT_EQ(Word(stream, at + 10), 1) << "the first of one tile-part";
        ASSERT_EQ(Word(stream, at + 12), kSOD);
        // The tile-part length counts from the first byte of SOT, so the end is relative to `at`
        // before the loop skips the 14 bytes of SOT segment and SOD.
        const std::size_t end = at + (Word(stream, at + 6) << 16 | Word(stream, at + 8));
        for (at += 14; at < end; ++at) {
            // Pairs are read at every offset, aligned or not. The last pair joins the final data
            // byte to the 0xFF of the next marker, so data ending in 0xFF fails as well.
            ASSERT_LT(Word(stream, at), kSOT) << "a marker code at " << at;
        }
    }
    ASSERT_EQ(Word(stream, at), kEOC);
    ASSERT_EQ(at + 2, stream.size());
}

void ExpectExactRoundTrip(const Bitmap& bitmap) {
    SCOPED_TRACE(testing::Message() << bitmap.Params.Width << " x " << bitmap.Params.Height << " x "
                                    << bitmap.Params.BitsPerPixel);
    const Bytes stream = Encoded(bitmap);
    // A failed ASSERT in there returns from that helper alone; the decoding below still runs.
    ExpectWellFormed(stream);
    EXPECT_EQ(LargestDifference(Decoded(stream, bitmap), bitmap), 0);
}

TEST(EncodeImage, LosslessRoundTripsAreExact) {
    for (const int bits : kDepths) {
        for (const auto& [width, height] :
             {std::pair{1, 1}, {2, 2}, {131, 1}, {1, 131}, {33, -17}, {151, 133}}) {
            ExpectExactRoundTrip(Noise(width, height, bits));
            ExpectExactRoundTrip(Picture(width, height, bits));
            ExpectExactRoundTrip(Bitmap(width, height, bits).Fill([](int, int) { return 0; }));
            ExpectExactRoundTrip(Bitmap(width, height, bits).Fill([](int, int) { return -1; }));
        }
    }
}

// These come closest to the magnitude bits of each band, and to the size said to suffice.
TEST(EncodeImage, FullSwingPatternsFit) {
    for (const int bits : kDepths) {
        const Bitmap noise = Noise(256, 256, bits);
        // The patterns read `noise`, not the copy, so overwriting `bitmap` leaves their source
        // intact.
        Bitmap bitmap = noise;
        ExpectExactRoundTrip(bitmap.Fill([&](int y, int i) { return -(noise.Get(y, i) & 1); }));
        // Samples in a group of three share one random bit, and the middle one opposes its
        // neighbours: 0, -1, 0 or -1, 0, -1.
        ExpectExactRoundTrip(
            bitmap.Fill([&](int y, int i) { return -((noise.Get(y, i - i % 3) + i % 3) & 1); }));
        ExpectExactRoundTrip(bitmap.Fill([](int y, int i) { return -((y + i) & 1); }));
    }
}

TEST(EncodeImage, AFrameOfSeveralTilesRoundTrips) {
    ExpectExactRoundTrip(Picture(100003, 2, 24));
    ExpectExactRoundTrip(Noise(100001, 1, 12));
    ExpectExactRoundTrip(Picture(1, 100001, 8));
}

TEST(EncodeImage, ANegativeHeightIsTopDownExceptForDeepGray) {
    for (const int bits : kDepths) {
        const Bitmap bitmap = Picture(40, 30, bits);
        // At 8 and 24 bits the negative height reverses the row order, so row 0 must hold source
        // row 29 to give the same stream; at 12 and 16 bits the rows stay put.
        const bool turned = bits == 8 || bits == 24;
        EXPECT_EQ(Encoded(Bitmap(40, -30, bits).Fill([&](int row, int i) {
                      return bitmap.Get(turned ? 29 - row : row, i);
                  })),
                  Encoded(bitmap))
            << bits;
    }
}

TEST(EncodeImage, LossyFramesFillTheirBudgetAndImproveWithIt) {
    for (const int bits : kDepths) {
        const Bitmap bitmap = Picture(301, 203, bits);
        double before = 15;
        for (const int budget : {-5, 100, 1000, 2500, 6000}) {
            SCOPED_TRACE(testing::Message() << bits << " bits in " << budget);
            const Bytes stream = Encoded(bitmap, budget);
            // Budgets below 450 count as 450, so -5 and 100 both expect 360 to 450 bytes. Their
            // PSNR may be equal, which EXPECT_GE allows.
            const int raised = std::max(budget, 450);
            ExpectWellFormed(stream);
            EXPECT_LE(std::ssize(stream), raised);
            EXPECT_GE(std::ssize(stream), raised * 0.8);
            const double psnr = Psnr(Decoded(stream, bitmap), bitmap);
            EXPECT_GE(psnr, before);
            before = psnr;
        }
        EXPECT_GT(before, 30);
    }
}

// Equal blocks have equal slopes, so no threshold alone comes near the budget.
TEST(EncodeImage, FillsItsBudgetWithARepeatingPicture) {
    const Bitmap cell = Noise(32, 32, 8);
    const Bitmap bitmap =
        Bitmap(1024, 512, 8).Fill([&](int y, int x) { return cell.Get(y % 32, x % 32); });
    for (const int budget : {30000, 50000, 90000}) {
        const auto size = std::ssize(Encoded(bitmap, budget));
        EXPECT_LE(size, budget);
        EXPECT_GE(size, budget * 0.98);
    }
}

TEST(EncodeImage, WritesTheExpectedCodingStyleAndQuantisation) {
    const auto segments = [](const Bytes& stream) {
        return Bytes(stream.begin() + FindMarker(stream, kCOD),
                     stream.begin() + FindMarker(stream, kSOT));
    };
    EXPECT_EQ(segments(Encoded(Picture(9, 9, 24), 500)),
              (Bytes{0xFF, 0x52, 0, 12,   0,    0, 0, 1,    1,    5,   4,
                     4,    0,    0, 0xFF, 0x5C, 0, 5, 0x41, 0x67, 0xFE}));
    EXPECT_EQ(segments(Encoded(Picture(9, 9, 16), 500)),
              (Bytes{0xFF, 0x52, 0, 12,   0,    0, 0, 1,    0,    5,   4,
                     4,    0,    0, 0xFF, 0x5C, 0, 5, 0x41, 0xA3, 0xBE}));
    Bytes lossless{0xFF, 0x52, 0, 12, 0,    0,    0, 1,  1,    5,
                   4,    4,    0, 1,  0xFF, 0x5C, 0, 19, 0x40, 9 << 3};
    // Three bands for each of five levels follow the 9 << 3 of the lowest band. These 16 bytes,
    // the 0x40 and the length field itself make up the length of 19.
    for (int band = 0; band < 15; ++band) lossless.push_back((band % 3 == 2 ? 11 : 10) << 3);
    EXPECT_EQ(segments(Encoded(Picture(9, 9, 24))), lossless);
}

TEST(EncodeImage, AnOutputThatIsTooSmallFailsWithoutBeingOverrun) {
    const Bitmap bitmap = Noise(40, 30, 24);
    const Bytes whole = Encoded(bitmap);
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{50}, whole.size() - 1, whole.size()}) {
        J2kFrameParams params = bitmap.Params;
        // Must select the same coding as Encoded(bitmap) does, or whole.size() would not be the
        // exact fit.
        params.Lossless = params.ColourTransform = 1;
        Bytes output(size);
        const bool fits = size == whole.size();
        EXPECT_EQ(EncodeImage(bitmap.Data.data(), output, &params), fits ? Ok : InvalidParameters);
        EXPECT_EQ(params.ByteCount, fits ? std::ssize(whole) : 0);
    }
}

TEST(EncodeImage, RefusesWhatDescribesNoBitmap) {
    // Several rows miss by little: 8 pixels of 24 bits need 24 bytes, one more than the stride of
    // 23. Others aim at overflow: INT32_MIN has no positive counterpart in an int, and 65536 x
    // 65536 is 2^32 pixels.
    const struct {
        int Width, Height, Stride, Bits;
        J2kStatus Status;
    } cases[] = {
        {8, 8, 32, 32, UnsupportedBitDepth},
        {8, 8, 4, 1, UnsupportedBitDepth},
        {0, 8, 8, 8, InvalidParameters},
        {-8, 8, 8, 8, InvalidParameters},
        {8, 0, 8, 8, InvalidParameters},
        {8, INT32_MIN, 8, 8, InvalidParameters},
        {8, 8, 23, 24, InvalidParameters},
        {3, 8, 4, 12, InvalidParameters},
        {8, 8, -8, 8, InvalidParameters},
        {INT32_MAX, 1, INT32_MAX, 24, InvalidParameters},
        {65536, 65536, 65536, 8, InvalidParameters},
    };
    // One byte is enough because a refusal has to come before the pixels are read.
    const Bytes pixel(1);
    Bytes output(1000);
    for (const auto& frame : cases) {
        // ByteCount starts at 500 so that the 0 expected below shows that the call cleared it.
        J2kFrameParams params{.ByteCount = 500,
                              .Stride = frame.Stride,
                              .BitsPerPixel = frame.Bits,
                              .Width = frame.Width,
                              .Height = frame.Height};
        EXPECT_EQ(EncodeImage(pixel.data(), output, &params), frame.Status)
            << frame.Width << " x " << frame.Height;
        EXPECT_EQ(params.ByteCount, 0);
    }
}

}  // namespace
}  // namespace j2k::test
