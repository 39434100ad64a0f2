#include <dshow.h>
#include <qedit.h>

#include "examples/sample_clip.h"
#include "tests/src/multimedia/dshowflt/kit/test_graph.h"
#include "tests/src/multimedia/dshowflt/kit/test_sink.h"
#include "tests/src/multimedia/dshowflt/kit/test_source.h"
#include "tests/src/multimedia/dshowflt/qvmj2k/module_fixture.h"

extern "C" const CLSID CLSID_SampleGrabber;

namespace {

class RatioChange : public ModuleFixture {
protected:
    const Bytes picture_ = DrawSampleFrame(96, 64, 0);
    TestGraph graph_;
    TestSource* const source_ = graph_.Add<TestSource>(VideoType(MEDIASUBTYPE_RGB24, 96, 64, 24));
    IBaseFilter* const filter_ = graph_.Add(CLSID_ZPMJ2KEncoder);
    TestSink* const sink_ = graph_.Add<TestSink>();
    const ComPtr<IZPMJ2KEncoder> encoder_ = QueryAs<IZPMJ2KEncoder>(filter_, IID_IMJ2KEncoder);
};

TEST_F(RatioChange, RunningGraphGoesOnWithFramesOfTheNewSize) {
    IBaseFilter* const tap = graph_.Add(CLSID_SampleGrabber);
    const auto grabber = QueryAs<ISampleGrabber>(tap, IID_ISampleGrabber);
    grabber->SetBufferSamples(TRUE);
    ASSERT_EQ(graph_.Connect({source_, filter_, tap, graph_.Add(CLSID_ZPMJ2KDecoder), sink_}),
              S_OK);
    source_->Play(INT_MAX, [&](int index, IMediaSample* sample) {
        Frame::At(index, picture_).WriteTo(sample);
    });
    ASSERT_HRESULT_SUCCEEDED(graph_.Run());

    for (const int ratio : {15, 1, 35}) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(encoder_->put_CompressionRatio(ratio), S_OK);
        ASSERT_TRUE(sink_->WaitForFrames(sink_->Frames().size() + 20));
        OAFilterState state = State_Stopped;
        graph_.Control->GetState(INFINITE, &state);
        EXPECT_EQ(state, State_Running);
        EXPECT_EQ(sink_->Frames().back().Data == picture_, ratio == 1);

        const LONG budget = picture_.size() / ratio;
        LONG size = 0;
        grabber->GetCurrentBuffer(&size, nullptr);
        if (ratio > 1) {
            EXPECT_LE(size, budget);
            EXPECT_GT(size, budget * 3 / 4);
        }
    }
    graph_.Stop();
    EXPECT_EQ(desktop_.Shown(), Texts());
}

TEST_F(RatioChange, RefusalDownstreamIsShownToTheUser) {
    ASSERT_EQ(graph_.Connect({source_, filter_, sink_}), S_OK);
    ULONG width = 0, frameTime = 0;
    encoder_->get_FrameWidth(&width);
    encoder_->get_AvgTimePerFrame(&frameTime);
    EXPECT_EQ(width, 96u);
    EXPECT_EQ(frameTime, kFrameTime);

    sink_->Accepts = [](const CMediaType&) { return false; };
    EXPECT_EQ(encoder_->put_QualityFactor(HighCompression), S_OK);
    EXPECT_EQ(desktop_.Shown(), Texts{"box Fail: The down stream filter refused the change.\r"
                                      "You can try changing the display mode to 24 or 32-bit"});
    EXPECT_EQ(RatioOf(encoder_), 140u);
}

}  // namespace
