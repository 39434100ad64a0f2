/*
 * Runs the same decodes on four threads and encodes of one picture on six, then compares each
 * result with that of a serial call, so that state shared between calls would show up as different
 * bytes. The serial calls come after the threads have joined, so the first uses of the codec in
 * each test overlap.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/j2k/fixtures/frames.h"

namespace j2k::test {
namespace {

TEST(DecodeImage, ConcurrentCallsGiveTheSameBitmaps) {
    const auto decodeAll = [] {
        std::vector<Bytes> bitmaps;
        for (const ReferenceCase& reference : ReferenceCases()) {
            bitmaps.push_back(
                Decoded(reference.Codestream, reference.Expected, reference.Info).Data);
        }
        return bitmaps;
    };
    std::vector<std::vector<Bytes>> results(4);
    {
        std::vector<std::jthread> threads;
        // Each thread writes to its own element of a vector that already has its full size, so no
        // lock is needed. The jthreads join at the end of the block, before the results are read.
        for (auto& result : results) threads.emplace_back([&] { result = decodeAll(); });
    }
    const std::vector<Bytes> serial = decodeAll();
    // Compared inside EXPECT_TRUE, which keeps a failure from printing whole bitmaps.
    for (const auto& result : results) EXPECT_TRUE(result == serial);
}

TEST(EncodeImage, ConcurrentCallsGiveTheSameBytes) {
    const Bitmap bitmap = Picture(200, 150, 24);
    std::vector<Bytes> results(6);
    // Odd calls get a budget of 3000 and even ones 0, so encodes with different settings run side
    // by side.
    const auto budget = [](std::size_t i) { return i % 2 ? 3000 : 0; };
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            // i is captured by value, because the loop moves on while the thread runs.
            threads.emplace_back([&, i] { results[i] = Encoded(bitmap, budget(i)); });
        }
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], Encoded(bitmap, budget(i)));
    }
}

}  // namespace
}  // namespace j2k::test
