/*
 * Runs the graph helpers on a connected chain of source, copy filter and sink. The tests look
 * filters up by class and name, follow the chain upstream for a frame rate, read the trace output
 * and copy properties between samples. Some of them add filters or overwrite the media types of
 * connected pins, so the order of steps within a test matters.
 */
#include "src/multimedia/dshowflt/common/graph/graph_queries.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "src/multimedia/dshowflt/common/graph/filter_naming.h"
#include "src/multimedia/dshowflt/common/graph/graph_traces.h"
#include "src/multimedia/dshowflt/common/graph/sample_properties.h"
#include "tests/src/multimedia/dshowflt/common/parallel/copy_filter.h"
#include "tests/src/multimedia/dshowflt/common/trace/debugger.h"

namespace {

// The copy graph also sees to it that every reference is given back.
class GraphQueries : public testing::Test, public CopyGraph {
protected:
    GraphQueries() : CopyGraph(1) { EXPECT_EQ(Graph.Connect({Source, Filter, Sink}), S_OK); }

    // The prefix "general " records a true result, so that one comparison covers both the name and
    // the return value. The size must not exceed MAX_PATH, the length of the buffer.
    static std::string DisplayName(IBaseFilter* filter, int size = MAX_PATH) {
        char name[MAX_PATH];
        return GetFilterDisplayName(filter, name, size) ? std::string("general ") + name : name;
    }
};

TEST_F(GraphQueries, FindFiltersByClassAndName) {
    IFilterGraph* graph = Graph.Builder.Get();
    EXPECT_FALSE(GraphHasFilterOfClass(graph, CLSID_AsyncReader));
    EXPECT_FALSE(GraphHasFilterNamed(graph));
    // The size includes the terminator: 11 characters and a null make 12.
    EXPECT_EQ(DisplayName(Graph.Add(CLSID_AsyncReader), 12), "File Source");
    EXPECT_TRUE(GraphHasFilterOfClass(graph, CLSID_AsyncReader));
    EXPECT_FALSE(GraphHasFamilyFilter(graph));

    // This sink is not in a graph yet, so it has no name there and the general one is reported.
    // Once it is added under a name, that name is used, cut to 4 characters by a size of 5.
    const ComPtr named(new TestSink);
    EXPECT_EQ(DisplayName(named.Get()), "general ZEPH Multimedia Component");
    graph->AddFilter(named.Get(), kFamilyFilterName);
    EXPECT_EQ(DisplayName(named.Get(), 5), "ZEPH");
    EXPECT_TRUE(GraphHasFilterNamed(graph));
    EXPECT_TRUE(IsPinOnFilterNamed(&named->Input(), kFamilyFilterName));
    EXPECT_FALSE(IsPinOnFilterNamed(&Sink->Input(), kFamilyFilterName));
}

TEST_F(GraphQueries, TheFrameRateIsSoughtUpstream) {
    CMediaType untimed = Source->Type;
    VideoInfo(untimed).AvgTimePerFrame = 0;
    // Both ends of the last connection lose their frame time, so the search has to go on through
    // the filter to the connection before it. There it finds 25 frames a second.
    Sink->Input().SetCurrentMediaType(untimed);
    Filter->GetPin(1)->SetCurrentMediaType(untimed);
    double rate = 0;
    EXPECT_EQ(FindUpstreamFrameRate(Sink, &rate), S_OK);
    EXPECT_EQ(rate, 25);

    EXPECT_EQ(GetPinMajorTypeClass(&Source->Output()), MajorTypeClass::Video);
    // Disconnecting the filter's input must free the source's output as well, which the next two
    // checks look at.
    DisconnectBasePin(Filter->GetPin(0));
    EXPECT_EQ(GetPinMajorTypeClass(&Source->Output()), MajorTypeClass::Unconnected);
    EXPECT_EQ(FrameRateFromPin(&Source->Output(), &rate), VFW_E_NOT_CONNECTED);
}

TEST_F(GraphQueries, TracesNameEveryFilter) {
    Debugger debugger;
    Graph.Add(CLSID_AsyncReader);
    TraceContainingGraph("here", &Sink->Input());
    const std::string output = debugger.Take();
    EXPECT_TRUE(output.starts_with("\r\nTraceContainingGraph: here. PinName=Input, FilterName="));
    EXPECT_NE(output.find("0020AF0BA770}, Name2=File Source"), output.npos) << output;
    // Four filters are in the graph, the three of the chain and the file reader, with one line for
    // each besides two other line ends.
    EXPECT_EQ(std::ranges::count(output, '\n'), 2 + 4);
}

TEST_F(GraphQueries, SamplePropertiesAreCopiedAsChosen) {
    std::vector<ComPtr<TestAllocator>> allocators;  // They must outlive their samples.
    const auto makeSample = [&](LONG size) {
        // The reference holds only until the next call, when the vector may grow and move its
        // elements.
        const auto& allocator = allocators.emplace_back(new TestAllocator);
        ALLOCATOR_PROPERTIES request = {1, size, 1, 0}, granted;
        ComPtr<IMediaSample> sample;
        allocator->SetProperties(&request, &granted);
        allocator->Commit();
        allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0);
        // The sample is still out at this point; an allocator frees its memory only after the last
        // buffer has come back.
        allocator->Decommit();
        return sample;
    };
    const auto source = makeSample(100), target = makeSample(200), small = makeSample(99);
    // Frame 30 at 25 frames a second starts at 30 / 25 = 1.2 s and ends 0.04 s later, the times
    // expected below.
    Frame frame = Frame::At(30, Bytes(100, 9));
    frame.Preroll = true;
    frame.WriteTo(source.Get());

    Debugger debugger;
    EXPECT_EQ(CopySampleProperties(source.Get(), target.Get(), kSampleData | kSamplePreroll), S_OK);
    EXPECT_EQ(Frame::Read(target.Get()).Data, frame.Data);
    // The target holds 200 bytes but reports the 100 that were copied, and the time stays unset
    // because its flag was not passed.
    EXPECT_STREQ(FormatSampleInfo(target.Get()), "NO TIME, 100, Preroll");
    EXPECT_EQ(CopySampleProperties(source.Get(), target.Get(), ~0u), S_OK);
    EXPECT_STREQ(FormatSampleInfo(target.Get()), "1.200s, 100, Preroll, Sync");
    EXPECT_STREQ(FormatSampleTimes(target.Get()), "1.200s, 1.240s");
    // The 100 bytes of the source do not fit into 99, so the copy is refused.
    EXPECT_EQ(CopySampleProperties(source.Get(), small.Get(), kSampleData), E_UNEXPECTED);
}

}  // namespace
