// Decodes one stream file on one thread, in any build, so that a whole process can be timed and
// the builds compared on the same bytes.
//
//   decode_stream FILE WIDTH HEIGHT BITS [ROUNDS]   worst_case_streams --save DIR writes the files
//
// Prints the status and the best time of ROUNDS calls (1 by default).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "j2k/codec.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: decode_stream FILE WIDTH HEIGHT BITS [ROUNDS]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(file), {}};
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int bits = std::atoi(argv[4]);
    const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
    const j2k::J2kFrameParams params{.ByteCount = static_cast<std::int32_t>(stream.size()),
                                     .Stride = (width * bits + 31) / 32 * 4,
                                     .BitsPerPixel = bits,
                                     .Width = width,
                                     .Height = height};
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(params.Stride) * height);
    const j2k::J2kStreamInfo info;
    double best = HUGE_VAL;
    j2k::J2kStatus status = j2k::J2kStatus::Ok;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        status = j2k::DecodeImage(stream.data(), bitmap.data(), &params, &info);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("%d %.1f\n", static_cast<int>(status), best * 1e3);
}
