/*
 * Runs one picture through encoder and decoder and holds the results to fixed limits, then to
 * fixed digests. A test loads the frame afresh, turns a ratio into a byte budget from the size of
 * the raw samples, encodes, and decodes what came out. The limits on size and quality leave some
 * room, but the digests leave none: a change to a single coded byte fails the last test even when
 * the quality improves.
 */
#include "bench/reference_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>

#include "tests/j2k/fixtures/digest.h"
#include "tests/j2k/fixtures/frames.h"

namespace j2k::test {
namespace {

Bitmap ReferenceBitmap() {
    const bench::Frame frame = bench::LoadReferenceFrame();
    Bitmap bitmap(frame.Width, frame.Height, 24);
    // The pixels replace the buffer that the constructor made, so they must already be laid out as
    // a 24-bit bitmap of these dimensions.
    bitmap.Data = frame.Pixels;
    return bitmap;
}

std::string DigestText(std::span<const std::uint8_t> bytes) {
    // Sixteen digits and the terminating zero. The padding keeps leading zeros, so the text can be
    // compared with the table's.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Digest(bytes)));
    return text;
}

TEST(ReferenceFrame, LosslessIsExactAndSmall) {
    const Bitmap frame = ReferenceBitmap();
    const Bytes stream = Encoded(frame);
    std::cout << "lossless: " << stream.size() << " bytes\n";
    EXPECT_LE(stream.size(), 1'961'000u);
    EXPECT_TRUE(Decoded(stream, frame).Data == frame.Data);
}

TEST(ReferenceFrame, LossyReachesItsQualityWithinItsBudget) {
    const Bitmap frame = ReferenceBitmap();
    const struct {
        int Ratio;
        double Fill;
        double Psnr;
    } cases[] = {{18, 0, 43.7}, {55, 0.98, 39.0}, {220, 0.98, 31.3}};
    for (const auto& target : cases) {
        const int budget = static_cast<int>(frame.Data.size()) / target.Ratio;
        const Bytes stream = Encoded(frame, budget);
        const double psnr = Psnr(Decoded(stream, frame), frame);
        std::cout << target.Ratio << ":1: " << stream.size() << " of " << budget << " bytes, "
                  << psnr << " dB\n";
        EXPECT_LE(std::ssize(stream), budget);
        // A Fill of 0 sets no least size, so at 18:1 the stream may end well short of its budget.
        // At 0.98, a budget of 1,000 bytes accepts 980 to 1,000.
        EXPECT_GE(std::ssize(stream), budget * target.Fill);
        EXPECT_GE(psnr, target.Psnr);
    }
}

// The native and both Windows builds check against this one table, so they agree with each other.
TEST(ReferenceFrame, EveryBuildCodesItToTheSameBytes) {
    const Bitmap frame = ReferenceBitmap();
    const struct {
        int Ratio;
        std::size_t Size;
        const char* Codestream;
        const char* Bitmap;
    } expected[] = {
        {1, 1'957'139, "897a215b4ac862b1", "bb31b934f92f04dd"},
        {18, 269'252, "048713c6697e9776", "8d9b938eb83ccb5e"},
        {55, 113'078, "7f259c095ad05f40", "977e51a76b2d7f93"},
        {220, 28'209, "3de4ddf7909138ec", "3ccdf392d00a8569"},
    };
    for (const auto& want : expected) {
        SCOPED_TRACE(want.Ratio);
        // A ratio of 1 marks the row without a budget: it passes 0, not the raw size that the
        // division would give.
        const int budget = want.Ratio == 1 ? 0 : static_cast<int>(frame.Data.size()) / want.Ratio;
        const Bytes stream = Encoded(frame, budget);
        EXPECT_EQ(stream.size(), want.Size);
        EXPECT_EQ(DigestText(stream), want.Codestream);
        EXPECT_EQ(DigestText(Decoded(stream, frame).Data), want.Bitmap);
    }
}

}  // namespace
}  // namespace j2k::test
