// The time of one frame on one thread for each job, memory to memory, so that builds for different
// processors and systems can be set side by side (bench/compare_builds.sh runs them in turns).
//
//   codec_frame_times [ROUNDS [FRAME...]]   FRAME: photo, noisy or 2160p; by default all three
//
// A row gives the best of ROUNDS calls (5 by default), the output's size and a digest of its bytes,
// which builds that agree share. On Windows the large blocks are recycled, as in a filter that
// streams; elsewhere a row also gives the call's peak heap.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/frame_variants.h"

#ifdef _WIN32
#include "src/multimedia/dshowflt/qvmj2k/block_recycling.h"
#else
#include "tests/j2k/fixtures/watched_heap.h"
#endif

namespace {

using bench::Frame;
using Bytes = std::vector<std::uint8_t>;

#ifdef _WIN32
constexpr bool kHeapWatched = false;
#else
constexpr bool kHeapWatched = true;
#endif

struct Job {
    std::string Name;
    std::function<int()> Call;  // Returns the number of bytes in `Output`, or 0 on failure.
    const Bytes& Output;
};

struct Result {
    double Seconds = HUGE_VAL;
    double PeakBytes = 0;
    int Bytes = 0;
};

std::uint64_t Digest(const std::uint8_t* bytes, int count) {
    std::uint64_t hash = 0xCBF29CE484222325;  // FNV-1a.
    for (int i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3;
    return hash;
}

void Time(const Job& job, Result& result) {
#ifndef _WIN32
    const j2k::test::WatchedHeap heap;
#endif
    const auto start = std::chrono::steady_clock::now();
    result.Bytes = job.Call();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (result.Bytes == 0) {
        std::fprintf(stderr, "%s failed\n", job.Name.c_str());
        std::exit(1);
    }
    result.Seconds = std::min(result.Seconds, seconds.count());
#ifndef _WIN32
    result.PeakBytes = static_cast<double>(heap.GetPeakBytes());
#endif
}

// Codestreams and bitmaps of one frame at every ratio. They live as long as the jobs.
class FrameJobs {
public:
    FrameJobs(const FrameJobs&) = delete;
    FrameJobs(const std::string& name, Frame frame) : frame_(std::move(frame)) {
        for (const int ratio : kRatios) {
            const std::string setting = ratio == 1 ? "lossless" : std::to_string(ratio) + ":1";
            Bytes& codestream = codestreams_[IndexOf(ratio)];
            Bytes& bitmap = bitmaps_[IndexOf(ratio)];
            codestream.resize(j2k::MaxEncodedSize(frame_.Params(ratio)));
            bitmap.resize(frame_.Pixels.size());
            encoders_.push_back({name + " encode " + setting, EncodeCall(ratio), codestream});
            decoders_.push_back({name + " decode " + setting, DecodeCall(ratio), bitmap});
        }
    }

    // Each decoder reads what its encoder wrote last.
    void AddTo(std::vector<const Job*>& jobs) const {
        for (const Job& job : encoders_) jobs.push_back(&job);
        for (const Job& job : decoders_) jobs.push_back(&job);
    }

private:
    static constexpr int kRatios[] = {1, 18, 55, 220};

    std::size_t IndexOf(int ratio) const { return std::ranges::find(kRatios, ratio) - kRatios; }

    std::function<int()> EncodeCall(int ratio) {
        return [this, ratio] {
            j2k::J2kFrameParams params = frame_.Params(ratio);
            Bytes& output = codestreams_[IndexOf(ratio)];
            const bool done =
                j2k::EncodeImage(frame_.Pixels.data(), output, &params) == j2k::J2kStatus::Ok;
            return done ? coded_[IndexOf(ratio)] = params.ByteCount : 0;
        };
    }

    std::function<int()> DecodeCall(int ratio) {
        return [this, ratio] {
            j2k::J2kFrameParams params = frame_.Params(ratio);
            params.ByteCount = coded_[IndexOf(ratio)];
            Bytes& output = bitmaps_[IndexOf(ratio)];
            const bool done = j2k::DecodeImage(codestreams_[IndexOf(ratio)].data(), output.data(),
                                               &params, nullptr) == j2k::J2kStatus::Ok;
            return done ? static_cast<int>(output.size()) : 0;
        };
    }

    Frame frame_;
    std::array<Bytes, std::size(kRatios)> codestreams_;
    std::array<Bytes, std::size(kRatios)> bitmaps_;
    std::array<int, std::size(kRatios)> coded_{};
    std::vector<Job> encoders_;
    std::vector<Job> decoders_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    const BlockRecycling recycling;
#endif
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::vector<std::string> names(argv + std::min(argc, 2), argv + argc);
    if (names.empty()) names = {"photo", "noisy", "2160p"};

    const Frame reference = bench::LoadReferenceFrame();
    std::vector<std::unique_ptr<FrameJobs>> frames;
    for (const std::string& name : names) {
        const auto variant = [&]() -> Frame {
            if (name == "noisy") return bench::Noisy(reference);
            if (name == "2160p") return bench::Quadrupled(reference);
            return reference;
        };
        frames.push_back(std::make_unique<FrameJobs>(name, variant()));
    }
    std::vector<const Job*> jobs;
    for (const auto& frame : frames) frame->AddTo(jobs);

    // The first round also fills the buffers, and the jobs take turns so that they share the load.
    std::vector<Result> results(jobs.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < jobs.size(); ++i) Time(*jobs[i], results[i]);
    }
    std::printf("%-22s %9s %8s %10s %16s\n", "job", "ms", kHeapWatched ? "heap MB" : "", "bytes",
                "digest");
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Result& result = results[i];
        std::printf("%-22s %9.2f %8.2f %10d %016llx\n", jobs[i]->Name.c_str(), 1e3 * result.Seconds,
                    result.PeakBytes / 1e6, result.Bytes,
                    static_cast<unsigned long long>(Digest(jobs[i]->Output.data(), result.Bytes)));
    }
    return 0;
}
