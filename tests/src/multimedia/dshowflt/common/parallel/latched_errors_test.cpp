/*
 * Checks how an error from a transform or a delivery is kept by the filter and handed back by a
 * later call. A failed transform aborts the graph and refuses frames until a flush, while a failed
 * delivery is returned upstream without an event. The parameterised tests push frames through a
 * running graph with one and with four processors, and the last one calls the setters and OnError
 * directly.
 */
#include "tests/src/multimedia/dshowflt/common/parallel/copy_filter.h"

namespace {

class LatchedError : public testing::TestWithParam<DWORD>, public CopyGraph {
protected:
    LatchedError() : CopyGraph(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(Processors, LatchedError, testing::Values(1, 4));

TEST_P(LatchedError, OfATransformAbortsTheGraphUntilAFlush) {
    Filter->Work = [](int index) { return index == 3 ? E_ACCESSDENIED : S_OK; };
    ASSERT_EQ(ConnectAndRun(), S_OK);
    // With workers, the failure of frame 3 may come back from a later push, so the range leaves
    // room for that.
    EXPECT_EQ(Push(0, 20), E_ACCESSDENIED);
    EXPECT_EQ(Graph.Events(EC_ERRORABORT), std::vector<LONG_PTR>{E_ACCESSDENIED});
    EXPECT_EQ(Sink->EndsOfStream(), 1);
    EXPECT_EQ(Push(20, 21), VFW_E_RUNTIME_ERROR);

    Flush();
    EXPECT_EQ(Push(30, 31), S_OK);
    Source->Output().DeliverEndOfStream();
    EXPECT_EQ(Sink->Indices().back(), 30);
}

TEST_P(LatchedError, OfADeliveryGoesUpstreamAlone) {
    Sink->OnFrame = [](IMediaSample* sample) {
        const int index = Frame::Read(sample).Index();
        return index == 3 || index == 30 ? E_ACCESSDENIED : S_OK;
    };
    ASSERT_EQ(ConnectAndRun(), S_OK);
    EXPECT_EQ(Push(0, 20), E_ACCESSDENIED);
    EXPECT_EQ(Push(20, 30), S_OK);

    // Neither the frame accepted after it nor the end of the stream hides a refusal.
    HRESULT hr = Push(30, 32);
    // The refusal of frame 30 may surface at frame 31 or only when the end of the stream drains
    // the workers.
    if (hr == S_OK) hr = Source->Output().DeliverEndOfStream();
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_TRUE(Graph.Events(EC_ERRORABORT).empty());
}

TEST(LatchedErrors, AreReportedOnceAndDeliveryFirst) {
    CopyGraph graph(1);
    CopyFilter& filter = *graph.Filter;
    EXPECT_EQ(filter.SetTransformError(E_FAIL), E_ABORTED_BY_THIS_FILTER);
    EXPECT_EQ(filter.SetDeliveryError(S_FALSE), E_ABORTED_BY_DOWNSTREAM_FILTER);
    // The delivery error wins, and this call clears both, so the next one returns its own
    // argument.
    EXPECT_EQ(filter.OnError(S_OK), S_FALSE);
    EXPECT_EQ(filter.OnError(E_ABORT), E_ABORT);

    filter.SetTransformError(E_FAIL);
    // A new segment drops a latched error.
    filter.NewSegment(0, 1, 1.0);
    EXPECT_EQ(filter.OnError(S_OK), S_OK);

    filter.EnableNotifyGraphOnError(FALSE);
    filter.SetTransformError(E_FAIL);
    EXPECT_EQ(filter.OnError(S_OK), E_FAIL);
    EXPECT_TRUE(graph.Graph.Events(EC_ERRORABORT).empty());

    filter.EnableNotifyGraphOnError(TRUE);
    filter.Output().SetTransformError(E_ABORT);
    EXPECT_EQ(filter.Output().OnError(S_OK), E_ABORT);
    EXPECT_EQ(graph.Graph.Events(EC_ERRORABORT), std::vector<LONG_PTR>{E_ABORT});
}

}  // namespace
