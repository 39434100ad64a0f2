/*
 * Sends clips through the encoder and decoder together and compares what comes out with what went
 * in, with one worker and with four. The first tests go through InputTypes with a new graph for
 * each type, checking exact pixels at ratio 1 and coded sizes at ratio 8. The others cover what
 * passes between the ends of the graph: a renderer's error going back to the source, seeking and
 * stopping while no buffer is free, and seeking in an AVI file. The sink keeps its frames across a
 * stop or a seek, so the expected counts add up over both passes.
 */
#include <filesystem>

#include "examples/sample_clip.h"
#include "tests/src/multimedia/dshowflt/qvmj2k/filters/filter_graph.h"

namespace {

// Holds no graph, unlike FilterTest, because the tests build one for each input type.
class RoundTrip : public testing::TestWithParam<DWORD> {};
WITH_ONE_AND_SEVERAL_WORKERS(RoundTrip);

// Odd widths give rows with padding, and negative heights give rows from the top down. The 12-bit
// type is 66 wide because 66 * 12 / 8 is 99 whole bytes, while a row of 67 would end within a
// byte, which Picture cannot cut out. Later tests take the first entry as their ordinary RGB type.
std::vector<CMediaType> InputTypes() {
    const Bytes extension(sizeof(GrayFormatExtension));
    return {
        VideoType(MEDIASUBTYPE_RGB24, 67, 45, 24),
        VideoType(MEDIASUBTYPE_RGB24, 67, -45, 24),
        VideoType(MEDIASUBTYPE_RGB24, 1, 1, 24),
        VideoType(MEDIASUBTYPE_RGB8, 67, 45, 8),
        VideoType(MEDIASUBTYPE_ZGRY, 66, 45, 12, extension),
        VideoType(MEDIASUBTYPE_ZGRY, 67, 45, 16, extension),
        VideoType(MEDIASUBTYPE_ZGRY, 67, -45, 16, extension),
    };
}

std::string Describe(const CMediaType& type) {
    const BITMAPINFOHEADER& header = VideoInfo(type).bmiHeader;
    return testing::PrintToString(std::tuple(header.biWidth, header.biHeight, header.biBitCount));
}

std::vector<Frame> NoiseClip(const CMediaType& type) {
    std::vector<Frame> clip;
    for (const int index : Range(0, 9)) clip.push_back(NoiseFrame(type, index));
    // From here the clip varies what a sample may lack or carry: no stop time, no times at all, a
    // discontinuity, and no sync point.
    clip[2].Stop.reset();
    clip[3].Start = clip[3].Stop = std::nullopt;
    clip[4].Discontinuity = true;
    clip[5].SyncPoint = false;
    return clip;
}

// Noise, which is larger coded than raw.
TEST_P(RoundTrip, IsExactWhenLossless) {
    for (const CMediaType& type : InputTypes()) {
        SCOPED_TRACE(Describe(type));
        FilterGraph graph(GetParam());
        graph.AddSource(type);
        graph.SetRatio(1);
        ASSERT_EQ(graph.RunThrough(graph.Encoder, graph.Decoder), S_OK);
        const CMediaType decoded = graph.Sink->Input().CurrentMediaType();
        EXPECT_EQ(decoded.subtype, type.subtype);

        const std::vector<Frame> sent = NoiseClip(type);
        const std::vector<Frame> received = graph.Send(sent);
        ASSERT_EQ(received.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            // Compares pictures, not buffers. NoiseFrame also fills the padding, for instance 3 of
            // the 204 bytes in a row of 67 RGB pixels, and the two types may store their rows in
            // opposite order.
            EXPECT_TRUE(Picture(received[i].Data, decoded) == Picture(sent[i].Data, type)) << i;
            EXPECT_EQ(std::tie(received[i].Start, received[i].Stop, received[i].Discontinuity),
                      std::tie(sent[i].Start, sent[i].Stop, sent[i].Discontinuity));
        }
    }
}

TEST_P(RoundTrip, StaysWithinTheBudgetAtARatio) {
    constexpr ULONG kRatio = 8;
    constexpr ULONG kSmallestBudget = 450;  // What the codec keeps for the headers of one tile.
    for (const CMediaType& type : InputTypes()) {
        SCOPED_TRACE(Describe(type));
        FilterGraph graph(GetParam());
        graph.AddSource(type);
        graph.SetRatio(kRatio);
        ASSERT_EQ(graph.RunThrough(graph.Encoder), S_OK);
        const std::vector<Frame> coded = graph.Send(NoiseClip(type));
        ASSERT_EQ(coded.size(), 9u);
        for (const Frame& frame : coded) {
            // For 67x45 RGB a frame has 9180 bytes, so the limit is 1147. For 1x1 the division
            // gives 0, and the smallest budget applies.
            EXPECT_LE(frame.Data.size(), std::max(kSmallestBudget, type.lSampleSize / kRatio));
            // Keeps the upper limit from being met by frames that leave most of the budget unused.
            EXPECT_GT(frame.Data.size(), type.lSampleSize / kRatio / 2);
            // Includes frame 5, which went in without the mark: a coded frame depends on no other.
            EXPECT_TRUE(frame.SyncPoint);
        }

        graph.Graph.Stop();
        // Leaves the source connected to the encoder, and puts the decoder between the encoder and
        // the sink.
        graph.Graph.DisconnectOutput(graph.Encoder);
        ASSERT_EQ(graph.Graph.Connect({graph.Encoder, graph.Decoder, graph.Sink}), S_OK);
        graph.Graph.Run();
        // The sink still has the 9 coded frames, so 9 decoded ones make 18. Their pixels are not
        // compared, as this ratio is lossy.
        EXPECT_EQ(graph.Send(NoiseClip(type)).size(), 2 * coded.size());
    }
}

TEST_P(RoundTrip, TellsTheSourceOfARendererThatFails) {
    FilterGraph graph(GetParam());
    const CMediaType type = InputTypes().front();
    graph.AddSource(type);
    graph.Sink->OnFrame = [](IMediaSample* sample) {
        return Frame::Read(sample).Index() < 5 ? S_OK : E_ACCESSDENIED;
    };
    ASSERT_EQ(graph.RunThrough(graph.Encoder, graph.Decoder), S_OK);
    HRESULT hr = S_OK;
    // With several workers the failure may come back some pushes after frame 5, so there are
    // frames to spare. The loop ends at the first error, which must be the renderer's own code.
    for (int i = 0; i < 20 && hr == S_OK; ++i) hr = graph.Source->Push(NoiseFrame(type, i));
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_EQ(graph.Sink->Indices(), Range(0, 5));
}

TEST_P(RoundTrip, SeeksAndStopsWhileTheRendererKeepsEveryBuffer) {
    FilterGraph graph(GetParam());
    const CMediaType type = InputTypes().front();
    // Declared after the graph and so destroyed before it: the samples must be released before the
    // graph checks that the module can be unloaded.
    std::vector<ComPtr<IMediaSample>> held;
    graph.AddSource(type)->Play(1000,
                                [&](int i, IMediaSample* s) { NoiseFrame(type, i).WriteTo(s); });
    graph.Sink->OnFrame = [&](IMediaSample* sample) { return held.emplace_back(sample), S_OK; };
    // The new segment after the seek frees the buffers, and without this no further frame could be
    // decoded.
    graph.Sink->OnSegment = [&](REFERENCE_TIME) { held.clear(); };
    ASSERT_EQ(graph.RunThrough(graph.Encoder, graph.Decoder), S_OK);
    ALLOCATOR_PROPERTIES granted{};
    ASSERT_EQ(graph.Sink->Allocator->GetProperties(&granted), S_OK);
    // The count actually granted, since the sink can hold just so many frames before the decoder
    // runs out of buffers.
    const int buffers = granted.cBuffers;
    ASSERT_TRUE(graph.Sink->WaitForFrames(buffers));
    Sleep(100);  // For the decoder to start waiting.
    graph.Source->Seek(500);
    EXPECT_TRUE(graph.Sink->WaitForFrames(2 * buffers));
    // Lets the decoder run out of buffers again, so that Stop too has to end its wait.
    Sleep(100);
    EXPECT_EQ(graph.Graph.Stop(), S_OK);

    // With 3 buffers this is 0, 1, 2, 500, 501, 502: no frame from before the seek may turn up
    // after it.
    std::vector<int> expected = Range(0, buffers);
    for (const int index : Range(500, 500 + buffers)) expected.push_back(index);
    EXPECT_EQ(graph.Sink->Indices(), expected);
    EXPECT_TRUE(graph.Graph.Events(EC_ERRORABORT).empty());
}

TEST_P(RoundTrip, PlaysAnAviFileAndSeeksInIt) {
    constexpr int kWidth = 64, kHeight = 48, kFrames = 30, kTarget = 20;
    // The process ID keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("clip" + std::to_string(GetCurrentProcessId()) + ".avi");
    ASSERT_TRUE(WriteSampleClip(path, kWidth, kHeight, kFrames));
    {
        // The graph must be gone before the file is removed, as it holds the file open.
        FilterGraph graph(GetParam());
        graph.SetRatio(1);
        ComPtr<IBaseFilter> file;
        ASSERT_EQ(graph.Graph.Builder->AddSourceFilter(path.c_str(), nullptr, file.Put()), S_OK);
        IBaseFilter* splitter = graph.Graph.Add(CLSID_AviSplitter);
        ASSERT_EQ(
            graph.Graph.Connect({file.Get(), splitter, graph.Encoder, graph.Decoder, graph.Sink}),
            S_OK);
        graph.Graph.Run();
        EXPECT_TRUE(graph.Graph.WaitForCompletion());

        // As a renderer does, ask the pin that feeds it.
        const auto seeking =
            QueryAs<IMediaSeeking>(graph.Sink->Input().GetConnected().Get(), IID_IMediaSeeking);
        ASSERT_TRUE(seeking);
        EXPECT_TRUE(QueryAs<IMediaPosition>(seeking.Get(), IID_IMediaPosition));
        LONGLONG position = kTarget * kFrameTime;
        graph.Graph.Pause();
        EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0),
                  S_OK);
        graph.Graph.Run();
        EXPECT_TRUE(graph.Graph.WaitForCompletion());
        graph.Graph.Stop();
        graph.Graph.Builder->RemoveFilter(splitter);

        const std::vector<Frame> frames = graph.Sink->Frames();
        // All 30 frames and then 20 to 29 again, 40 in all.
        ASSERT_EQ(std::ssize(frames), 2 * kFrames - kTarget);
        for (int i = 0; i < std::ssize(frames); ++i) {
            // Frame 30 of the sink is frame 20 of the clip, and frame 39 is frame 29.
            const int index = i < kFrames ? i : i - kFrames + kTarget;
            EXPECT_TRUE(frames[i].Data == DrawSampleFrame(kWidth, kHeight, index)) << i;
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
