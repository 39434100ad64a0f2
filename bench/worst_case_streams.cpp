// The time and the peak heap of decoding each of the tests' hostile streams, on one thread.
//
//   worst_case_streams [ROUNDS [NAME...]]   by default 3 rounds of every stream
//   worst_case_streams --save DIR            writes each stream to DIR/NAME.j2k for decode_stream
//
// A row gives the stream's size, its status, the best time of ROUNDS calls and the largest heap
// that a call held beyond the bitmap. With --save, a row gives the stream's name and its
// bitmap's width, height and bits a pixel.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/j2k/fixtures/watched_heap.h"
#include "tests/j2k/robustness/worst_cases.h"

namespace {

using j2k::test::WorstCase;

struct Outcome {
    j2k::J2kStatus Status = j2k::J2kStatus::Ok;
    double Seconds = HUGE_VAL;
    std::int64_t PeakBytes = 0;
};

Outcome Decode(const j2k::test::Bytes& stream, const WorstCase& worst, int rounds) {
    const j2k::Size& picture = worst.Picture;
    const j2k::J2kFrameParams params{.ByteCount = static_cast<std::int32_t>(stream.size()),
                                     .Stride = (picture.Width * worst.BitsPerPixel + 31) / 32 * 4,
                                     .BitsPerPixel = worst.BitsPerPixel,
                                     .Width = picture.Width,
                                     .Height = picture.Height};
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(params.Stride) * picture.Height);
    const j2k::J2kStreamInfo info;
    Outcome outcome;
    for (int round = 0; round < rounds; ++round) {
        const j2k::test::WatchedHeap heap;
        const auto start = std::chrono::steady_clock::now();
        outcome.Status = j2k::DecodeImage(stream.data(), bitmap.data(), &params, &info);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        outcome.Seconds = std::min(outcome.Seconds, took.count());
        outcome.PeakBytes = std::max(outcome.PeakBytes, heap.GetPeakBytes());
    }
    return outcome;
}

bool IsChosen(const WorstCase& worst, int argc, char** argv) {
    if (argc <= 2) return true;
    return std::find(argv + 2, argv + argc, std::string(worst.Name)) != argv + argc;
}

void Save(const std::string& directory) {
    for (const WorstCase& worst : j2k::test::WorstCases()) {
        const j2k::test::Bytes stream = worst.Craft().GetBytes();
        std::ofstream(directory + "/" + worst.Name + ".j2k", std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()),
                   static_cast<std::streamsize>(stream.size()));
        std::printf("%s %d %d %d\n", worst.Name, worst.Picture.Width, worst.Picture.Height,
                    worst.BitsPerPixel);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--save") {
        Save(argv[2]);
        return 0;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("%-56s %11s %7s %10s %10s\n", "stream", "bytes", "status", "ms", "peak MB");
    for (const WorstCase& worst : j2k::test::WorstCases()) {
        if (!IsChosen(worst, argc, argv)) continue;
        const j2k::test::Bytes stream = worst.Craft().GetBytes();
        const Outcome outcome = Decode(stream, worst, rounds);
        std::printf("%-56s %11zu %7d %10.1f %10.1f\n", worst.Name, stream.size(),
                    static_cast<int>(outcome.Status), outcome.Seconds * 1e3,
                    static_cast<double>(outcome.PeakBytes) / (1 << 20));
        std::fflush(stdout);
    }
}
