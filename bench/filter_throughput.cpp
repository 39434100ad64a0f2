// Frames per second through each filter in a graph, against as many bare threads calling the codec.
//
//   filter_throughput [PICTURE.ppm]
//
// It loads the DLL of its own build, which need not be registered. The graph's figure includes what
// a real source costs: filling a sample with each frame.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>

#include "bench/reference_frame.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"
#include "tests/src/multimedia/dshowflt/kit/test_graph.h"
#include "tests/src/multimedia/dshowflt/kit/test_sink.h"
#include "tests/src/multimedia/dshowflt/kit/test_source.h"

namespace {

constexpr int kRounds = 3;
constexpr double kSecondsPerRound = 2.5;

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
    constexpr DWORD kMaxWorkers = 16;
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors <= kMaxWorkers ? static_cast<int>(info.dwNumberOfProcessors)
                                                    : 1;
}

ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid) {
    static const HMODULE module = LoadLibraryA(MODULE_PATH);
    Require(module, "cannot load " MODULE_PATH);
    const auto getClassObject = reinterpret_cast<decltype(&DllGetClassObject)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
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

double TimeGraph(const Job& job, int frames) {
    TestGraph graph;
    const ComPtr<IBaseFilter> filter = CreateFilter(job.Filter);
    graph.Builder->AddFilter(filter.Get(), nullptr);
    const auto control = QueryAs<IZPMJ2KEncoder>(filter.Get(), IID_IMJ2KEncoder);
    ULONG usersRatio = 0;
    if (control) control->get_CompressionRatio(&usersRatio);
    if (control) control->put_CompressionRatio(job.Ratio);

    auto* source = graph.Add<TestSource>(job.InputType, static_cast<LONG>(job.Input.size()));
    auto* sink = graph.Add<TestSink>();
    const Frame frame{job.Input};
    int delivered = 0;
    source->Play(frames, [&](int, IMediaSample* sample) { frame.WriteTo(sample); });
    sink->KeepsFrames = false;
    sink->OnFrame = [&](IMediaSample*) { return ++delivered, S_OK; };
    Require(SUCCEEDED(graph.Connect({source, filter.Get(), sink})), "cannot connect the filter");

    const double seconds = Seconds([&] {
        if (SUCCEEDED(graph.Run())) graph.WaitForCompletion();
    });
    graph.Stop();
    // The encoder stores its last ratio for the next to start with.
    if (control) control->put_CompressionRatio(usersRatio);
    Require(delivered == frames, "frames were lost");
    return seconds;
}

// The two take turns, so that both meet the same load on the machine.
void Report(const Job& job) {
    const int trial = 2 * ThreadCount();
    const int frames = trial * static_cast<int>(1 + kSecondsPerRound / TimeBareThreads(job, trial));
    double bare = 0;
    double graph = 0;
    for (int round = 0; round < kRounds; ++round) {
        bare = std::max(bare, frames / TimeBareThreads(job, frames));
        graph = std::max(graph, frames / TimeGraph(job, frames));
    }
    std::printf("%s %5d:1 %9.1f %9.1f %7.0f%%\n", job.Name, job.Ratio, bare, graph,
                100 * graph / bare);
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
    std::printf("%d threads, best of %d, in frames per second\n", ThreadCount(), kRounds);
    std::printf("job      ratio      bare     graph    share\n");
    for (const int ratio : {1, 55, 220}) Measure(frame, ratio);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
