/*
 * Checks the media types that the encoder offers and accepts, and then how it behaves while frames
 * stream through it. The type tests use a graph with one worker. The Encoding tests run with one
 * and with four, since frames coded side by side must still reach the sink in order. A streaming
 * test adds its source, connects and runs with RunThrough, pushes frames and reads what the sink
 * has collected. What shapes the connection, such as the sink's allocator, is set up before
 * RunThrough.
 */
#include <cstring>

#include "tests/src/multimedia/dshowflt/qvmj2k/filters/filter_graph.h"

namespace {

CMediaType Rgb(LONG width = 64) {
    return VideoType(MEDIASUBTYPE_RGB24, width, 48, 24);
}

// Gives each entry one value in all four of its bytes, so the colours are grays: 16 entries with
// step 17 run 0, 17, ... 255. `claimed` goes into biClrUsed by itself, so that a header can
// promise more entries than the block holds.
CMediaType Paletted(DWORD claimed, int entries, int first, int step) {
    Bytes palette;
    for (int i = 0; i < entries; ++i) palette.insert(palette.end(), 4, BYTE(first + i * step));
    const CMediaType type = VideoType(MEDIASUBTYPE_RGB8, 64, 48, 8, palette);
    VideoInfo(type).bmiHeader.biClrUsed = claimed;
    return type;
}

TEST(EncoderTypes, CarryTheFrameParametersAfterTheBitmapHeader) {
    FilterGraph graph(1);
    graph.AddSource(VideoType(MEDIASUBTYPE_RGB24, 320, 240, 24));
    ASSERT_EQ(graph.RunThrough(graph.Encoder), S_OK);
    CMediaType type = graph.Sink->Input().CurrentMediaType();
    // The 26 values fill bytes 48 to 151. The first, biSize, is 100: the usual 40 bytes and the 60
    // that follow them. 0x180001 is biPlanes 1 in the low word and biBitCount 24 in the high one,
    // and 230400 is 320 * 240 * 3.
    const DWORD fromHeader[] = {100,    320, 240,    0x180001, MAKEFOURCC('Z', 'J', '2', 'K'),
                                230400, 0,   0,      0,        0,  // Bitmap.
                                60,     1,   0,      1,        4189,
                                960,    24,  112222, 2,        320,
                                240,    5,   0,      0,        2,
                                0};
    // Must stop the test on failure, as the comparison below reads up to byte 152 of the block.
    ASSERT_EQ(type.cbFormat, 152u);
    EXPECT_EQ(std::memcmp(type.pbFormat + 48, fromHeader, sizeof fromHeader), 0);
    EXPECT_EQ(type.subtype, MEDIASUBTYPE_ZJ2K);
    EXPECT_EQ(type.GetSampleSize(), 230400u);

    const ComPtr<IPin> output = PinOf(graph.Encoder, PINDIR_OUTPUT);
    VideoInfo(type).bmiHeader.biBitCount = 16;
    EXPECT_EQ(output->QueryAccept(&type), S_FALSE);
    // Restored, so that the missing last byte is the only reason left for the second refusal.
    VideoInfo(type).bmiHeader.biBitCount = 24;
    type.SetFormat(type.pbFormat, 151);
    EXPECT_EQ(output->QueryAccept(&type), S_FALSE);
}

// The block's level count follows the shorter side, whichever way up the rows are stored.
TEST(EncoderTypes, CountLevelsFromTheShorterSideOfEitherRowOrder) {
    // 48 + 40 + 44 = 132, which is entry 21 of the array in the test above, where 320x240 has 5.
    constexpr std::size_t kLevelsAt = 48 + sizeof(BITMAPINFOHEADER) + 44;
    // The expected levels follow the shorter side rounded up to a power of two: 16 gives 1, 33
    // becomes 64 and gives 3, 65 and 100 become 128 and give 4, and 129 becomes 256 and gives 5.
    const struct {
        LONG Width, Height;
        DWORD Levels;
    } cases[] = {
        {16, 16, 1}, {33, 40, 3}, {200, 65, 4}, {129, 129, 5}, {320, -100, 4}, {40, -33, 3},
    };
    for (const auto& [width, height, levels] : cases) {
        FilterGraph graph(1);
        graph.AddSource(VideoType(MEDIASUBTYPE_RGB24, width, height, 24));
        ASSERT_EQ(graph.RunThrough(graph.Encoder), S_OK) << width << "x" << height;
        const CMediaType type = graph.Sink->Input().CurrentMediaType();
        DWORD found = 0;
        std::memcpy(&found, type.pbFormat + kLevelsAt, sizeof found);
        EXPECT_EQ(found, levels) << width << "x" << height;
    }
}

TEST(EncoderTypes, AreAcceptedOnlyIfTheyCanBeReadAsTheyAre) {
    CMediaType cut = Rgb();
    // One byte less than a VIDEOINFOHEADER, which takes 48 + 40 = 88.
    cut.SetFormat(cut.pbFormat, 87);
    const CMediaType tinted = Paletted(256, 256, 0, 1);
    // The palette starts at byte 88, so this clears the first byte of entry 100 and leaves 100 in
    // its other bytes: no longer a gray.
    tinted.pbFormat[88 + 4 * 100] = 0;
    // Near misses of an even ramp from black to white. "uneven" ends at 240 instead of 255,
    // "palette beyond the block" lacks the last 4 bytes it claims, and the overflowing size is 3 *
    // 2^32 bytes, whose low 32 bits are all zero.
    const struct {
        const char* Name;
        CMediaType Type;
        bool Accepted;
    } cases[] = {
        {"ramp", Paletted(256, 256, 0, 1), true},
        {"sixteen grays", Paletted(16, 16, 0, 17), true},
        {"no palette", Paletted(0, 0, 0, 0), true},
        {"descending", Paletted(256, 256, 255, -1), false},
        {"uneven", Paletted(16, 16, 0, 16), false},
        {"tinted", tinted, false},
        {"palette beyond the block", Paletted(256, 255, 0, 1), false},
        {"short block", cut, false},
        {"32 bits", VideoType(MEDIASUBTYPE_RGB32, 64, 48, 32), false},
        {"wrong bit count", VideoType(MEDIASUBTYPE_RGB24, 64, 48, 16), false},
        {"no width", Rgb(0), false},
        {"overflowing size", VideoType(MEDIASUBTYPE_RGB24, 65536, 65536, 24), false},
    };
    FilterGraph graph(1);
    for (const auto& [name, type, accepted] : cases) {
        EXPECT_EQ(PinOf(graph.Encoder, PINDIR_INPUT)->QueryAccept(&type) == S_OK, accepted) << name;
    }
}

using Encoding = FilterTest;
WITH_ONE_AND_SEVERAL_WORKERS(Encoding);

TEST_P(Encoding, DropsBadFramesAloneAndTellsTheGraphOnce) {
    AddSource(Rgb());
    SpoilBuffer(*Sink->Allocator, 3);
    ASSERT_EQ(RunThrough(Encoder), S_OK);
    std::vector<Frame> clip = Repeated(NoiseFrame(Rgb(), 0).Data, 9);
    // One byte short of a whole frame. Send still expects S_OK for it, so a dropped frame must not
    // look like an error to the source.
    clip[1].Data.pop_back();
    Send(clip);
    EXPECT_EQ(Sink->Indices(), (std::vector{0, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Graph.Events(EC_QUALITY_CHANGE).size(), 1u);
}

TEST_P(Encoding, DeliversAtOnceAndInOrderWhenPaused) {
    AddSource(Rgb());
    ASSERT_EQ(RunThrough(Encoder), S_OK);
    for (const int index : Range(0, 4)) {
        // No end of stream follows that would flush the encoder, so the push made while paused
        // must itself bring out whatever the workers still hold.
        if (index == 3) Graph.Pause();
        EXPECT_EQ(Source->Push(NoiseFrame(Rgb(), index)), S_OK);
    }
    EXPECT_EQ(Sink->Indices(), Range(0, 4));
}

TEST_P(Encoding, PassesAControlSampleOnUntouched) {
    AddSource(Rgb());
    ASSERT_EQ(RunThrough(Encoder), S_OK);
    EXPECT_EQ(Source->Push(NoiseFrame(Rgb(), 0)), S_OK);

    ComPtr<IMediaSample> sample;
    ASSERT_EQ(Source->Output().GetDeliveryBuffer(sample), S_OK);
    Frame::At(1, {1, 2, 3}).WriteTo(sample.Get());
    const auto extended = QueryAs<IMediaSample2>(sample.Get(), IID_IMediaSample2);
    AM_SAMPLE2_PROPERTIES properties{};
    extended->GetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties));
    // The properties are read first and written back whole, so only the stream changes. As video,
    // three bytes would be no complete frame.
    properties.dwStreamId = AM_STREAM_CONTROL;
    extended->SetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties));
    EXPECT_EQ(Source->Output().Deliver(sample.Get()), S_OK);
    ASSERT_EQ(Sink->Indices(), Range(0, 2));
    EXPECT_EQ(Sink->Frames()[1].Data, (Bytes{1, 2, 3}));
}

TEST_P(Encoding, CarriesANewFrameSizeThroughTheDecoder) {
    AddSource(Rgb());
    SetRatio(1);
    ASSERT_EQ(RunThrough(Encoder, Decoder), S_OK);
    std::vector<Frame> clip = {NoiseFrame(Rgb(), 0), NoiseFrame(Rgb(32), 1),
                               NoiseFrame(Rgb(32), 2)};
    // Only this frame announces the new type. Frame 2 carries none, and must be coded at the new
    // size all the same.
    clip[1].Type = Rgb(32);
    std::vector<Frame> frames = Send(clip);
    ASSERT_EQ(frames.size(), clip.size());
    EXPECT_EQ(frames[1].Type, Rgb(32));
    for (const int i : Range(0, 3)) EXPECT_TRUE(frames[i].Data == clip[i].Data) << i;

    // A larger one needs new buffers, and so new connections.
    Graph.Stop();
    Graph.DisconnectOutput(Source);
    Source->Type = Rgb(128);
    ASSERT_EQ(Graph.Connect({Source, Encoder}), S_OK);
    ASSERT_EQ(Graph.Run(), S_OK);
    // The sink still holds the earlier frames, so the new one is the last.
    EXPECT_TRUE(Send({NoiseFrame(Rgb(128), 3)}).back().Data == NoiseFrame(Rgb(128), 3).Data);
}

}  // namespace
