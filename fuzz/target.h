// What the fuzz targets share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/j2k/fixtures/watched_heap.h"

// A broken promise is a finding, like any crash.
inline void Check(bool kept, const char* promise) {
    if (kept) return;
    std::fprintf(stderr, "Broken promise: %s\n", promise);
    std::abort();
}

// Runs `work` with all fresh heap memory set to `fill`, and checks how it uses the heap.
template <class Work>
auto RunOnFilledHeap(std::uint8_t fill, Work work) {
    constexpr std::int64_t kMemoryCap = 256 << 20;
    const j2k::test::WatchedHeap heap({.Fill = fill});
    const auto result = work();
    Check(heap.GetPeakBytes() <= kMemoryCap, "a call stays under the memory cap");
    Check(heap.GetLiveBytes() == 0, "a call frees all that it allocates");
    return result;
}

// As floats and as integers, far apart and far from zero.
inline constexpr std::uint8_t kOneFill = 0x41;
inline constexpr std::uint8_t kOtherFill = 0xBE;
