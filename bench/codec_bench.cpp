// The codec's speed on one thread, from memory to memory, best of five.
//
// Machines are noisy, so the unit is the time that zlib's compress2 at level 6 takes for the
// reference frame in the same run. Other frames are scaled to the same number of pixels.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/frame_variants.h"
#include "tests/j2k/fixtures/watched_heap.h"

namespace {

using bench::Frame;
using bench::Noisy;
using bench::Quadrupled;
using Bytes = std::vector<std::uint8_t>;

// Times zlib and the codec on the reference frame and two variants of it, then prints one table
// row per job. The jobs are registered first and run later, and each leaves its byte count, peak
// heap and pixel count in counters, from which the reporter works out the row. The zlib job has to
// run first, because its time per pixel divides that of the rows after it.
constexpr char kUnit[] = "zlib";

// ByteCount goes in as the target size and comes back as the coded size: at ratio 55 the 6,220,800
// bytes of a 1920 x 1080 frame give a target of 113,105. The output keeps its maximum size, so a
// repeated call allocates nothing for it, and only the returned count tells where the codestream
// ends.
int Encode(const Frame& frame, int ratio, Bytes& output) {
    j2k::J2kFrameParams params = frame.Params(ratio);
    output.resize(j2k::MaxEncodedSize(params));
    if (j2k::EncodeImage(frame.Pixels.data(), output, &params) != j2k::J2kStatus::Ok) std::abort();
    return params.ByteCount;
}

// The first call is not timed, so that the caller's buffers are in memory.
template <class Call>
void Measure(benchmark::State& state, const Frame& frame, Call call) {
    call();
    // Created after the untimed call, when the output buffer already has its full size.
    const j2k::test::WatchedHeap heap;
    int bytes = 0;
    for (auto _ : state) bytes = call();
    state.counters["bytes"] = bytes;
    state.counters["heap"] = static_cast<double>(heap.GetPeakBytes());
    state.counters["pixels"] = frame.Width * frame.Height;
}

void MeasureZlib(benchmark::State& state, const Frame* frame, int level) {
    Bytes output(compressBound(frame->Pixels.size()));
    Measure(state, *frame, [&] {
        uLongf size = output.size();
        compress2(output.data(), &size, frame->Pixels.data(), frame->Pixels.size(), level);
        return static_cast<int>(size);
    });
}

void MeasureEncode(benchmark::State& state, const Frame* frame, int ratio) {
    Bytes output;
    Measure(state, *frame, [&] { return Encode(*frame, ratio, output); });
}

void MeasureDecode(benchmark::State& state, const Frame* frame, int ratio) {
    Bytes codestream;
    Bytes bitmap(frame->Pixels.size());
    j2k::J2kFrameParams params = frame->Params(ratio);
    // Coding the input here keeps the encoder out of both the time and the heap figure.
    params.ByteCount = Encode(*frame, ratio, codestream);
    Measure(state, *frame, [&] {
        if (j2k::DecodeImage(codestream.data(), bitmap.data(), &params, nullptr) !=
            j2k::J2kStatus::Ok) {
            std::abort();
        }
        return params.ByteCount;
    });
}

class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override {
        std::printf("%-28s %9s %7s %10s %8s\n", "job", "ms", "units", "bytes", "heap MB");
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        // The library reports its aggregates, such as mean and median, in a separate call, which
        // gets no row.
        if (runs.front().run_type != Run::RT_Iteration) return;
        const Run& best = std::ranges::min(runs, {}, &Run::real_accumulated_time);
        const std::string& name = best.run_name.function_name;
        // Per pixel, a frame of 3840 x 2160 that takes four times as long as one of 1920 x 1080
        // scores the same.
        const double perPixel = best.real_accumulated_time / best.counters.at("pixels");
        if (name == kUnit) unit_ = perPixel;
        std::printf("%-28s %9.1f %7.3f %10.0f %8.1f\n", name.c_str(),
                    best.real_accumulated_time * 1e3, perPixel / unit_,
                    best.counters.at("bytes").value, best.counters.at("heap") / 1e6);
    }

private:
    double unit_ = 0;
};

void Register(const std::string& name, void (*measure)(benchmark::State&, const Frame*, int),
              const Frame& frame, int setting) {
    // Only the frame's address is kept, so the frame must live until the benchmarks have run.
    benchmark::RegisterBenchmark(name.c_str(), measure, &frame, setting)
        ->Iterations(1)
        ->Repetitions(5);
}

void RegisterFrame(const std::string& name, const Frame& frame) {
    for (const auto& [job, measure] :
         {std::pair{"/decode/", &MeasureDecode}, {"/encode/", &MeasureEncode}}) {
        for (const int ratio : {1, 18, 55, 220}) {
            Register(name + job + (ratio == 1 ? "lossless" : std::to_string(ratio)), measure, frame,
                     ratio);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const Frame reference = bench::LoadReferenceFrame();
    const Frame noisy = Noisy(reference);
    const Frame large = Quadrupled(reference);
    Register(kUnit, MeasureZlib, reference, 6);
    RegisterFrame("photo", reference);
    RegisterFrame("noisy", noisy);
    RegisterFrame("2160p", large);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
}
