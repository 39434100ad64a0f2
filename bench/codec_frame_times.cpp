// The time of one frame on one thread for each job, memory to memory, measured alike in the native
// build and in both Windows builds, so that their figures compare (bench/compare_builds.sh runs
// them in turns).
//
//   codec_frame_times [ROUNDS [FRAME...]]   FRAME: photo, noisy or 2160p; by default all three
//
// A row gives the best of ROUNDS calls (5 by default), the output's size and a digest of its bytes,
// which builds that agree share. On Windows the large blocks are recycled, as in a filter that
// streams; elsewhere a row also gives the call's peak heap.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "bench/frame_jobs.h"
#include "bench/frame_variants.h"
#include "tests/j2k/fixtures/digest.h"

#ifdef _WIN32
#include "src/multimedia/dshowflt/qvmj2k/block_recycling.h"
#else
#include "tests/j2k/fixtures/watched_heap.h"
#endif

namespace {

#ifdef _WIN32
constexpr bool kHeapWatched = false;
#else
constexpr bool kHeapWatched = true;
#endif

constexpr int kRatios[] = {1, 18, 55, 220};

struct TimedJob {
    std::string Name;
    bench::CodecJob Job;
    std::size_t Bytes;  // Of the output.
    bench::Bytes Output = bench::Bytes(Job.OutputSize);
    double Seconds = HUGE_VAL;
    double PeakBytes = 0;

    void Time() {
#ifndef _WIN32
        const j2k::test::WatchedHeap heap;
#endif
        Seconds = std::min(Seconds, bench::FrameSeconds(Job, Output));
#ifndef _WIN32
        PeakBytes = static_cast<double>(heap.GetPeakBytes());
#endif
    }
};

bench::Frame Variant(const bench::Frame& reference, const std::string& name) {
    if (name == "noisy") return bench::Noisy(reference);
    if (name == "2160p") return bench::Quadrupled(reference);
    if (name == "photo") return reference;
    throw std::runtime_error("no frame is called " + name);
}

}  // namespace

int main(int argc, char** argv) try {
#ifdef _WIN32
    const BlockRecycling recycling;
#endif
    const int rounds = argc > 1 ? std::atoi(argv[1]) : bench::kSingleFrameRounds;
    std::vector<std::string> names(argv + std::min(argc, 2), argv + argc);
    if (names.empty()) names = {"photo", "noisy", "2160p"};

    // The jobs point into the frames and the coded frames, which therefore stay where they are.
    const bench::Frame reference = bench::LoadReferenceFrame();
    std::deque<bench::Frame> frames;
    std::deque<bench::RatioJobs> coded;
    std::deque<TimedJob> jobs;
    for (const std::string& name : names) {
        const bench::Frame& frame = frames.emplace_back(Variant(reference, name));
        for (const int ratio : kRatios) {
            const bench::RatioJobs& both = coded.emplace_back(frame, ratio);
            const std::string setting = ratio == 1 ? "lossless" : std::to_string(ratio) + ":1";
            jobs.push_back({name + " encode " + setting, both.Encode(), both.Coded().size()});
            jobs.push_back({name + " decode " + setting, both.Decode(), frame.Pixels.size()});
        }
    }

    // The first round also fills the buffers, and the jobs take turns so that they share the load.
    for (int round = 0; round < rounds; ++round) {
        for (TimedJob& job : jobs) job.Time();
    }
    std::printf("%s\n", bench::BuildDescription().c_str());
    std::printf("%-22s %9s %8s %10s %16s\n", "job", "ms", kHeapWatched ? "heap MB" : "", "bytes",
                "digest");
    for (const TimedJob& job : jobs) {
        std::printf(
            "%-22s %9.2f %8.2f %10zu %016llx\n", job.Name.c_str(), 1e3 * job.Seconds,
            job.PeakBytes / 1e6, job.Bytes,
            static_cast<unsigned long long>(j2k::test::Digest({job.Output.data(), job.Bytes})));
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
