/*
 * Runs the decoder between a test source and a test sink in a real filter graph, and compares what
 * arrives with reference bitmaps. The type tests connect pins and ask about formats without
 * streaming. The stream tests push frames by hand and then look at the frames the sink kept, the
 * types attached to them and the events the graph received. The Decoding fixture repeats its tests
 * with one worker and with several, so the results must not depend on which worker finishes first.
 */
#include <cstring>

#include "tests/src/multimedia/dshowflt/qvmj2k/filters/filter_graph.h"

namespace {

// A colour specification box that names sYCC, in a header box.
const Bytes kSyccBoxes = {0,   0,   0,   23,  'j', 'p', '2', 'h', 0, 0, 0, 15,
                          'c', 'o', 'l', 'r', 1,   0,   0,   0,   0, 0, 18};

// The type of the reference stream "sycc-420" as an ISO media source gives it, with no compression.
CMediaType Mjp2Sycc() {
    // The box lengths nest: 23 = 8 + 15 and 15 = 8 + 3 + 4, where the last four bytes name the
    // colour space.
    return VideoType(MEDIASUBTYPE_MJP2_ISO, 68, 46, 24, kSyccBoxes);
}

// The types of the reference streams "rgb-reversible" and "gray8", coded and decoded.
CMediaType Coded(WORD bits = 24) {
    return VideoType(MEDIASUBTYPE_ZJ2K, 67, 45, bits);
}
CMediaType Rgb(LONG width = 67, LONG height = 45) {
    return VideoType(MEDIASUBTYPE_RGB24, width, height, 24);
}
Bytes RgbStream() {
    return ReferenceFile("rgb-reversible.j2c");
}
Bytes RgbPicture() {
    return Picture(ReferenceFile("rgb-reversible.dib"), Rgb());
}

CMediaType Targeted(CMediaType type, RECT target) {
    VideoInfo(type).rcTarget = target;
    return type;
}

int LargestDifference(const Bytes& a, const Bytes& b) {
    // Pictures of different size count as the largest difference a byte can have, which exceeds
    // the tolerances used here.
    int largest = a.size() == b.size() ? 0 : 255;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

std::vector<CMediaType> OfferedTypes(const CMediaType& input) {
    FilterGraph graph(1);
    // Connecting the input is enough for the output pin to offer its types; nothing downstream is
    // needed.
    EXPECT_EQ(graph.Graph.Connect({graph.AddSource(input, 1), graph.Decoder}), S_OK);
    ComPtr<IEnumMediaTypes> types;
    PinOf(graph.Decoder, PINDIR_OUTPUT)->EnumMediaTypes(types.Put());
    std::vector<CMediaType> offered;
    for (UniqueMediaType type; types->Next(1, type.Put(), nullptr) == S_OK;) {
        offered.emplace_back(*type.Get());
    }
    return offered;
}

TEST(DecoderTypes, FollowFromTheBitCount) {
    CMediaType input = VideoType(MEDIASUBTYPE_ZJ2K, 640, 480, 24);
    VideoInfo(input).AvgTimePerFrame = 333333;
    const std::vector<CMediaType> rgb = OfferedTypes(input);
    ASSERT_EQ(rgb.size(), 1u);
    // 88 bytes are a VIDEOINFOHEADER without a palette. A sample is 640 * 480 * 3 bytes, and its
    // 7372800 bits every 333333 units of 100 ns make 221184221 a second, rounded down.
    EXPECT_EQ(rgb[0].cbFormat, 88u);
    EXPECT_EQ(rgb[0].GetSampleSize(), 921600u);
    EXPECT_EQ(VideoInfo(rgb[0]).dwBitRate, 221184221u);

    const CMediaType paletted = OfferedTypes(Coded(8)).at(0);
    // 256 palette entries of four bytes follow the header: 88 + 1024 = 1112. The last two, from
    // 1104 on, are the end of a grey ramp.
    ASSERT_EQ(paletted.cbFormat, 1112u);
    EXPECT_EQ(VideoInfo(paletted).bmiHeader.biClrUsed, 256u);
    EXPECT_EQ(Bytes(paletted.pbFormat + 1104, paletted.pbFormat + 1112),
              (Bytes{254, 254, 254, 0, 255, 255, 255, 0}));

    const CMediaType gray = OfferedTypes(Coded(12)).at(0);
    // The largest value of 12 bits is 4095. The bitmap header grows from 40 to 96 bytes to hold
    // the extension, so the block has 88 + 56 = 144.
    const DWORD extension[] = {0, 11, 0, 4095, 4095, 2047, 0, 0, 0, 0x3FF00000, 0, 0, 0, 0};
    ASSERT_EQ(gray.cbFormat, 144u);
    EXPECT_EQ(VideoInfo(gray).bmiHeader.biSize, 96u);
    EXPECT_EQ(std::memcmp(gray.pbFormat + 88, extension, sizeof extension), 0);

    EXPECT_EQ(OfferedTypes(Coded(48)).size(), 6u);
}

TEST(DecoderTypes, AreRefusedUnlessTheyCanBeWritten) {
    CMediaType cut = Coded();
    // One byte short of a VIDEOINFOHEADER.
    cut.SetFormat(cut.pbFormat, 87);
    CMediaType small = Rgb();
    small.SetSampleSize(100);
    // Among the refused, 65536 * 65536 pixels overflow 32 bits, and samples of 100 bytes cannot
    // hold 45 rows of 204.
    const struct {
        const char* Name;
        CMediaType Input, Output;
        bool Accepted;
    } cases[] = {
        {"top-down", Coded(), Rgb(67, -45), true},
        {"upside-down YUV", VideoType(MEDIASUBTYPE_MJ2C, 68, 45, 16),
         VideoType(MEDIASUBTYPE_UYVY, 68, -45, 16), true},
        {"short input block", cut, Rgb(), false},
        {"overflowing size", VideoType(MEDIASUBTYPE_ZJ2K, 65536, 65536, 24), Rgb(65536, 65536),
         false},
        {"32 bits for 24", Coded(), VideoType(MEDIASUBTYPE_RGB32, 67, 45, 32), false},
        {"8 bits for 24", Coded(), VideoType(MEDIASUBTYPE_RGB8, 67, 45, 8), false},
        {"YUV for gray", Coded(16), VideoType(MEDIASUBTYPE_UYVY, 67, 45, 16), false},
        {"flipped deep gray", Coded(16), VideoType(MEDIASUBTYPE_ZGRY, 67, -45, 16), false},
        {"another palette", Coded(8), VideoType(MEDIASUBTYPE_RGB8, 67, 45, 8, Bytes(1024)), false},
        {"wider", Coded(), Rgb(80), false},
        {"taller", Coded(), Rgb(67, 46), false},
        {"scaled", Coded(), Targeted(Rgb(), {0, 0, 30, 20}), false},
        {"small samples", Coded(), small, false},
    };
    for (const auto& [name, input, output, accepted] : cases) {
        FilterGraph graph(1);
        HRESULT hr = graph.Graph.Connect({graph.AddSource(input, 1), graph.Decoder});
        if (SUCCEEDED(hr)) hr = PinOf(graph.Decoder, PINDIR_OUTPUT)->QueryAccept(&output);
        // QueryAccept says no with S_FALSE, which SUCCEEDED would let pass, hence the comparison
        // with S_OK. An input that fails to connect counts as refused too.
        EXPECT_EQ(hr == S_OK, accepted) << name;
    }
}

TEST(DecoderObject, AndItsPinsBelongToAnOuterObjectThatAggregatesIt) {
    FilterGraph graph(1);
    const ComPtr outer(new TestAllocator);
    ComPtr<IUnknown> inner;
    // COM lets an aggregated object be created through IUnknown alone. That pointer stays the
    // inner object's own, so it does not add to the outer count below.
    ASSERT_EQ(CoCreateInstance(CLSID_ZPMJ2KDecoder, outer.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                               inner.PutVoid()),
              S_OK);
    const auto filter = QueryAs<IBaseFilter>(inner.Get(), IID_IBaseFilter);
    const auto pin = PinOf(filter.Get(), PINDIR_OUTPUT);
    const auto seeking = QueryAs<IMediaSeeking>(pin.Get(), IID_IMediaSeeking);
    // Asking the filter for IUnknown must lead to the outer object, or COM would see two objects
    // instead of one.
    EXPECT_EQ(QueryAs<IUnknown>(filter.Get(), IID_IUnknown).Get(), outer->GetOwner());
    EXPECT_FALSE(QueryAs<IPersistStream>(inner.Get(), IID_IPersistStream));
    // One each for outer, filter, pin and seeking.
    outer->AddRef();
    EXPECT_EQ(outer->Release(), 4u);
}

TEST(DecoderStreams, ComeOutAsTheReferenceBitmaps) {
    const struct {
        std::string Name;
        CMediaType Input;
        GUID Output;
        // The largest difference allowed in a byte: the sYCC stream may be off by one, the others
        // must match exactly.
        int Tolerance;
    } cases[] = {
        {"uyvy", VideoType(MEDIASUBTYPE_MJ2C, 68, 45, 16), MEDIASUBTYPE_UYVY, 0},
        {"uyvy-field", VideoType(MEDIASUBTYPE_MJ2C, 68, 44, 16), MEDIASUBTYPE_UYVY, 0},
        {"sycc-420", Mjp2Sycc(), MEDIASUBTYPE_RGB24, 1},
        {"rgba", Coded(32), MEDIASUBTYPE_RGB32, 0},
        {"gray16", Coded(16), MEDIASUBTYPE_ZGRY, 0},
    };
    for (const auto& [name, input, subtype, tolerance] : cases) {
        SCOPED_TRACE(name);
        FilterGraph graph(4);
        graph.AddSource(input, kCodedBufferSize);
        ASSERT_EQ(graph.RunThrough(graph.Decoder), S_OK);
        // The negotiated type tells how to read both the received bytes and the reference.
        const CMediaType output = graph.Sink->Input().CurrentMediaType();
        EXPECT_EQ(output.subtype, subtype);

        const Bytes data = InSampleOf(input, ReferenceFile(name + ".j2c"));
        const std::vector<Frame> frames = graph.Send(Repeated(data, 1));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_LE(LargestDifference(Picture(frames[0].Data, output),
                                    Picture(ReferenceFile(name + ".dib"), output)),
                  tolerance);
    }
}

class Decoding : public FilterTest {
protected:
    // Buffer hooks and sink settings have to be in place before this call, as it connects the
    // filters.
    HRESULT RunWith(const CMediaType& input = Coded()) {
        AddSource(input, kCodedBufferSize);
        return RunThrough(Decoder);
    }

    // As a renderer does when its surface changes.
    void AttachToBuffer(int which, CMediaType type) {
        // The lambda holds its own copy of the type, since it outlives this call, and is mutable
        // because SetMediaType takes a pointer to non-const. The index counts the buffers handed
        // out, from zero.
        Sink->Allocator->OnBuffer = [=](int index, IMediaSample* sample) mutable {
            if (index == which) sample->SetMediaType(&type);
        };
    }

    void ExpectStreamAborted(const std::vector<Frame>& frames, int delivered) {
        // Needs delivered + 1 frames. The last Push has to return the error itself, the frames
        // before it still arrive, and the graph hears of the abort once, even with several
        // workers.
        for (int i = 0; i < delivered; ++i) EXPECT_EQ(Source->Push(frames[i]), S_OK);
        EXPECT_EQ(Source->Push(frames[delivered]), VFW_E_TYPE_NOT_ACCEPTED);
        EXPECT_EQ(Sink->Indices(), Range(0, delivered));
        EXPECT_EQ(Graph.Events(EC_ERRORABORT).size(), 1u);
    }
};
WITH_ONE_AND_SEVERAL_WORKERS(Decoding);

TEST_P(Decoding, ReconnectsForANewInputAndForgetsTheOldColourSpace) {
    ASSERT_EQ(RunWith(Mjp2Sycc()), S_OK);
    // Pins can be disconnected only while the graph is stopped. The sink is not reconnected here,
    // so the decoder has to bring it to the new type.
    Graph.Stop();
    Graph.DisconnectOutput(Source);
    Source->Type = Coded();
    ASSERT_EQ(Graph.Connect({Source, Decoder}), S_OK);
    ASSERT_EQ(Graph.Run(), S_OK);
    EXPECT_EQ(Sink->Input().CurrentMediaType(), Rgb());
    EXPECT_TRUE(Picture(Send(Repeated(RgbStream(), 1)).at(0).Data, Rgb()) == RgbPicture());
}

TEST_P(Decoding, FollowsARendererToAWiderTopDownSurface) {
    // The target rectangle keeps the picture at 67 x 45 on a surface 128 pixels wide; a wider type
    // without one is refused, as tested above.
    const CMediaType surface = Targeted(Rgb(128, -45), {0, 0, 67, 45});
    // The old type takes 204 * 45 = 9180 bytes and the new one 384 * 45 = 17280, so the buffers
    // need room to spare from the start.
    Sink->Allocator->ExtraBytes = surface.lSampleSize;
    AttachToBuffer(3, surface);
    ASSERT_EQ(RunWith(), S_OK);
    std::vector<Frame> clip = Repeated(RgbStream(), 8);
    clip[3].Data.assign(100, 0);  // The frame that was to carry the type back is dropped.

    const std::vector<Frame> frames = Send(clip);
    ASSERT_EQ(Sink->Indices(), (std::vector{0, 1, 2, 4, 5, 6, 7}));
    CMediaType type = Rgb();
    for (const Frame& frame : frames) {
        // Buffer 3 brought the new type, but frame 3 was dropped, so frame 4 has to announce it,
        // once. Later frames are read with the last type seen.
        EXPECT_EQ(frame.Type.has_value(), frame.Index() == 4);
        type = frame.Type.value_or(type);
        EXPECT_TRUE(Picture(frame.Data, type, 67) == RgbPicture()) << frame.Index();
    }
}

TEST_P(Decoding, AbortsOnASurfaceThatItCannotWrite) {
    AttachToBuffer(3, VideoType(MEDIASUBTYPE_RGB565, 67, 45, 16));
    ASSERT_EQ(RunWith(), S_OK);
    ExpectStreamAborted(Repeated(RgbStream(), 4), 3);
}

TEST_P(Decoding, FollowsASourceToAnotherFormatThatFitsTheBuffers) {
    ASSERT_EQ(RunWith(), S_OK);
    std::vector<Frame> clip = Repeated(RgbStream(), 4);
    // An 8-bit picture takes 68 * 45 = 3060 bytes and fits where 9180 were needed. Frame 3 has no
    // type of its own and must be decoded under the one that frame 2 brought.
    clip[2].Type = Coded(8);
    clip[2].Data = clip[3].Data = ReferenceFile("gray8.j2c");

    const std::vector<Frame> frames = Send(clip);
    ASSERT_EQ(Sink->Indices(), Range(0, 4));
    ASSERT_TRUE(frames[2].Type);
    const CMediaType& gray = *frames[2].Type;
    EXPECT_EQ(gray.subtype, MEDIASUBTYPE_RGB8);
    EXPECT_TRUE(Picture(frames[1].Data, Rgb()) == RgbPicture());
    EXPECT_TRUE(Picture(frames[3].Data, gray) == Picture(ReferenceFile("gray8.dib"), gray));
}

TEST_P(Decoding, AbortsOnAFormatThatOutgrowsTheBuffers) {
    ASSERT_EQ(RunWith(), S_OK);
    std::vector<Frame> clip = Repeated(RgbStream(), 4);
    // 32 bits need 67 * 4 * 45 = 12060 bytes, more than the 9180 of the 24-bit picture.
    clip[3].Type = Coded(32);
    ExpectStreamAborted(clip, 3);
}

TEST_P(Decoding, DropsBadFramesAloneAndTellsTheGraphOnce) {
    SpoilBuffer(*Sink->Allocator, 5);
    ASSERT_EQ(RunWith(), S_OK);
    std::vector<Frame> clip = Repeated(RgbStream(), 12);
    clip[1].Data[3] = 0x52;  // No SIZ.
    clip[3].Data.clear();
    clip[10].Preroll = true;

    // Frames 1, 3 and 5 are bad and frame 10 is preroll, so four of the twelve are missing. The
    // three failures still give a single quality event.
    for (const Frame& frame : Send(clip)) EXPECT_TRUE(Picture(frame.Data, Rgb()) == RgbPicture());
    EXPECT_EQ(Sink->Indices(), (std::vector{0, 2, 4, 6, 7, 8, 9, 11}));
    EXPECT_EQ(Graph.Events(EC_QUALITY_CHANGE).size(), 1u);
    EXPECT_TRUE(Graph.Events(EC_ERRORABORT).empty());
}

TEST_P(Decoding, SkipsLateFramesUpToTheNextKeyFrame) {
    ASSERT_EQ(RunWith(), S_OK);
    const auto quality =
        QueryAs<IQualityControl>(Sink->Input().GetConnected().Get(), IID_IQualityControl);
    for (Frame& frame : Repeated(RgbStream(), 9)) {
        const int index = frame.Index();
        frame.SyncPoint = index % 4 == 0;
        // Key frames are 0, 4 and 8. At frame 5 the sink reports a delay of 20 frames, so 5 and 7
        // are skipped; 6 has no stop time and is delivered all the same. At frame 8 the delay is
        // gone.
        if (index == 5) quality->Notify(Sink, {Famine, 1000, 20 * kFrameTime, *frame.Start});
        if (index == 6) frame.Stop.reset();
        if (index == 8) quality->Notify(Sink, {Famine, 1000, 0, *frame.Start});
        EXPECT_EQ(Source->Push(frame), S_OK);
        // One frame at a time, so that the workers decide in the frames' order.
        Source->Output().DeliverNewSegment(0, 1, 1.0);
    }
    EXPECT_EQ(Sink->Indices(), (std::vector{0, 1, 2, 3, 4, 6, 8}));
    EXPECT_EQ(Graph.Events(EC_QUALITY_CHANGE).size(), 1u);
    // Both messages must also travel upstream to the source's pin.
    EXPECT_EQ(Source->QualityMessages, 2);
}

TEST_P(Decoding, ShowsTheFirstKeyFrameAtOnceAfterASeekWhilePaused) {
    ASSERT_EQ(RunWith(), S_OK);
    Graph.Pause();
    Source->Output().DeliverBeginFlush();
    Source->Output().DeliverEndFlush();
    std::vector<Frame> clip = Repeated(RgbStream(), 3);
    clip[0].Discontinuity = true;
    clip[0].SyncPoint = clip[1].SyncPoint = false;
    for (const Frame& frame : clip) EXPECT_EQ(Source->Push(frame), S_OK);
    // Frames 0 and 1 are accepted but not shown, as they are no key frames. Nothing waits before
    // this check, so frame 2 must have reached the sink by the time its Push returns.
    EXPECT_EQ(Sink->Indices(), std::vector{2});
}

}  // namespace
