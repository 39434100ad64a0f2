// Hostile streams take little memory and end as they should. bench/worst_case_streams times them.
#include <gtest/gtest.h>

#include "tests/j2k/fixtures/channels.h"
#include "tests/j2k/fixtures/watched_heap.h"
#include "tests/j2k/robustness/worst_cases.h"

namespace j2k::test {
namespace {

class WorstCaseStream : public testing::TestWithParam<WorstCase> {};

TEST_P(WorstCaseStream, TakesLittleMemory) {
    const Bytes stream = GetParam().Craft().GetBytes();
    ASSERT_LE(std::ssize(stream), CraftedStream::kMaxBytes);
    Bitmap bitmap(GetParam().Picture.Width, GetParam().Picture.Height, GetParam().BitsPerPixel);

    // The watch starts once the stream and the bitmap exist, so the peak is what the decoder takes
    // by itself. A full HD bitmap of 32 bits would add 8,294,400 bytes.
    const WatchedHeap heap;
    const J2kStatus status = Decode(stream, bitmap);
    const std::int64_t peak = heap.GetPeakBytes();
    EXPECT_EQ(status, GetParam().Status);
    EXPECT_LE(peak, 40 << 20);
    RecordProperty("PeakKilobytes", static_cast<int>(peak >> 10));
}

// Each plane of a densely coded picture counts, which bitmaps of 8 bits a sample cannot all show.
TEST(BlankPicture, DecodesToItsSamplesExactly) {
    for (const BlankPicture& picture : kBlankPictures) {
        // The channels are read at their full precision instead of through a bitmap.
        for (const Channel& channel : Read(EncodedBlank(picture))) {
            EXPECT_EQ(std::ranges::count(channel.Samples, 0), std::ssize(channel.Samples))
                << picture.Components << " components of " << picture.Precision << " bits";
        }
    }
}

TEST(MixedPicture, DecodesToItsSamplesExactly) {
    for (const MixedPicture& picture : kMixedPictures) {
        const Channels channels = Read(EncodedMixed(picture));
        // Without this, a reader that returned no channels would pass, as the loop below would
        // have nothing to check.
        ASSERT_EQ(std::ssize(channels), picture.Components);
        for (const Channel& channel : channels) {
            std::int64_t wrong = 0;
            for (int i = 0; i < channel.Dims.Area(); ++i) {
                // Samples run row by row and a Point names its row first: in a width of 1,920,
                // index 1,925 is row 1, column 5.
                const Point at{i / channel.Dims.Width, i % channel.Dims.Width};
                // Mismatches are summed, so that a broken picture gives one message and not up to
                // two million.
                wrong += channel.Samples[i] != picture.SampleAt(at);
            }
            EXPECT_EQ(wrong, 0) << picture.Precision << " bits, pattern "
                                << static_cast<int>(picture.Pattern) << ", style " << picture.Style
                                << ", blocks " << picture.Block.Width;
        }
    }
}

// Test names come from the printed parameter, which must therefore be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, WorstCaseStream, testing::ValuesIn(WorstCases()),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace j2k::test
