// Input types whose bitmap header contradicts the rest of the type, offered to both filters when
// they connect and in mid-stream.
#include "tests/src/multimedia/dshowflt/qvmj2k/filters/filter_graph.h"

namespace {

struct Input {
    const char* Name;
    IBaseFilter* const FilterGraph::*Filter;
    CMediaType Type;
    LONG BufferSize;
    Frame (*FrameAt)(int index);
};

const Input kInputs[] = {
    {"encoder", &FilterGraph::Encoder, VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24), 64 * 48 * 3,
     [](int index) { return NoiseFrame(VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24), index); }},
    {"decoder", &FilterGraph::Decoder, VideoType(MEDIASUBTYPE_ZJ2K, 67, 45, 24), kCodedBufferSize,
     [](int index) { return Frame::At(index, ReferenceFile("rgb-reversible.j2c")); }},
};

BITMAPINFOHEADER& Header(const CMediaType& type) {
    return VideoInfo(type).bmiHeader;
}
LONG Rows(const CMediaType& type) {
    return static_cast<LONG>(BitmapRows(Header(type)));
}

struct Change {
    const char* Name;
    void (*Apply)(CMediaType& type);
    bool Accepted;
};

// What real sources send, and then what no picture can be.
const Change kChanges[] = {
    {"none", [](CMediaType&) {}, true},
    {"no image size", [](CMediaType& type) { Header(type).biSizeImage = 0; }, true},
    {"no sample size", [](CMediaType& type) { type.SetSampleSize(0); }, true},
    {"rectangles of the whole picture",
     [](CMediaType& type) {
         VideoInfo(type).rcSource =
             VideoInfo(type).rcTarget = {0, 0, Header(type).biWidth, Rows(type)};
     },
     true},
    {"rectangles within the picture",
     [](CMediaType& type) {
         VideoInfo(type).rcSource = {0, 0, 32, 24};
         VideoInfo(type).rcTarget = {8, 4, 40, 28};
     },
     true},
    {"a made-up compression", [](CMediaType& type) { Header(type).biCompression = 0xDEADBEEF; },
     false},
    {"the compression of the other filter's input",
     [](CMediaType& type) {
         DWORD& compression = Header(type).biCompression;
         compression = compression == BI_RGB ? MEDIASUBTYPE_ZJ2K.Data1 : BI_RGB;
     },
     false},
    {"a header of no size", [](CMediaType& type) { Header(type).biSize = 0; }, false},
    {"a header shorter than its fields", [](CMediaType& type) { Header(type).biSize = 39; }, false},
    {"a header beyond the block", [](CMediaType& type) { Header(type).biSize = 0xFFFFFFFF; },
     false},
    {"a header just beyond the block", [](CMediaType& type) { Header(type).biSize = 41; }, false},
    {"no planes", [](CMediaType& type) { Header(type).biPlanes = 0; }, false},
    {"a source far beyond the picture",
     [](CMediaType& type) {
         VideoInfo(type).rcSource = {0, 0, 100000, 100000};
     },
     false},
    {"a source one row below the picture",
     [](CMediaType& type) {
         VideoInfo(type).rcSource = {0, 1, 32, Rows(type) + 1};
     },
     false},
    {"a target left of the picture",
     [](CMediaType& type) {
         VideoInfo(type).rcTarget = {-1, 0, 32, 24};
     },
     false},
    {"an inverted target",
     [](CMediaType& type) {
         VideoInfo(type).rcTarget = {32, 24, 0, 0};
     },
     false},
};

CMediaType Changed(const Input& input, const Change& change) {
    CMediaType type = input.Type;
    change.Apply(type);
    return type;
}

TEST(InputTypes, ThatContradictThemselvesAreRefusedWhenConnecting) {
    for (const Input& input : kInputs) {
        for (const Change& change : kChanges) {
            FilterGraph graph(1);
            graph.AddSource(Changed(input, change), input.BufferSize);
            const HRESULT hr = graph.Graph.Connect({graph.Source, graph.*input.Filter, graph.Sink});
            EXPECT_EQ(hr == S_OK, change.Accepted) << input.Name << ", " << change.Name;
        }
    }
}

TEST(InputTypes, ThatContradictThemselvesAbortTheStreamThatTheyArriveIn) {
    for (const Input& input : kInputs) {
        for (const Change& change : kChanges) {
            SCOPED_TRACE(std::string(input.Name) + ", " + change.Name);
            FilterGraph graph(1);
            graph.AddSource(input.Type, input.BufferSize);
            ASSERT_EQ(graph.RunThrough(graph.*input.Filter), S_OK);
            Frame retyped = input.FrameAt(1);
            retyped.Type = Changed(input, change);
            EXPECT_EQ(graph.Source->Push(input.FrameAt(0)), S_OK);
            EXPECT_EQ(graph.Source->Push(retyped),
                      change.Accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
            EXPECT_EQ(graph.Sink->Indices(), change.Accepted ? Range(0, 2) : Range(0, 1));
            EXPECT_EQ(graph.Graph.Events(EC_ERRORABORT).size(), change.Accepted ? 0u : 1u);
        }
    }
}

}  // namespace
