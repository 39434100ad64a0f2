/*
 * Drives the copying filter in graphs to check that frames worked on by several threads come out
 * complete and in order, and that their buffers are given back. The tests push numbered frames,
 * set how long Work takes for each, and compare what arrives with what was sent across pauses,
 * seeks, flushes and stops. Some run with one processor and with four, and others set the
 * processors, the buffers or the supply of threads themselves. A push can return while its frame
 * is still in work, so many tests send an end of stream before they read the sink.
 */
#include <qedit.h>

#include <future>
#include <mutex>

#include "tests/src/multimedia/dshowflt/common/parallel/copy_filter.h"

namespace {

using namespace std::chrono_literals;

constexpr CLSID kSampleGrabber{
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr CLSID kNullRenderer{
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// Notes what passes the Sample Grabber.
class Grabbed final : public CUnknown, public ISampleGrabberCB {
public:
    DELEGATE_IUNKNOWN
    STDMETHODIMP BufferCB(double, BYTE*, LONG) override { return S_OK; }
    STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
        const Frame frame = Frame::Read(sample);
        // The bytes must be those that the index calls for, so a frame that carries another
        // frame's picture fails here.
        EXPECT_EQ(frame.Data, NumberedFrame(frame.Index()).Data);
        // Samples arrive on a streaming thread while the test's thread reads the list.
        const std::lock_guard lock(lock_);
        indices_.push_back(frame.Index());
        return S_OK;
    }

    std::vector<int> Indices() {
        const std::lock_guard lock(lock_);
        return indices_;
    }
    void WaitForMore(std::size_t count) {
        // The target is relative: if 35 frames have passed and 20 more are asked for, the loop
        // ends at 55. It has no time limit.
        for (count += Indices().size(); Indices().size() < count;) Sleep(1);
    }

private:
    std::mutex lock_;
    std::vector<int> indices_;
};

// The first frame of each run of consecutive frames.
std::vector<int> StartsOfRuns(const std::vector<int>& indices) {
    std::vector<int> starts;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // The indices 0, 1, 2, 200000, 200001 give 0 and 200000. A lost, repeated or swapped frame
        // starts a run too: 0, 1, 3 gives 0 and 3.
        if (i == 0 || indices[i] != indices[i - 1] + 1) starts.push_back(indices[i]);
    }
    return starts;
}

class ParallelFilter : public testing::TestWithParam<DWORD>, public CopyGraph {
protected:
    ParallelFilter() : CopyGraph(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(Processors, ParallelFilter, testing::Values(1, 4));

TEST_P(ParallelFilter, KeepsOrderThroughEveryChangeOfState) {
    // So many frames that the source is still playing at each pause and seek below.
    constexpr int kEnd = 1'000'000;
    // The Sample Grabber and the Null Renderer take the place of the usual sink in this test.
    Graph.Builder->RemoveFilter(Sink);
    IBaseFilter* grabber = Graph.Add(kSampleGrabber);
    ASSERT_EQ(Graph.Connect({Source, Filter, grabber, Graph.Add(kNullRenderer)}), S_OK);
    const ComPtr grabbed(new Grabbed);
    // The 0 selects SampleCB, which gets the sample itself, and not BufferCB.
    QueryAs<ISampleGrabber>(grabber, __uuidof(ISampleGrabber))->SetCallback(grabbed.Get(), 0);
    Source->Play(kEnd, [](int index, IMediaSample* s) { NumberedFrame(index).WriteTo(s); });

    const auto runAWhile = [&] {
        EXPECT_EQ(Graph.Run(), S_OK);
        grabbed->WaitForMore(20);
    };
    EXPECT_EQ(Graph.Pause(), S_OK);
    runAWhile();
    EXPECT_EQ(Graph.Pause(), S_OK);
    runAWhile();
    // The three seeks come in three states: running here, then paused, then stopped.
    Source->Seek(200'000);
    runAWhile();
    EXPECT_EQ(Graph.Pause(), S_OK);
    Source->Seek(400'000);
    runAWhile();
    EXPECT_EQ(Graph.Stop(), S_OK);
    Source->Seek(kEnd - 30);
    EXPECT_EQ(Graph.Run(), S_OK);
    ASSERT_TRUE(Graph.WaitForCompletion());

    // The seeks alone may start a new run. A frame lost or repeated at a pause would add another
    // entry.
    EXPECT_EQ(StartsOfRuns(grabbed->Indices()), (std::vector{0, 200'000, 400'000, kEnd - 30}));
    EXPECT_EQ(grabbed->Indices().back(), kEnd - 1);
}

TEST_P(ParallelFilter, LetsNeitherAPauseNorASegmentOvertakeFrames) {
    std::vector<int> beforeSegment;
    // At 20 milliseconds each, frames are still in work when the segment and later the pause
    // arrive.
    Filter->Work = [](int) { return Sleep(20), S_OK; };
    // Notes what the sink has at the moment the segment reaches it, which must be all three frames
    // pushed before it.
    Sink->OnSegment = [&](REFERENCE_TIME) { beforeSegment = Sink->Indices(); };
    ASSERT_EQ(ConnectAndRun(), S_OK);
    EXPECT_EQ(Push(0, 3), S_OK);
    Source->Output().DeliverNewSegment(0, 1, 1.0);
    EXPECT_EQ(beforeSegment, Range(0, 3));
    EXPECT_EQ(Push(3, 6), S_OK);
    Graph.Pause();
    // The paused filter takes frame 6 on this thread and delivers frames 3 to 5 first, so the sink
    // can be checked without an end of stream.
    EXPECT_EQ(Push(6, 7), S_OK);
    EXPECT_EQ(Sink->Indices(), Range(0, 7));
}

TEST_P(ParallelFilter, WaitsForHeldBuffersUntilOneReturnsOrAFlushOrAStop) {
    std::mutex lock;
    std::vector<ComPtr<IMediaSample>> held;
    // The temporary lock lives until the end of the full expression, so the list is cleared while
    // it is held.
    const auto letGo = [&] { std::lock_guard{lock}, held.clear(); };
    Sink->OnFrame = [&](IMediaSample* sample) {
        // Keeping a reference keeps the buffer from its allocator, and so the filter runs out of
        // buffers after a known number of frames.
        return std::lock_guard{lock}, held.emplace_back(sample), S_OK;
    };
    ASSERT_EQ(ConnectAndRun(), S_OK);
    const int buffers = Filter->BufferCount();
    const auto pushUntilBlocked = [&](int first, int end) {
        // The range is captured by value, because the push goes on after this lambda has returned.
        auto result = std::async(std::launch::async, [=, this] { return Push(first, end); });
        EXPECT_EQ(result.wait_for(200ms), std::future_status::timeout);
        return result;
    };

    // One frame more than there are buffers: the last has to wait until the sink lets go.
    auto pushed = pushUntilBlocked(0, buffers + 1);
    ASSERT_TRUE(Sink->WaitForFrames(buffers));
    letGo();
    EXPECT_EQ(pushed.get(), S_OK);

    // With 6 buffers, frame 6 holds one already and frames 7 to 11 take the other five, so frame
    // 12 blocks until the flush refuses it.
    pushed = pushUntilBlocked(buffers + 1, 100);
    ASSERT_TRUE(Sink->WaitForFrames(2 * buffers));
    Filter->Input().BeginFlush();
    EXPECT_EQ(pushed.get(), S_FALSE);
    Filter->Input().EndFlush();

    letGo();
    // The frame that the flush refused is sent again, which is why the sink ends up with an
    // unbroken range.
    pushed = pushUntilBlocked(2 * buffers, 100);
    ASSERT_TRUE(Sink->WaitForFrames(3 * buffers));
    EXPECT_EQ(Graph.Stop(), S_OK);
    // A stop makes the blocked push fail, where the flush above gave S_FALSE.
    EXPECT_TRUE(FAILED(pushed.get()));
    EXPECT_EQ(Sink->Indices(), Range(0, 3 * buffers));
    // The sink's own references must go before the allocator can count no buffer in use.
    letGo();
    EXPECT_EQ(Sink->Allocator->BuffersInUse(), 0);
}

TEST(FrameProcessor, WorksOnAsManyFramesAtOnceAsThereAreProcessors) {
    CopyGraph graph(4);
    std::atomic<int> atWork = 0;
    graph.Filter->Work = [&](int) {
        // Each call waits until four are inside at once, so with fewer workers this loop would not
        // end.
        for (++atWork; atWork < 4;) Sleep(1);
        return S_OK;
    };
    ASSERT_EQ(graph.ConnectAndRun(), S_OK);
    EXPECT_EQ(graph.Push(0, 4), S_OK);
    // Waits for the frames still in work, so the list below is complete.
    graph.Source->Output().DeliverEndOfStream();
    EXPECT_EQ(graph.Sink->Indices(), Range(0, 4));
}

TEST(FrameProcessor, GivesAWorkerThatFinishesOutOfTurnAnotherFrame) {
    CopyGraph graph(4);
    std::atomic<int> finished = 0;
    std::atomic<bool> overtaken = false;
    graph.Filter->Work = [&](int index) {
        if (index > 0) return ++finished, S_OK;
        // The three other workers code frames 1 to 3, and then 4 and 5 as well.
        for (int waited = 0; waited < 5000 && finished < 5; ++waited) Sleep(1);
        // The wait for the others is limited, so a pool that holds its workers back fails the
        // check below and doesn't hang the test.
        overtaken = finished >= 5;
        return S_OK;
    };
    ASSERT_EQ(graph.ConnectAndRun(), S_OK);
    EXPECT_EQ(graph.Push(0, 8), S_OK);
    graph.Source->Output().DeliverEndOfStream();
    EXPECT_TRUE(overtaken);
    EXPECT_EQ(graph.Sink->Indices(), Range(0, 8));
}

TEST(FrameProcessor, TakesAnImplausibleProcessorCountForOne) {
    // Sixteen is the highest count taken as it stands: 17 gives one worker, and so does 0.
    for (const auto& [processors, workers] : {std::pair{0, 1}, {16, 16}, {17, 1}}) {
        EXPECT_EQ(CopyGraph(processors).Filter->ThreadCount(), workers);
    }
}

TEST(FrameProcessor, LosesNoFrameWhateverTheAllocatorGrants) {
    // Four workers ask for six buffers.
    for (const LONG buffers : {1, 4, 6, 64, 300}) {
        SCOPED_TRACE(buffers);
        CopyGraph graph(4);
        graph.Sink->Allocator->Buffers = buffers;
        // Makes the connection use the sink's allocator, whose grant is what this test varies.
        graph.Sink->InsistsOnAllocator = true;
        // While the first frame is in work, the other workers could run far ahead of it.
        graph.Filter->Work = [](int index) { return Sleep(index % 100 == 0 ? 50 : 0), S_OK; };
        ASSERT_EQ(graph.ConnectAndRun(), S_OK);
        // A grant of 1 or 4 still has to end in 6 buffers, while 64 and 300 are used in full.
        EXPECT_EQ(graph.Filter->BufferCount(), std::max<LONG>(buffers, 6));
        EXPECT_EQ(graph.Push(0, 250), S_OK);
        graph.Source->Output().DeliverEndOfStream();
        EXPECT_EQ(graph.Sink->Indices(), Range(0, 250));
    }
}

TEST(FrameProcessor, ReleasesTheFramesInFlightAtAFlushOrAStop) {
    CopyGraph graph(4);
    // Frames 0 and 20 take 200 milliseconds and are still in work at the flush and at the stop,
    // while 11 to 18 finish quickly.
    graph.Filter->Work = [](int index) { return Sleep(index % 10 == 0 ? 200 : 0), S_OK; };
    ASSERT_EQ(graph.ConnectAndRun(), S_OK);
    EXPECT_EQ(graph.Push(0, 1), S_OK);
    graph.Flush();
    EXPECT_EQ(graph.Push(11, 19), S_OK);
    graph.Source->Output().DeliverEndOfStream();
    EXPECT_EQ(graph.Push(20, 21), S_OK);
    graph.Graph.Stop();
    // Frames 0 and 20 are released without being delivered, and the end of stream has brought out
    // the eight between them.
    EXPECT_EQ(graph.Sink->Indices(), Range(11, 19));
    EXPECT_EQ(graph.Sink->Allocator->BuffersInUse(), 0);
}

TEST(FrameProcessor, StopsAFilterThatIsReleasedWhileItRuns) {
    const ProcessorCount processors(GetModuleHandleW(nullptr), 4);
    std::atomic<bool> destroyed = false;
    std::atomic<int> atWork = 0;
    std::atomic<int> atWorkWhileDestroyed = 0;
    ComPtr filter(new CopyFilter);
    filter->OnDestruction = [&] { destroyed = true; };
    {
        // The neighbours are in the graph, and the filter is held by the test alone.
        TestGraph graph;
        TestSource* const source = graph.Add<TestSource>(VideoType(MEDIASUBTYPE_RGB24, 4, 4, 24));
        TestSink* const sink = graph.Add<TestSink>();
        // The filter is outside the graph, so its pins are connected directly.
        ASSERT_EQ(
            PinOf(source, PINDIR_OUTPUT)->Connect(PinOf(filter.Get(), PINDIR_INPUT).Get(), nullptr),
            S_OK);
        ASSERT_EQ(
            PinOf(filter.Get(), PINDIR_OUTPUT)->Connect(PinOf(sink, PINDIR_INPUT).Get(), nullptr),
            S_OK);
        // The graph can't start a filter that it doesn't hold, so it is started by hand, before
        // the source can send anything.
        ASSERT_EQ(filter->Run(0), S_OK);
        ASSERT_EQ(graph.Run(), S_OK);
        const FrameWorkerPool* pool = filter->Pool();
        ASSERT_NE(pool, nullptr);
        // Each call stays in work until the pool stops or the filter's destructor begins,
        // whichever it sees first.
        filter->Work = [&, pool](int) {
            ++atWork;
            while (!destroyed && !pool->IsStopping()) Sleep(1);
            if (destroyed) ++atWorkWhileDestroyed;
            return S_OK;
        };
        EXPECT_EQ(source->Push(NumberedFrame(0)), S_OK);
        EXPECT_EQ(source->Push(NumberedFrame(1)), S_OK);
        while (atWork < 2) Sleep(1);
        // They let go of the filter's pins, which leaves the test the last reference.
        for (IBaseFilter* neighbour : std::initializer_list<IBaseFilter*>{source, sink}) {
            // The neighbours alone are stopped. The filter still runs, with two frames in work,
            // when its last reference goes.
            ASSERT_EQ(neighbour->Stop(), S_OK);
        }
        ASSERT_EQ(PinOf(source, PINDIR_OUTPUT)->Disconnect(), S_OK);
        ASSERT_EQ(PinOf(sink, PINDIR_INPUT)->Disconnect(), S_OK);
    }
    filter.Reset();
    EXPECT_TRUE(destroyed);
    // The workers must have left Work before the destructor's body began, or one of them would
    // have been counted.
    EXPECT_EQ(atWorkWhileDestroyed, 0);
    EXPECT_EQ(CUnknown::ObjectsActive(), 0);
}

int threadsLeft = 0;

HANDLE WINAPI CreateFewThreads(SECURITY_ATTRIBUTES* security, SIZE_T stack,
                               LPTHREAD_START_ROUTINE entry, void* argument, DWORD flags,
                               DWORD* id) {
    // The count goes on below zero, so once it is used up each further request is refused.
    if (threadsLeft-- <= 0) return nullptr;
    // CreateThread is replaced in this module and would lead back here, so the thread is made
    // through CreateRemoteThread on the own process.
    return CreateRemoteThread(GetCurrentProcess(), security, stack, entry, argument, flags, id);
}

TEST(FrameProcessor, CarriesOnWithTheThreadsThatItCanGet) {
    for (const int threads : {0, 2}) {
        SCOPED_TRACE(threads);  // Before the shortage: its first use starts a thread.
        const ReplacedImport scarce(GetModuleHandleW(nullptr), "CreateThread", CreateFewThreads);
        threadsLeft = threads;
        CopyGraph graph(4);
        ASSERT_EQ(graph.ConnectAndRun(), S_OK);
        // One thread is enough for a pool. With none there is no pool, and the frames must still
        // get through.
        EXPECT_EQ(graph.Filter->Pool() != nullptr, threads > 0);
        EXPECT_EQ(graph.Push(0, 20), S_OK);
        graph.Source->Output().DeliverEndOfStream();
        graph.Flush();  // After which no thread at all is to be had.
        EXPECT_EQ(graph.Push(20, 40), S_OK);
        EXPECT_EQ(graph.Sink->Indices(), Range(0, 40));
    }
}

TEST(FrameProcessor, DropsAnOverlongSampleUnlessTheSourceHasEnlargedItsBuffers) {
    CopyGraph graph(4);
    // Gives the sink's buffers room for the long sample, so that its size matters on the input
    // side alone.
    graph.Sink->Allocator->ExtraBytes = 100;
    ASSERT_EQ(graph.ConnectAndRun(), S_OK);
    EXPECT_EQ(graph.Push(0, 3), S_OK);

    ALLOCATOR_PROPERTIES larger{1, 100, 1, 0};
    // One buffer of 100 bytes, where a frame of the connected type has 48.
    ALLOCATOR_PROPERTIES granted{};
    ComPtr<IMemAllocator> allocator(new TestAllocator);
    ComPtr<IMediaSample> stranger;
    allocator->SetProperties(&larger, &granted);
    allocator->Commit();
    ASSERT_EQ(allocator->GetBuffer(stranger.Put(), nullptr, nullptr, 0), S_OK);
    Frame::At(99, Bytes(100)).WriteTo(stranger.Get());
    // The long sample is dropped, yet the source gets S_OK. The quality event is the sign that a
    // frame was lost.
    EXPECT_EQ(graph.Source->Output().Deliver(stranger.Get()), S_OK);
    EXPECT_EQ(graph.Graph.Events(EC_QUALITY_CHANGE).size(), 1u);
    // Its buffer goes back to the allocator that the next call lets go of.
    stranger.Reset();

    // From here on the pointer is the allocator of the filter's own input connection.
    graph.Filter->Input().GetAllocator(allocator.Put());
    // An allocator's properties can't be changed while it is committed.
    allocator->Decommit();
    ASSERT_EQ(allocator->SetProperties(&larger, &granted), S_OK);
    allocator->Commit();
    EXPECT_EQ(graph.Source->Push(Frame::At(3, Bytes(100, 3))), S_OK);
    graph.Source->Output().DeliverEndOfStream();
    // Frame 99 is missing and frame 3, just as long, has arrived, because the input's own buffers
    // had grown before it.
    ASSERT_EQ(graph.Sink->Indices(), Range(0, 4));
    EXPECT_EQ(graph.Sink->Frames().back().Data, Bytes(100, 3));
}

}  // namespace
