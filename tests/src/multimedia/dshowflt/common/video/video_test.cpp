#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/common/video/colour_table.h"
#include "src/multimedia/dshowflt/common/video/format_block.h"
#include "src/multimedia/dshowflt/common/video/format_conversion.h"
#include "src/multimedia/dshowflt/common/video/frame_fill.h"
#include "src/multimedia/dshowflt/common/video/media_types.h"
#include "src/multimedia/dshowflt/common/video/type_names.h"

namespace {

using enum VideoPixelFormat;
using Bytes = std::vector<BYTE>;

CMediaType Make(VideoPixelFormat format, LONG width = 640, LONG height = 480,
                const GUID& formatType = FORMAT_VideoInfo) {
    CMediaType type;
    type.formattype = formatType;
    EXPECT_EQ(
        InitVideoMediaType(type, *SubtypeOfPixelFormat(format), width, height, 400000, format),
        S_OK);
    return type;
}

BITMAPINFOHEADER& Header(const CMediaType& type) {
    return *GetVideoBitmapHeader(type);
}

TEST(PixelFormat, EveryBuiltTypeIsRecognisedAndSurvivesConversion) {
    for (int number = 0; number < static_cast<int>(None); ++number) {
        SCOPED_TRACE(number);
        const auto format = static_cast<VideoPixelFormat>(number);
        // The only default table of one bit is black and white.
        const VideoPixelFormat expected = format == Palette1 ? BlackAndWhite : format;
        const CMediaType original = Make(format);
        EXPECT_EQ(PixelFormatFromMediaType(original), expected);

        CMediaType type = original;
        ASSERT_EQ(ConvertToVideoInfo2InPlace(type), S_OK);
        EXPECT_EQ(PixelFormatFromMediaType(type), expected);
        EXPECT_TRUE(std::ranges::equal(FormatBlock(type),
                                       FormatBlock(Make(format, 640, 480, FORMAT_VideoInfo2))));
        ASSERT_EQ(ConvertToVideoInfoInPlace(type, false), S_OK);
        EXPECT_TRUE(std::ranges::equal(FormatBlock(type), FormatBlock(original)));
    }
}

TEST(PixelFormat, GeometryFollowsTheFormat) {
    const struct {
        VideoPixelFormat Format;
        LONG Width, Height;
        bool Grow;
        LONG Stride, Size;  // Zero where the geometry is refused.
    } cases[] = {
        {Yuy2, 641, 1, false, 1280, 1280},     {Yuy2, 641, 1, true, 1284, 1284},
        {I420, 640, 480, false, 640, 460800},  {I420, 640, -479, true, 640, 460800},
        {P010, 640, 480, false, 1280, 921600}, {Rgb24, 641, 1, false, 1924, 1924},
        {V210, 1920, 1, false, 5120, 5120},    {Yv12, 1, 1, false, 0, 0},
        {Rgb32, 40000, 40000, false, 0, 0},    {None, 8, 8, false, 0, 0},
    };
    for (const auto& c : cases) {
        PixelFormatGeometry geometry;
        EXPECT_EQ(GetPixelFormatGeometry(c.Format, c.Width, c.Height, c.Grow, geometry),
                  c.Size ? S_OK : E_INVALIDARG);
        EXPECT_EQ(geometry.Stride, c.Stride);
        EXPECT_EQ(geometry.ImageSize, c.Size);
    }
}

TEST(PixelFormat, AGrayTableMayBeTwoLevelsOff) {
    const CMediaType type = Make(Gray8);
    RGBQUAD& entry = reinterpret_cast<RGBQUAD*>(&Header(type) + 1)[9];
    entry = {11, 11, 11, 0};
    EXPECT_EQ(PixelFormatFromMediaType(type), Gray8);
    entry = {12, 12, 12, 0};
    EXPECT_EQ(PixelFormatFromMediaType(type), Palette8);
}

TEST(InputTypes, AreAcceptedByTheirOwnFlagsOnly) {
    const std::pair<VideoPixelFormat, DWORD> cases[] = {
        {Gray8, 0x03}, {Palette8, 0x02}, {Rgb555, 0x04},  {Rgb565, 0x08},
        {Rgb24, 0x10}, {Argb32, 0x20},   {Yuy2, 0x40},    {Uyvy, 0x80},
        {Yv12, 0x100}, {Gray12, 0x200},  {Gray16, 0x400}, {Iyu2, 0x1000},
    };
    for (const auto& [format, flags] : cases) {
        const CMediaType type = Make(format);
        EXPECT_EQ(CheckVideoInputType(type, flags & -flags, FormatMode::Both), S_OK) << flags;
        EXPECT_EQ(CheckVideoInputType(type, ~flags, FormatMode::Both), VFW_E_TYPE_NOT_ACCEPTED)
            << flags;
        EXPECT_EQ(CheckVideoInputType(type, flags, FormatMode::VideoInfo2Only),
                  VFW_E_TYPE_NOT_ACCEPTED);
    }
    CMediaType wrongMasks = Make(Rgb565);
    wrongMasks.subtype = MEDIASUBTYPE_RGB555;
    const CMediaType oddHeight = Make(Yv12);
    Header(oddHeight).biHeight = -479;
    for (const CMediaType& type : {wrongMasks, oddHeight}) {
        EXPECT_EQ(CheckVideoInputType(type, kAcceptAllVideo, FormatMode::Both),
                  VFW_E_TYPE_NOT_ACCEPTED);
    }
}

TEST(InputTypes, ThatAreBuiltAgreeWithThemselves) {
    for (int number = 0; number < static_cast<int>(None); ++number) {
        for (const GUID& formatType : {FORMAT_VideoInfo, FORMAT_VideoInfo2}) {
            const auto format = static_cast<VideoPixelFormat>(number);
            EXPECT_TRUE(IsConsistentVideoType(Make(format, 640, 480, formatType))) << number;
        }
    }
}

TEST(InputTypes, HaveTheCompressionThatTheirSubtypeStandsFor) {
    constexpr GUID kMjp2 = {
        FourCC("mjp2"), 0x5349, 0x4D4F, {'E', 'D', 'I', 'A', 'T', 'Y', 'P', 'E'}};
    const struct {
        GUID Subtype;
        DWORD Compression;
        bool Agrees;
    } cases[] = {
        {MEDIASUBTYPE_RGB32, BI_BITFIELDS, true},
        {MEDIASUBTYPE_RGB555, BI_RGB, true},
        {MEDIASUBTYPE_RGB565, BI_RGB, false},
        {MEDIASUBTYPE_RGB24, BI_BITFIELDS, false},
        {MEDIASUBTYPE_RGB8, BI_RLE8, false},
        {FourCCSubtype(FourCC("v210")), FourCC("v210"), true},
        {FourCCSubtype(FourCC("Y800")), FourCC("Y800"), true},
        {FourCCSubtype(FourCC("ZJ2K")), BI_RGB, false},
        {kMjp2, FourCC("mjp2"), true},
        {kMjp2, FourCC("MJP2"), true},
        {kMjp2, BI_RGB, true},
        {kMjp2, 0x6D6A7032, true},  // As the box code reads.
        {kMjp2, FourCC("mj2c"), true},
        {kMjp2, FourCC("MJPG"), false},
        {FourCCSubtype(FourCC("MJ2C")), FourCC("mj2c"), true},
        {FourCCSubtype(FourCC("MJ2C")), FourCC("mjp2"), true},
        {FourCCSubtype(FourCC("MJ2C")), FourCC("MJ2C") ^ 0x00200000, false},  // Not a letter.
        {FourCCSubtype(FourCC("MJ2C")), 0x6D6A7032, false},
        {FourCCSubtype(FourCC("ZJ2K")), FourCC("MJP2"), true},
        {FourCCSubtype(FourCC("YUY2")), FourCC("MJ2C"), false},
        {MEDIASUBTYPE_UDPStream, 0xDEADBEEF, true},  // Nothing is known of it.
    };
    for (const auto& [subtype, compression, agrees] : cases) {
        EXPECT_EQ(IsCompressionOfSubtype(subtype, compression), agrees)
            << GetGuidName(subtype) << " " << compression;
    }
}

TEST(Frames, AreFilledAndCopiedWithinTheirBuffers) {
    const auto black = [](VideoPixelFormat format, LONG length) {
        Bytes buffer(length + 1, 7);
        FillBlackBuffer(Make(format, 4, 2), buffer.data(), length);
        return buffer;
    };
    EXPECT_EQ(black(Yuy2, 5), (Bytes{16, 128, 16, 128, 7, 7}));
    EXPECT_EQ(black(Nv12, 12), (Bytes{16, 16, 16, 16, 16, 16, 16, 16, 128, 128, 128, 128, 7}));
    EXPECT_EQ(black(Nv12, 10), (Bytes{16, 16, 16, 16, 16, 16, 128, 128, 128, 128, 7}));

    const Bytes rows = {1, 2, 3, 4, 5, 6};
    Bytes copy(6);
    CopyRowsReversed(copy.data(), rows.data(), 2, 3);
    EXPECT_EQ(copy, (Bytes{5, 6, 3, 4, 1, 2}));
    CopyPlane(&rows[4], -2, &copy[4], -2, 3, 2);
    EXPECT_EQ(copy, rows);
}

TEST(Aspect, ComesFromSizesAndCodes) {
    EXPECT_EQ(PixelAspectFromPicture({720, -480}, {4, 3}), (AspectRatio{8, 9}));
    EXPECT_EQ(PixelAspectFromPicture({640, 480}, {4, 3}), (AspectRatio{1, 1}));
    EXPECT_EQ(PictureAspectFromCode({352, 288}, false, 8), (AspectRatio{375, 288}));
    EXPECT_EQ(PictureAspectFromCode({352, 240}, false, 12), (AspectRatio{352, 270}));
    EXPECT_EQ(PictureAspectFromCode({352, 288}, false, 15), (AspectRatio{352, 288}));
    EXPECT_EQ(PictureAspectFromCode({720, 576}, true, 3), (AspectRatio{16, 9}));
}

TEST(Aspect, BecomesASizeWhereItCannotBeStated) {
    CMediaType wide = Make(Rgb32);
    EXPECT_EQ(SetPictureAspect(wide, {4, 3}), S_OK);
    EXPECT_EQ(wide.formattype, FORMAT_VideoInfo);
    EXPECT_EQ(SetPictureAspect(wide, {16, 9}), S_OK);

    CMediaType target = Make(Yuy2, 640, -480);
    ASSERT_EQ(ApplyVideoInfo2Geometry(target, wide), S_OK);
    EXPECT_EQ(Header(target).biHeight, -480);
    EXPECT_EQ(target.lSampleSize, 852u * 480 * 2);

    ASSERT_EQ(ConvertMediaTypeToVideoInfo(wide, target, true), S_OK);
    ImageLayout layout;
    ASSERT_EQ(GetImageLayout(target, layout), S_OK);
    EXPECT_EQ(layout.Visible.cx, 853);
    EXPECT_EQ(layout.Stride, 853 * 4);
    EXPECT_EQ(Header(target).biSizeImage, 853u * 480 * 4);
}

TEST(FormatBlocks, AnMpeg2SequenceHeaderJoinsTheBitmapHeader) {
    CMediaType type = Make(Rgb24, 640, 480, FORMAT_VideoInfo2);
    Bytes block(FormatBlock(type).begin(), FormatBlock(type).end());
    block.resize(132);
    block.resize(140, 0xB3);
    type.SetFormat(block.data(), block.size());
    type.formattype = FORMAT_MPEG2Video;
    ASSERT_EQ(ConvertToVideoInfoInPlace(type, false), S_OK);
    EXPECT_EQ(Header(type).biSize, 48u);
    EXPECT_TRUE(std::ranges::equal(FormatBlock(type).subspan(88), Bytes(8, 0xB3)));
    EXPECT_EQ(GetFrameRate(type), 25);
}

TEST(FormatBlocks, OnlyTheRoundedUpNtscFrameTimeIsNormalized) {
    struct Case {
        REFERENCE_TIME Given;
        BOOL Changed;
        REFERENCE_TIME After;
    };
    for (const auto& [given, changed, after] : {Case{333667, TRUE, 333666},
                                                {333666, FALSE, 333666},
                                                {333333, FALSE, 333333},
                                                {333668, FALSE, 333668}}) {
        for (const GUID& formatType : {FORMAT_VideoInfo, FORMAT_VideoInfo2}) {
            CMediaType type = Make(Rgb24, 64, 48, formatType);
            ASSERT_EQ(SetAvgTimePerFrame(type, given), S_OK);
            EXPECT_EQ(NormalizeNtscFrameTime(type), changed) << given;
            EXPECT_EQ(GetAvgTimePerFrame(type), after) << given;
        }
    }
}

// Each block ends at a page that cannot be read.
TEST(FormatBlocks, NothingIsReadBeyondAShortOne) {
    constexpr int kPage = 4096;
    auto* page = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_TRUE(VirtualAlloc(page, kPage, MEM_COMMIT, PAGE_READWRITE));
    for (const GUID& formatType : {FORMAT_VideoInfo, FORMAT_VideoInfo2, FORMAT_MPEG2Video,
                                   FORMAT_MPEGVideo, FORMAT_ZGRYVideoInfo}) {
        const bool second = formatType == FORMAT_VideoInfo2 || formatType == FORMAT_MPEG2Video;
        const CMediaType whole = Make(Gray8, 64, 48, second ? FORMAT_VideoInfo2 : FORMAT_VideoInfo);
        for (ULONG length = 0; length < whole.cbFormat; length += 4) {
            AM_MEDIA_TYPE type = whole;
            type.formattype = formatType;
            type.cbFormat = length;
            type.pbFormat = page + kPage - length;
            std::copy_n(whole.pbFormat, length, type.pbFormat);

            Bytes out(whole.cbFormat + 24);
            CMediaType target = whole;
            ImageLayout layout;
            AspectRatio aspect;
            EXPECT_EQ(PixelFormatFromMediaType(type), Palette8);
            EXPECT_EQ(CopyPaletteBetweenTypes(target, type), E_INVALIDARG);
            EXPECT_TRUE(FAILED(CheckVideoInputType(type, kAcceptGray8, FormatMode::Both)));
            IsConsistentVideoType(type);
            GetFrameRate(type);
            GetImageLayout(type, layout);
            GetPixelAspectRatio(type, aspect);
            GetVideoInfoHeader(type, out, true);
            GetVideoInfoHeader2(type, out, true);
            ApplyVideoInfo2Geometry(target, type);
            ConvertMediaTypeToVideoInfo(type, target, true);
        }
    }
    Bytes tooSmall(200);
    EXPECT_EQ(GetVideoInfoHeader2(Make(Gray8), tooSmall, true), E_INVALIDARG);
}

TEST(TypeNames, FallBackOnTheTextForm) {
    EXPECT_STREQ(GetMajorTypeName(MEDIATYPE_Video), "MEDIATYPE_Video");
    EXPECT_STREQ(GetFormatTypeName(GUID_NULL), "GUID_NULL");
    EXPECT_STREQ(GetTimeFormatName(&GUID_NULL), "None");
    EXPECT_STREQ(GetBiCompressionName(FourCCSubtype(BI_BITFIELDS)), "BITFIELDS");
    EXPECT_STREQ(GetBiCompressionName(MEDIASUBTYPE_YUY2), "0x32595559 (YUY2)");
    EXPECT_STREQ(GetBiCompressionName(MEDIASUBTYPE_RGB24),
                 "{E436EB7D-524F-11CE-9F53-0020AF0BA770}");
    GUID iso;
    std::memcpy(&iso, "mjp2ISOMEDIATYPE", sizeof iso);
    EXPECT_EQ(ClassifySubtypeGuid(iso), SubtypeForm::IsoMedia);
}

}  // namespace
