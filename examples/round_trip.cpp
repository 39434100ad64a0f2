// How a host program uses the filters. QVMJ2K.dll must be registered.
//
//   round_trip RATIO [CLIP.avi]
//
// Sends an uncompressed clip, or a generated one, through this graph, reports on the result, and
// saves the first frame in the current folder as before.bmp and after.bmp:
//
//   file -> splitter -> tap -> encoder -> tap -> decoder -> tap -> null renderer
#include <dshow.h>
#include <qedit.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>

#include "examples/sample_clip.h"
#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"

// The platform has these in its library of identifiers, but in no header.
extern "C" const CLSID CLSID_SampleGrabber, CLSID_NullRenderer;

namespace {

using Bytes = std::span<const BYTE>;

void Check(HRESULT hr, const char* action) {
    if (SUCCEEDED(hr)) return;
    std::fprintf(stderr, "Cannot %s (error 0x%08lX).\n", action, hr);
    std::exit(EXIT_FAILURE);
}

// Has a Sample Grabber show each frame that passes it to a function, on the streaming thread.
class Tap final : public ISampleGrabberCB {
public:
    explicit Tap(std::function<void(double time, Bytes)> look) : look_(std::move(look)) {}

    STDMETHODIMP BufferCB(double time, BYTE* data, LONG size) override {
        look_(time, Bytes(data, size));
        return S_OK;
    }
    STDMETHODIMP SampleCB(double, IMediaSample*) override { return E_NOTIMPL; }

    // A tap outlives the graph, so it counts no references.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown || iid == IID_ISampleGrabberCB ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }

private:
    const std::function<void(double, Bytes)> look_;
};

// A filter graph that grows at its downstream end.
class Chain {
public:
    explicit Chain(const wchar_t* file) {
        Check(CreateComObject(CLSID_FilterGraph, IID_IGraphBuilder, graph_), "create a graph");
        Check(CreateComObject(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2, builder_),
              "create a graph builder");
        builder_->SetFiltergraph(graph_.Get());
        Check(graph_->AddSourceFilter(file, L"File", last_.Put()), "open the clip");
    }

    // Wine's AVI Splitter crashes if it is still in a graph that is released.
    ~Chain() {
        ComPtr<IBaseFilter> splitter;
        graph_->FindFilterByName(L"AVI Splitter", splitter.Put());
        if (splitter) graph_->RemoveFilter(splitter.Get());
    }

    void Append(const ComPtr<IBaseFilter>& filter) {
        Check(graph_->AddFilter(filter.Get(), nullptr), "add a filter");
        Check(builder_->RenderStream(nullptr, nullptr, last_.Get(), nullptr, filter.Get()),
              "connect a filter");
        last_ = filter;
    }

    void RunToEnd() {
        // Without a clock the frames go as fast as they can, and none is skipped for being late.
        QueryAs<IMediaFilter>(graph_.Get(), IID_IMediaFilter)->SetSyncSource(nullptr);
        const auto control = QueryAs<IMediaControl>(graph_.Get(), IID_IMediaControl);
        Check(control->Run(), "run the graph");
        long event = 0;
        QueryAs<IMediaEvent>(graph_.Get(), IID_IMediaEvent)->WaitForCompletion(INFINITE, &event);
        control->Stop();
        Check(event == EC_COMPLETE ? S_OK : E_ABORT, "play the clip to its end");
    }

private:
    ComPtr<IGraphBuilder> graph_;
    ComPtr<ICaptureGraphBuilder2> builder_;
    ComPtr<IBaseFilter> last_;
};

ComPtr<IBaseFilter> CreateFilter(REFCLSID classId) {
    ComPtr<IBaseFilter> filter;
    Check(CreateComObject(classId, IID_IBaseFilter, filter), "create a filter: is it registered?");
    return filter;
}

ComPtr<IBaseFilter> CreateGrabber(Tap& tap, REFGUID subtype) {
    constexpr LONG kUseBufferCallback = 1;
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = subtype;
    const auto filter = CreateFilter(CLSID_SampleGrabber);
    const auto grabber = QueryAs<ISampleGrabber>(filter.Get(), IID_ISampleGrabber);
    grabber->SetMediaType(&type);
    grabber->SetCallback(&tap, kUseBufferCallback);
    return filter;
}

// Compares what comes out of the decoder with what went into the encoder.
struct Measurements {
    void OnOriginal(double time, Bytes frame) {
        const std::lock_guard lock(Lock);
        InFlight[time].assign(frame.begin(), frame.end());
        RawBytes += frame.size();
    }

    void OnDecoded(double time, Bytes frame) {
        const std::lock_guard lock(Lock);
        const auto entry = InFlight.extract(time);
        const bool matched = entry && entry.mapped().size() == frame.size();
        Check(matched ? S_OK : E_UNEXPECTED, "match a decoded frame with its original");
        const Bytes original = entry.mapped();
        if (Frames++ == 0) {
            const bool saved = WritePicture("before.bmp", Width, Height, original) &&
                               WritePicture("after.bmp", Width, Height, frame);
            Check(saved ? S_OK : E_FAIL, "save the pictures");
        }
        const std::size_t rows = std::abs(Height), stride = frame.size() / rows;
        for (std::size_t row = 0; row < rows; ++row) {
            for (std::size_t i = row * stride; i < row * stride + 3 * Width; ++i) {
                SquaredError += (frame[i] - original[i]) * (frame[i] - original[i]);
            }
        }
    }

    void Print(double seconds) const {
        const double samples = 3.0 * Width * std::abs(Height) * Frames;
        std::printf("frames        %d of %ld x %ld\n", Frames, Width, std::abs(Height));
        std::printf("uncompressed  %lld bytes\ncoded         %lld bytes\n", RawBytes, CodedBytes);
        std::printf("ratio         %.1f : 1\n", double(RawBytes) / CodedBytes);
        std::printf("PSNR          %.2f dB\n", 10 * std::log10(255 * 255 * samples / SquaredError));
        std::printf("speed         %.1f frames/s, encoded and decoded\n", Frames / seconds);
    }

    std::mutex Lock;
    std::map<double, std::vector<BYTE>> InFlight;
    LONG Width = 0, Height = 0;
    int Frames = 0;
    long long RawBytes = 0, CodedBytes = 0, SquaredError = 0;
};

void RoundTrip(const wchar_t* clip, ULONG ratio) {
    Measurements result;
    Tap original([&](double time, Bytes frame) { result.OnOriginal(time, frame); });
    Tap coded([&](double, Bytes frame) { result.CodedBytes += frame.size(); });
    Tap decoded([&](double time, Bytes frame) { result.OnDecoded(time, frame); });

    const auto encoder = CreateFilter(CLSID_ZPMJ2KEncoder);
    const auto settings = QueryAs<IZPMJ2KEncoder>(encoder.Get(), IID_IMJ2KEncoder);
    Check(settings->put_CompressionRatio(ratio), "set the ratio");

    Chain chain(clip);
    chain.Append(CreateGrabber(original, MEDIASUBTYPE_RGB24));
    chain.Append(encoder);
    chain.Append(CreateGrabber(coded, MEDIASUBTYPE_ZJ2K));
    chain.Append(CreateFilter(CLSID_ZPMJ2KDecoder));
    chain.Append(CreateGrabber(decoded, MEDIASUBTYPE_RGB24));
    chain.Append(CreateFilter(CLSID_NullRenderer));
    settings->get_FrameWidth(reinterpret_cast<ULONG*>(&result.Width));
    settings->get_FrameHeight(reinterpret_cast<ULONG*>(&result.Height));

    const auto start = std::chrono::steady_clock::now();
    chain.RunToEnd();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    Check(result.Frames > 0 && result.InFlight.empty() ? S_OK : E_FAIL, "get every frame back");
    result.Print(elapsed.count());
}

}  // namespace

int wmain(int argumentCount, wchar_t** arguments) {
    if (argumentCount < 2) {
        std::fputs("usage: round_trip RATIO [CLIP.avi]\n", stderr);
        return EXIT_FAILURE;
    }
    const bool generate = argumentCount < 3;
    const wchar_t* clip = generate ? L"generated.avi" : arguments[2];
    if (generate) Check(WriteSampleClip(clip, 640, 480, 50) ? S_OK : E_FAIL, "write a clip");

    Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "initialise COM");
    RoundTrip(clip, std::wcstoul(arguments[1], nullptr, 10));
    CoUninitialize();
    return EXIT_SUCCESS;
}
