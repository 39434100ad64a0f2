/*
 * Checks how media types are compared, matched against partial types and converted between format
 * blocks. The helpers take a type by value, alter that copy and return it, so a table row can
 * derive one type from another. The tests then compare such pairs in both directions, or pass
 * blocks whose length or header size does not fit what they claim to hold.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "tests/src/multimedia/dshowflt/kit/frame.h"

namespace {

CMediaType Rgb() {
    return VideoType(MEDIASUBTYPE_RGB24, 640, 480, 24);
}
CMediaType Uyvy() {
    return VideoType(MEDIASUBTYPE_UYVY, 640, 480, 16);
}

// The header size grows by the whole extension whatever extensionBytes is, so Gray(0) claims an
// extension that its block does not hold.
CMediaType Gray(std::size_t extensionBytes = sizeof(GrayFormatExtension)) {
    CMediaType type = VideoType(MEDIASUBTYPE_ZGRY, 640, 480, 16, Bytes(extensionBytes));
    VideoInfo(type).bmiHeader.biSize += sizeof(GrayFormatExtension);
    return type;
}

CMediaType With(CMediaType type, const std::function<void(VIDEOINFOHEADER&)>& change) {
    change(VideoInfo(type));
    return type;
}

CMediaType CutTo(CMediaType type, ULONG length) {
    type.SetFormat(type.pbFormat, length);
    return type;
}

// The same bitmap, and whatever follows its header, in a VIDEOINFOHEADER2 block.
CMediaType AsVideoInfo2(const CMediaType& type, DWORD aspectX, DWORD aspectY) {
    // Both structures share their first 48 bytes. The bitmap header follows there in
    // VIDEOINFOHEADER but starts at 72 in VIDEOINFOHEADER2, so the block grows by 112 - 88 = 24
    // bytes.
    constexpr ULONG kHeader = offsetof(VIDEOINFOHEADER, bmiHeader);
    CMediaType result = type;
    result.formattype = FORMAT_VideoInfo2;
    result.AllocFormatBuffer(type.cbFormat + sizeof(VIDEOINFOHEADER2) - sizeof(VIDEOINFOHEADER));
    std::memcpy(result.pbFormat, type.pbFormat, kHeader);
    std::memcpy(result.pbFormat + offsetof(VIDEOINFOHEADER2, bmiHeader), type.pbFormat + kHeader,
                type.cbFormat - kHeader);
    FormatAs<VIDEOINFOHEADER2>(result)->dwPictAspectRatioX = aspectX;
    FormatAs<VIDEOINFOHEADER2>(result)->dwPictAspectRatioY = aspectY;
    return result;
}

TEST(MediaType, IsEqualWhenThePictureIsTheSame) {
    const auto flip = [](VIDEOINFOHEADER& v) { v.bmiHeader.biHeight *= -1; };
    const auto timed = [](REFERENCE_TIME time) {
        return With(Rgb(), [=](VIDEOINFOHEADER& v) { v.AvgTimePerFrame = time; });
    };
    const auto targeted = [](RECT rect) {
        return With(Rgb(), [=](VIDEOINFOHEADER& v) { v.rcTarget = rect; });
    };
    // Offsets count from the start of the block. The extension follows the 88 bytes of
    // VIDEOINFOHEADER, so 92 lies 4 bytes into it and 140 lies 52 bytes into it.
    const auto grayWithByte = [](std::size_t offset) {
        const CMediaType type = Gray();
        type.pbFormat[offset] = 1;
        return type;
    };
    // At 640 x 480 an aspect of 4:3 means square pixels, since 640 * 3 = 480 * 4. A cut to 60
    // bytes ends 12 bytes into the bitmap header.
    const struct {
        const char* Name;
        CMediaType A, B;
        bool Equal;
    } cases[] = {
        {"square pixels", Rgb(), AsVideoInfo2(Rgb(), 4, 3), true},
        {"another aspect", Rgb(), AsVideoInfo2(Rgb(), 16, 9), false},
        {"flipped YUV", Uyvy(), With(Uyvy(), flip), true},
        {"flipped RGB", Rgb(), With(Rgb(), flip), false},
        {"default frame time", timed(333334), timed(0), true},
        {"another frame time", timed(333333), timed(333335), false},
        {"whole rectangle", Rgb(), targeted({0, 0, 640, 480}), true},
        {"part rectangle", Rgb(), targeted({0, 0, 320, 240}), false},
        {"added bytes", Rgb(), VideoType(MEDIASUBTYPE_RGB24, 640, 480, 24, Bytes(4, 1)), true},
        {"short block", Rgb(), CutTo(Rgb(), 60), false},
        {"another high bit", Gray(), grayWithByte(92), false},
        {"gray padding", Gray(), grayWithByte(140), true},
        {"missing gray extension", Gray(0), With(Gray(0), [](auto& v) { v.dwBitRate = 1; }), false},
    };
    for (const auto& [name, a, b, equal] : cases) {
        EXPECT_EQ(a == b, equal) << name;
        // The operands may differ in format type and length, so the result must not depend on
        // which comes first.
        EXPECT_EQ(b == a, equal) << name;
    }
}

TEST(MediaType, MatchesAPartialTypeAcrossFormats) {
    CMediaType partial;
    partial.majortype = MEDIATYPE_Video;
    EXPECT_TRUE(Rgb().MatchesPartial(partial));
    // A field left unset matches anything; once the subtype is set, it has to agree.
    partial.subtype = MEDIASUBTYPE_RGB32;
    EXPECT_FALSE(Rgb().MatchesPartial(partial));

    const CMediaType paletted = VideoType(MEDIASUBTYPE_RGB8, 640, 480, 8, Bytes(1024, 7));
    EXPECT_TRUE(paletted.MatchesPartial(AsVideoInfo2(paletted, 4, 3)));
    EXPECT_TRUE(AsVideoInfo2(paletted, 4, 3).MatchesPartial(paletted));
    EXPECT_FALSE(paletted.MatchesPartial(AsVideoInfo2(paletted, 16, 9)));
}

TEST(MediaType, TakesNoLengthOnTrust) {
    // The block has 88 + 8 = 96 bytes. The bitmap header lies within them, but the sequence header
    // bytes of MPEG1VIDEOINFO would only begin at 96.
    CMediaType mpeg = VideoType(MEDIASUBTYPE_MPEG1Video, 640, 480, 24, Bytes(8));
    mpeg.formattype = FORMAT_MPEGVideo;
    VideoFormatInfo info;
    EXPECT_NE(GetVideoBitmapHeader(mpeg), nullptr);
    EXPECT_FALSE(GetVideoFormatInfo(mpeg, info));
    EXPECT_EQ(GetVideoBitmapHeader(CutTo(Rgb(), 87)), nullptr);

    CMediaType converted;
    const CMediaType withoutPalette = AsVideoInfo2(VideoType(MEDIASUBTYPE_RGB8, 4, 3, 8), 4, 3);
    EXPECT_FALSE(ConvertToVideoInfo(withoutPalette, converted));

    // This header lies within its MPEG-2 block, but the converted block has no room for it.
    CMediaType mpeg2 = AsVideoInfo2(VideoType(MEDIASUBTYPE_RGB24, 4, 3, 24, Bytes(24)), 4, 3);
    mpeg2.formattype = FORMAT_MPEG2Video;
    EXPECT_TRUE(ConvertToVideoInfo(mpeg2, converted));
    // The header now ends at 72 + 64 = 136, the exact length of the block. After conversion it
    // would end at 48 + 64 = 112, beyond the 88 bytes of a VIDEOINFOHEADER.
    GetVideoBitmapHeader(mpeg2)->biSize = 64;
    EXPECT_FALSE(ConvertToVideoInfo(mpeg2, converted));
}

}  // namespace
