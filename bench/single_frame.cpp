// The time of one frame on one thread, memory to memory, for each job: the same measurement in the
// native build and in both Windows builds, so that their figures compare.
//
//   single_frame [PICTURE.ppm]
//
// In the Windows builds large blocks are recycled from one frame to the next, as in the module.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "bench/frame_jobs.h"

#ifdef _WIN32
#include "src/multimedia/dshowflt/qvmj2k/block_recycling.h"
#endif

namespace {

void Report(const bench::CodecJob& job) {
    bench::Bytes output(job.OutputSize);
    bench::FrameSeconds(job, output);  // Brings the buffers into memory.
    double best = HUGE_VAL;
    for (int round = 0; round < bench::kSingleFrameRounds; ++round) {
        best = std::min(best, bench::FrameSeconds(job, output));
    }
    std::printf("%s %3d:1 %10zu %9.1f\n", job.Name, job.Ratio, job.Input.size(), 1000 * best);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) try {
#ifdef _WIN32
    const BlockRecycling recycling;
#endif
    const bench::Frame frame = bench::LoadReferenceFrame(argc > 1 ? argv[1] : bench::kFlowerPath);
    std::printf("%s\n", bench::BuildDescription().c_str());
    std::printf("Milliseconds for one frame on one thread, best of %d\n",
                bench::kSingleFrameRounds);
    std::printf("job    ratio input bytes        ms\n");
    for (const int ratio : bench::kRatios) {
        const bench::RatioJobs jobs(frame, ratio);
        Report(jobs.Encode());
        Report(jobs.Decode());
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
