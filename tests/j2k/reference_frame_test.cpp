#include "bench/reference_frame.h"

#include <gtest/gtest.h>

#include "tests/j2k/fixtures/frames.h"

namespace j2k::test {
namespace {

Bitmap ReferenceBitmap() {
    const bench::Frame frame = bench::LoadReferenceFrame();
    Bitmap bitmap(frame.Width, frame.Height, 24);
    bitmap.Data = frame.Pixels;
    return bitmap;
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
        EXPECT_GE(std::ssize(stream), budget * target.Fill);
        EXPECT_GE(psnr, target.Psnr);
    }
}

}  // namespace
}  // namespace j2k::test
