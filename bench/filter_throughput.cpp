// Frames per second through each filter in a graph, against as many bare threads calling the codec;
// and the time of one frame on one thread, through the filter and in the bare call.
//
//   filter_throughput [PICTURE.ppm]
//
// It loads the DLL of its own build, which need not be registered. The graph's figure includes what
// a real source costs: filling a sample with each frame.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>

#include "bench/reference_frame.h"
#include "src/multimedia/dshowflt/common/parallel/utilities.parallelframeprocessor.h"
#include "src/multimedia/dshowflt/qvmj2k/block_recycling.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"
#include "tests/src/multimedia/dshowflt/kit/processor_count.h"
#include "tests/src/multimedia/dshowflt/kit/test_graph.h"
#include "tests/src/multimedia/dshowflt/kit/test_sink.h"
#include "tests/src/multimedia/dshowflt/kit/test_source.h"

namespace {

constexpr int kRounds = 3;
constexpr int kSingleFrameRounds = 5;
constexpr double kSecondsPerRound = 3;

void Require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(what);
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

struct Job {
    const char* Name;
    CLSID Filter;
    int Ratio;
    CMediaType InputType;
    const Bytes& Input;
    std::function<bool(Bytes& output)> Code;
    std::size_t OutputSize;
};

double TimeBareThreads(const Job& job, int frames) {
    const BlockRecycling recycling;  // As in a filter that streams.
    std::atomic<int> next = 0;
    std::atomic<int> coded = 0;
    const double seconds = Seconds([&] {
        std::vector<std::jthread> threads;
        for (int i = 0; i < ThreadCount(); ++i) {
            threads.emplace_back([&] {
                for (Bytes output(job.OutputSize); next++ < frames;) coded += job.Code(output);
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
        : input_{job.Input},
          filter_(CreateFilter(job.Filter)),
          control_(QueryAs<IZPMJ2KEncoder>(filter_.Get(), IID_IMJ2KEncoder)),
          source_(graph_.Add<TestSource>(job.InputType, static_cast<LONG>(job.Input.size()))) {
        if (control_) control_->get_CompressionRatio(&usersRatio_);
        if (control_) control_->put_CompressionRatio(job.Ratio);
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
    Bytes output(job.OutputSize);
    double bare = HUGE_VAL;
    double filter = HUGE_VAL;
    for (int round = 0; round < kSingleFrameRounds; ++round) {
        bare = std::min(bare, Seconds([&] { job.Code(output); }));
        filter = std::min(filter, chain.TimeFrame());
    }
    std::printf(" %10.1f %10.1f", 1000 * bare, 1000 * filter);
}

void Report(const Job& job) {
    std::printf("%s %3d:1", job.Name, job.Ratio);
    ReportThroughput(job);
    ReportSingleFrame(job);
    std::printf("\n");
    std::fflush(stdout);
}

void Measure(const bench::Frame& frame, int ratio) {
    const j2k::J2kFrameParams params = frame.Params(ratio);
    const auto encode = [&](Bytes& output) {
        j2k::J2kFrameParams own = params;
        const bool done = j2k::EncodeImage(frame.Pixels.data(), output, &own) == j2k::J2kStatus::Ok;
        return done ? own.ByteCount : 0;
    };
    Bytes coded(j2k::MaxEncodedSize(params));
    Report({"encode", CLSID_ZPMJ2KEncoder, ratio,
            VideoType(MEDIASUBTYPE_RGB24, frame.Width, frame.Height, 24), frame.Pixels, encode,
            coded.size()});

    j2k::J2kFrameParams codedParams = params;
    coded.resize(codedParams.ByteCount = encode(coded));
    const auto decode = [&](Bytes& output) {
        return j2k::DecodeImage(coded.data(), output.data(), &codedParams, nullptr) ==
               j2k::J2kStatus::Ok;
    };
    Report({"decode", CLSID_ZPMJ2KDecoder, ratio,
            VideoType(MEDIASUBTYPE_ZJ2K, frame.Width, frame.Height, 24), coded, decode,
            frame.Pixels.size()});
}

}  // namespace

int main(int argc, char** argv) try {
    const bench::Frame frame = bench::LoadReferenceFrame(argc > 1 ? argv[1] : bench::kFlowerPath);
    std::printf("Frames per second on %d threads, and milliseconds for a frame on one\n",
                ThreadCount());
    std::printf("job    ratio   bare fps  graph fps  share    bare ms  filter ms\n");
    for (const int ratio : {1, 55, 220}) Measure(frame, ratio);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
