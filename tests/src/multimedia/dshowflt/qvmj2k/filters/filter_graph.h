// A graph for the filters of the built DLL, which tests reach through COM alone.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"
#include "tests/src/multimedia/dshowflt/kit/processor_count.h"
#include "tests/src/multimedia/dshowflt/kit/sample_leak_check.h"
#include "tests/src/multimedia/dshowflt/kit/test_graph.h"
#include "tests/src/multimedia/dshowflt/kit/test_sink.h"
#include "tests/src/multimedia/dshowflt/kit/test_source.h"

// Room for any coded frame of the tests.
inline constexpr LONG kCodedBufferSize = 32768;

class FilterGraph {
public:
    explicit FilterGraph(DWORD processors) : processors_(module_.Handle, processors) {}

private:
    // Outlives the graph, and then sees that the graph has let go of every object.
    struct LoadedModule {
        ~LoadedModule() {
            const auto canUnloadNow = reinterpret_cast<decltype(&DllCanUnloadNow)>(
                reinterpret_cast<void*>(GetProcAddress(Handle, "DllCanUnloadNow")));
            EXPECT_EQ(canUnloadNow(), S_OK);
            FreeLibrary(Handle);
        }
        const HMODULE Handle = LoadLibraryA(MODULE_PATH);
    } module_;
    const SampleLeakCheck samples_{module_.Handle, GetModuleHandleW(nullptr)};
    ProcessorCount processors_;

public:
    TestSource* AddSource(const CMediaType& type, LONG bufferSize = 0) {
        return Source = Graph.Add<TestSource>(type, bufferSize);
    }

    void SetRatio(ULONG ratio) {
        const auto control = QueryAs<IZPMJ2KEncoder>(Encoder, IID_IMJ2KEncoder);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->put_CompressionRatio(ratio), S_OK);
    }

    // Connects the source to the sink through the given filters, and runs.
    HRESULT RunThrough(IBaseFilter* first, IBaseFilter* second = nullptr) {
        RETURN_IF_FAILED(second ? Graph.Connect({Source, first, second, Sink})
                                : Graph.Connect({Source, first, Sink}));
        return Graph.Run();
    }

    // Pushes the frames and the end of the stream, and returns what the sink has then.
    std::vector<Frame> Send(const std::vector<Frame>& frames) {
        for (const Frame& frame : frames) EXPECT_EQ(Source->Push(frame), S_OK) << frame.Index();
        EXPECT_EQ(Source->Output().DeliverEndOfStream(), S_OK);
        EXPECT_TRUE(Graph.WaitForCompletion());
        return Sink->Frames();
    }

    TestGraph Graph;
    TestSource* Source = nullptr;
    IBaseFilter* const Encoder = Graph.Add(CLSID_ZPMJ2KEncoder);
    IBaseFilter* const Decoder = Graph.Add(CLSID_ZPMJ2KDecoder);
    TestSink* const Sink = Graph.Add<TestSink>();
};

// Runs with one worker, where frames are coded on the streaming thread, and with several.
class FilterTest : public testing::TestWithParam<DWORD>, public FilterGraph {
protected:
    FilterTest() : FilterGraph(GetParam()) {}
};
#define WITH_ONE_AND_SEVERAL_WORKERS(suite) \
    INSTANTIATE_TEST_SUITE_P(Workers, suite, testing::Values(1, 4))

inline Bytes ReferenceFile(const std::string& name) {
    std::ifstream file(TEST_DATA_DIR "/streams/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), {}};
}

inline std::vector<Frame> Repeated(const Bytes& data, int count) {
    std::vector<Frame> frames;
    for (int index = 0; index < count; ++index) frames.push_back(Frame::At(index, data));
    return frames;
}

// A codestream as a sample of `type` carries it: an ISO media sample begins with its box header.
inline Bytes InSampleOf(const CMediaType& type, Bytes codestream) {
    if (type.subtype == MEDIASUBTYPE_MJP2_ISO) {
        codestream.insert(codestream.begin(), {0, 0, 0, 0, 'j', 'p', '2', 'c'});
    }
    return codestream;
}

inline Frame NoiseFrame(const CMediaType& type, int index) {
    std::mt19937 random(index);
    Frame frame = Frame::At(index, Bytes(type.lSampleSize));
    for (BYTE& value : frame.Data) value = static_cast<BYTE>(random());
    return frame;
}

// The whole bytes of each row of a bitmap, without padding, from the top of the picture down.
inline Bytes Picture(const Bytes& bitmap, const CMediaType& type, LONG width = 0) {
    const BITMAPINFOHEADER& header = VideoInfo(type).bmiHeader;
    const LONG rows = BitmapRows(header);
    const LONG stride = type.lSampleSize / rows;
    const bool bottomUp = header.biCompression == BI_RGB && header.biHeight > 0;
    Bytes picture;
    EXPECT_EQ(bitmap.size(), type.lSampleSize);
    for (LONG row = 0; row < rows && bitmap.size() >= type.lSampleSize; ++row) {
        const auto start = bitmap.begin() + stride * (bottomUp ? rows - 1 - row : row);
        picture.insert(picture.end(), start,
                       start + (width ? width : header.biWidth) * header.biBitCount / 8);
    }
    return picture;
}

// Has the allocator hand out one buffer that begins with a page which cannot be written.
inline void SpoilBuffer(TestAllocator& allocator, int which) {
    allocator.Alignment = 4096;  // No other buffer may share the page.
    allocator.OnBuffer = [which](int index, IMediaSample* sample) {
        BYTE* buffer = nullptr;
        DWORD before = 0;
        sample->GetPointer(&buffer);
        EXPECT_TRUE(
            VirtualProtect(buffer, 1, index == which ? PAGE_NOACCESS : PAGE_READWRITE, &before));
    };
}
