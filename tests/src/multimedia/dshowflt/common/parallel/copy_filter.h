// The smallest filter on the frame processor, and a graph with one between a source and a sink.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "src/multimedia/dshowflt/common/parallel/parallel_transform_filter.h"
#include "tests/src/multimedia/dshowflt/kit/processor_count.h"
#include "tests/src/multimedia/dshowflt/kit/sample_leak_check.h"
#include "tests/src/multimedia/dshowflt/kit/test_graph.h"
#include "tests/src/multimedia/dshowflt/kit/test_sink.h"
#include "tests/src/multimedia/dshowflt/kit/test_source.h"

class CopyFilter final : public CParallelTransformFilter<CopyFilter, CTransformFilter> {
public:
    CopyFilter() : CParallelTransformFilter(nullptr, GUID_NULL) {}
    ~CopyFilter() override {
        // Work can still be called here, because members are destroyed and base destructors run
        // after this body.
        if (OnDestruction) OnDestruction();
    }

    HRESULT SyncReceive(IMediaSample* sample) {
        // Frames still with the workers go out first, or this one would overtake them. Any result
        // but S_OK, S_FALSE included, ends the call before the new frame is touched.
        if (const HRESULT hr = DeliverEarlierFrames(); hr != S_OK) return hr;
        ComPtr<IMediaSample> output;
        RETURN_IF_FAILED(InitializeOutputSample(sample, output));
        // A failed transform is passed to DeliverFrame too, and OnError has the last word on what
        // the caller gets.
        return OnError(DeliverFrame(output.Get(), Transform(sample, output.Get())));
    }

    // Runs before each frame is copied, and gives the result. By default it takes a time that
    // makes frames finish out of order.
    std::function<HRESULT(int index)> Work = [](int index) {
        // Frames 0 to 4 take 0, 3, 1, 4 and 2 milliseconds, so frame 2 can finish before frame 1.
        Sleep(index * 3 % 5);
        return S_OK;
    };
    // Runs as the filter begins to be destroyed.
    std::function<void()> OnDestruction;

private:
    HRESULT Transform(IMediaSample* input, IMediaSample* output) override {
        const HRESULT hr = Work(Frame::Read(input).Index());
        return hr == S_OK ? CopySample(output, input) : hr;
    }
    HRESULT CheckInputType(const CMediaType&) override { return S_OK; }
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override {
        return CanWrite(input, output) ? S_OK : E_FAIL;
    }
    bool CanWrite(const CMediaType& input, const CMediaType& output) override {
        return input == output;
    }
    HRESULT BuildOutputType(const CMediaType& input, int position, CMediaType& output) override {
        return position == 0 ? output.Set(input) : VFW_S_NO_MORE_ITEMS;
    }
    LONG OutputBufferSize(const CMediaType& input, const CMediaType&) override {
        return input.lSampleSize;
    }
    DelegateSlot ChooseDelegate(IMediaSample*) override {
        // A paused filter works on the calling thread, through SyncReceive, and otherwise the
        // workers get the frame.
        return State() == State_Paused ? kSyncDelegate : kWorkerDelegate;
    }
};

inline Frame NumberedFrame(int index) {
    // 48 bytes are four rows of four pixels at three bytes each. The fill value wraps at 256, so
    // frame 257 looks like frame 1.
    return Frame::At(index, Bytes(48, BYTE(index)));
}

class CopyGraph {
public:
    explicit CopyGraph(DWORD processors) : processors_(GetModuleHandleW(nullptr), processors) {}

private:
    // Declared first and so destroyed last: its count of live objects is taken after the graph and
    // its filters have gone.
    struct LeakCheck {
        ~LeakCheck() { EXPECT_EQ(CUnknown::ObjectsActive(), 0); }
        SampleLeakCheck Samples{GetModuleHandleW(nullptr)};
    } leakCheck_;
    // Stands before Graph, because the filter must be created while the replaced processor count
    // is in force.
    ProcessorCount processors_;

public:
    HRESULT ConnectAndRun() {
        RETURN_IF_FAILED(Graph.Connect({Source, Filter, Sink}));
        return Graph.Run();
    }

    // Pushes frames until one is not accepted, and returns the last result.
    HRESULT Push(int first, int end) {
        HRESULT hr = S_OK;
        // The frame that is refused is not pushed again, and an empty range gives S_OK.
        for (int i = first; i < end && hr == S_OK; ++i) hr = Source->Push(NumberedFrame(i));
        return hr;
    }

    void Flush() {
        Source->Output().DeliverBeginFlush();
        Source->Output().DeliverEndFlush();
    }

    TestGraph Graph;
    TestSource* const Source = Graph.Add<TestSource>(VideoType(MEDIASUBTYPE_RGB24, 4, 4, 24));
    CopyFilter* const Filter = Graph.Add<CopyFilter>();
    TestSink* const Sink = Graph.Add<TestSink>();
};
