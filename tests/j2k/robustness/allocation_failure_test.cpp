/*
 * Repeats a call of the codec while one allocation after another fails, and expects it to report
 * the shortage and give back what it took. The decoder runs on reference streams chosen by name,
 * the encoder on small pictures of noise, and both go through the same loop. Buffers that belong
 * to the caller are made before the watch begins, so they are neither counted nor made to fail.
 */
#include <gtest/gtest.h>

#include "tests/j2k/fixtures/frames.h"
#include "tests/j2k/fixtures/watched_heap.h"

namespace j2k::test {
namespace {

// Makes the first allocation of `call` fail, then the second, until it needs no more.
void FailEachAllocation(const std::string& name, const std::function<J2kStatus()>& call) {
    for (int index = 0;; ++index) {
        const auto [status, allocations, leaked] = [&] {
            // The watch ends with this lambda, after its counts are copied out, so that the
            // messages of the assertions below can allocate freely.
            const WatchedHeap heap({.FailAt = index});
            const J2kStatus result = call();
            return std::tuple(result, heap.GetAllocations(), heap.GetLiveBytes());
        }();
        // Indices count from 0: a call that makes three allocations fails at 0, 1 and 2, and
        // succeeds at 3, where the loop ends.
        const bool failed = allocations > index;
        // A failed ASSERT returns from this function, which also ends a loop that has no bound of
        // its own.
        ASSERT_EQ(status, failed ? J2kStatus::OutOfMemory : J2kStatus::Ok) << name << ' ' << index;
        ASSERT_EQ(leaked, 0) << name << ' ' << index;
        if (failed) continue;

        EXPECT_GT(allocations, 0) << "the heap is not being watched";
        return testing::Test::RecordProperty(name, index);
    }
}

class DecodeWithoutMemory : public testing::TestWithParam<const char*> {};

TEST_P(DecodeWithoutMemory, FailsAndLeaksNothing) {
    const ReferenceCase& reference = Reference(GetParam());
    const Bytes& stream = reference.Codestream;
    Bitmap bitmap = reference.Expected;
    // The decoder takes the length of its input from here.
    bitmap.Params.ByteCount = static_cast<std::int32_t>(stream.size());
    // Of the colour spaces, this one has the most tables.
    const J2kStreamInfo info =
        reference.Name == "one-pixel" ? StreamInfoFor(kRommRgb) : reference.Info;
    FailEachAllocation(reference.Name, [&] {
        return DecodeImage(stream.data(), bitmap.Data.data(), &bitmap.Params, &info);
    });
}

INSTANTIATE_TEST_SUITE_P(, DecodeWithoutMemory,
                         testing::Values("one-pixel", "gray12-tiles", "sycc-420-irreversible",
                                         "uyvy-field", "packed-ppm", "packed-ppt", "order-change",
                                         "tile-overrides", "extra-markers", "cut-after-layer"));

TEST(EncodeWithoutMemory, FailsAndLeaksNothing) {
    for (const auto& [bits, budget] : {std::pair{24, 0}, {24, 600}, {12, 0}, {16, 900}}) {
        const Bitmap bitmap = Noise(40, 30, bits);
        J2kFrameParams request = bitmap.Params;
        request.Lossless = budget == 0;
        request.ColourTransform = 1;
        request.ByteCount = budget;
        Bytes output(MaxEncodedSize(request));
        FailEachAllocation(std::to_string(bits) + "-bits-in-" + std::to_string(budget), [&] {
            // The encoder takes its parameters through a pointer it may write to, so each attempt
            // starts from a fresh copy.
            J2kFrameParams params = request;
            return EncodeImage(bitmap.Data.data(), output, &params);
        });
    }
}

}  // namespace
}  // namespace j2k::test
