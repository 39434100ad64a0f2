// Frames per second through each filter in a graph, against as many bare threads calling the codec;
// and the time of one frame on one thread, through the filter and in the bare call, which is timed
// as codec_frame_times times it in every build.
//
//   filter_throughput [PICTURE.ppm]
//
// It loads the DLL of its own build, which need not be registered. The graph's figure includes what
// a real source costs: filling a sample with each frame.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "bench/frame_jobs.h"
#include "src/multimedia/dshowflt/common/parallel/utilities.parallelframeprocessor.h"
#include "src/multimedia/dshowflt/qvmj2k/block_recycling.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"
#include "tests/src/multimedia/dshowflt/kit/processor_count.h"
#include "tests/src/multimedia/dshowflt/kit/test_graph.h"
#include "tests/src/multimedia/dshowflt/kit/test_sink.h"
#include "tests/src/multimedia/dshowflt/kit/test_source.h"

namespace {

using bench::Seconds;

constexpr int kRounds = 3;
constexpr double kSecondsPerRound = 3;

void Require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(what);
}

// As many as the filters take.
int ThreadCount() {
    struct Processor : FrameProcessorBase {};
    return Processor().ThreadCount();
}

HMODULE Module() {
    static const HMODULE module = LoadLibraryA(MODULE_PATH);
    Require(module, "cannot load " MODULE_PATH);
    return module;
}

ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid) {
    const auto getClassObject = reinterpret_cast<decltype(&DllGetClassObject)>(
        reinterpret_cast<void*>(GetProcAddress(Module(), "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    ComPtr<IBaseFilter> filter;
    Require(SUCCEEDED(getClassObject(clsid, IID_IClassFactory, factory.PutVoid())) &&
                SUCCEEDED(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid())),
            "cannot create the filter");
    return filter;
}

// A codec job, and the filter that does it.
struct Job {
    CLSID Filter;
    CMediaType InputType;
    bench::CodecJob Codec;
};

double TimeBareThreads(const Job& job, int frames) {
    const BlockRecycling recycling;  // As in a filter that streams.
    std::atomic<int> next = 0;
    std::atomic<int> coded = 0;
    const double seconds = Seconds([&] {
        std::vector<std::jthread> threads;
        for (int i = 0; i < ThreadCount(); ++i) {
            threads.emplace_back([&] {
                for (Bytes output(job.Codec.OutputSize); next++ < frames;) {
                    coded += job.Codec.Code(output);
                }
            });
        }
    });
    Require(coded == frames, "the codec failed");
    return seconds;
}

// The job's filter between a source and a sink that only counts.
class Chain {
public:
    explicit Chain(const Job& job)
        : input_{job.Codec.Input},
          filter_(CreateFilter(job.Filter)),
          control_(QueryAs<IZPMJ2KEncoder>(filter_.Get(), IID_IMJ2KEncoder)),
          source_(
              graph_.Add<TestSource>(job.InputType, static_cast<LONG>(job.Codec.Input.size()))) {
        if (control_) control_->get_CompressionRatio(&usersRatio_);
        if (control_) control_->put_CompressionRatio(job.Codec.Ratio);
        graph_.Builder->AddFilter(filter_.Get(), nullptr);
        auto* sink = graph_.Add<TestSink>();
        sink->KeepsFrames = false;
        sink->OnFrame = [this](IMediaSample*) { return ++delivered_, S_OK; };
        Require(SUCCEEDED(graph_.Connect({source_, filter_.Get(), sink})), "cannot connect");
    }

    // The encoder stores its last ratio for the next one to start with.
    ~Chain() {
        graph_.Stop();
        if (control_) control_->put_CompressionRatio(usersRatio_);
    }

    double TimeClip(int frames) {
        source_->Play(frames, [this](int, IMediaSample* sample) { input_.WriteTo(sample); });
        const double seconds = Seconds([this] {
            if (SUCCEEDED(graph_.Run())) graph_.WaitForCompletion();
        });
        Require(delivered_ == frames, "frames were lost");
        return seconds;
    }

    // For a filter without workers, which has delivered the frame when it returns.
    double TimeFrame() {
        ComPtr<IMediaSample> sample;
        Require(SUCCEEDED(graph_.Run()) && SUCCEEDED(source_->Output().GetDeliveryBuffer(sample)),
                "cannot run");
        input_.WriteTo(sample.Get());
        const double seconds = Seconds([&] { source_->Output().Deliver(sample.Get()); });
        Require(delivered_.exchange(0) == 1, "the frame was lost");
        return seconds;
    }

private:
    TestGraph graph_;
    const Frame input_;
    const ComPtr<IBaseFilter> filter_;
    const ComPtr<IZPMJ2KEncoder> control_;
    TestSource* const source_;
    ULONG usersRatio_ = 0;
    std::atomic<int> delivered_ = 0;
};

// In both reports the two sides take turns, so that they meet the same load on the machine.
void ReportThroughput(const Job& job) {
    // Starting up takes as long as many fast frames, so one short trial would say too few.
    int frames = 2 * ThreadCount();
    while (TimeBareThreads(job, frames) < kSecondsPerRound) frames *= 2;
    double bare = 0;
    double graph = 0;
    for (int round = 0; round < kRounds; ++round) {
        bare = std::max(bare, frames / TimeBareThreads(job, frames));
        graph = std::max(graph, frames / Chain(job).TimeClip(frames));
    }
    std::printf(" %10.1f %10.1f %5.0f%%", bare, graph, 100 * graph / bare);
}

void ReportSingleFrame(const Job& job) {
    const BlockRecycling recycling;
    const ProcessorCount one(Module(), 1);
    Chain chain(job);
    Bytes output(job.Codec.OutputSize);
    double bare = HUGE_VAL;
    double filter = HUGE_VAL;
    for (int round = 0; round < bench::kSingleFrameRounds; ++round) {
        bare = std::min(bare, bench::FrameSeconds(job.Codec, output));
        filter = std::min(filter, chain.TimeFrame());
    }
    std::printf(" %10.1f %10.1f", 1000 * bare, 1000 * filter);
}

void Report(const Job& job) {
    std::printf("%s %3d:1", job.Codec.Name, job.Codec.Ratio);
    ReportThroughput(job);
    ReportSingleFrame(job);
    std::printf("\n");
    std::fflush(stdout);
}

void Measure(const bench::Frame& frame, int ratio) {
    const bench::RatioJobs jobs(frame, ratio);
    Report({CLSID_ZPMJ2KEncoder, VideoType(MEDIASUBTYPE_RGB24, frame.Width, frame.Height, 24),
            jobs.Encode()});
    Report({CLSID_ZPMJ2KDecoder, VideoType(MEDIASUBTYPE_ZJ2K, frame.Width, frame.Height, 24),
            jobs.Decode()});
}

}  // namespace

int main(int argc, char** argv) try {
    const bench::Frame frame = bench::LoadReferenceFrame(argc > 1 ? argv[1] : bench::kFlowerPath);
    std::printf("%s\n", bench::BuildDescription().c_str());
    std::printf("Frames per second on %d threads, and milliseconds for a frame on one\n",
                ThreadCount());
    std::printf("job    ratio   bare fps  graph fps  share    bare ms  filter ms\n");
    for (const int ratio : bench::kRatios) Measure(frame, ratio);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
