#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kHeaderOffset = offsetof(VIDEOINFOHEADER, bmiHeader);
constexpr std::size_t kHeaderOffset2 = offsetof(VIDEOINFOHEADER2, bmiHeader);

struct BlockLayout {
    const GUID& FormatType;
    std::size_t HeaderOffset;
    std::size_t InfoLength;    // What GetVideoFormatInfo requires.
    std::size_t HeaderLength;  // What GetVideoBitmapHeader requires.
};

const BlockLayout kLayouts[] = {
    {FORMAT_VideoInfo, kHeaderOffset, sizeof(VIDEOINFOHEADER), sizeof(VIDEOINFOHEADER)},
    {FORMAT_MPEGVideo, kHeaderOffset, sizeof(MPEG1VIDEOINFO),
     offsetof(MPEG1VIDEOINFO, bSequenceHeader)},
    {FORMAT_ZGRYVideoInfo, kHeaderOffset, kGrayFormatLength, kGrayFormatLength},
    {FORMAT_VideoInfo2, kHeaderOffset2, sizeof(VIDEOINFOHEADER2), sizeof(VIDEOINFOHEADER2)},
    {FORMAT_MPEG2Video, kHeaderOffset2, sizeof(MPEG2VIDEOINFO),
     offsetof(MPEG2VIDEOINFO, dwSequenceHeader)},
};

// These are stored top-down whatever the sign of their height.
constexpr DWORD kYuvFormats[] = {MAKEFOURCC('Y', 'U', 'Y', '2'), MAKEFOURCC('U', 'Y', 'V', 'Y'),
                                 MAKEFOURCC('Y', 'V', '1', '2'), MAKEFOURCC('I', '4', '2', '0'),
                                 MAKEFOURCC('N', 'V', '1', '2')};

const BlockLayout* FindLayout(REFGUID formatType) {
    for (const BlockLayout& layout : kLayouts) {
        if (layout.FormatType == formatType) return &layout;
    }
    return nullptr;
}

bool SameBitmap(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
    return a.biWidth == b.biWidth && BitmapRows(a) == BitmapRows(b) &&
           a.biBitCount == b.biBitCount && a.biCompression == b.biCompression &&
           (a.biHeight == b.biHeight || std::ranges::count(kYuvFormats, a.biCompression) != 0);
}

// The bytes of the block that follow its plain bitmap header.
std::span<const BYTE> AfterHeader(const AM_MEDIA_TYPE& type) {
    return FormatBlock(type).subspan(FindLayout(type.formattype)->HeaderOffset +
                                     sizeof(BITMAPINFOHEADER));
}

bool SameGrayExtension(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b,
                       const BITMAPINFOHEADER& header) {
    constexpr std::size_t kComparedHeaderSize = 84;  // The rest is padding.
    if (header.biCompression != kFourCCZgry || header.biSize <= sizeof header) return true;
    const std::size_t length =
        std::min<std::size_t>(header.biSize, kComparedHeaderSize) - sizeof header;
    const auto first = AfterHeader(a);
    const auto second = AfterHeader(b);
    return first.size() >= length && second.size() >= length &&
           std::ranges::equal(first.first(length), second.first(length));
}

bool SameFrameTime(REFERENCE_TIME a, REFERENCE_TIME b) {
    const auto [low, high] = std::minmax({a ? a : kDefaultFrameTime, b ? b : kDefaultFrameTime});
    return low == high || low + 1 == high;
}

bool IsWholeImage(const RECT& rect, const BITMAPINFOHEADER& header) {
    return rect.left == 0 && rect.top == 0 && (rect.right == 0 || rect.right == header.biWidth) &&
           (rect.bottom == 0 || static_cast<DWORD>(rect.bottom) == BitmapRows(header));
}

std::uint64_t PaletteBytes(const BITMAPINFOHEADER& header) {
    if (header.biPlanes != 1 || header.biBitCount > 8) return 0;
    const std::uint64_t entries = header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount;
    return entries * sizeof(RGBQUAD);
}

}  // namespace

BOOL IsVideoInfoFormat(REFGUID formatType) {
    return FindLayout(formatType) != nullptr;
}

BITMAPINFOHEADER* GetVideoBitmapHeader(const AM_MEDIA_TYPE& type) {
    const BlockLayout* layout = FindLayout(type.formattype);
    if (!layout || FormatBlock(type).size() < layout->HeaderLength) return nullptr;
    return reinterpret_cast<BITMAPINFOHEADER*>(type.pbFormat + layout->HeaderOffset);
}

BOOL GetVideoFormatInfo(const AM_MEDIA_TYPE& type, VideoFormatInfo& info) {
    const BlockLayout* layout = FindLayout(type.formattype);
    if (!layout || FormatBlock(type).size() < layout->InfoLength) return FALSE;
    // All five blocks begin alike.
    auto* common = FormatAs<VIDEOINFOHEADER>(type);
    BITMAPINFOHEADER* header = GetVideoBitmapHeader(type);
    info = {&common->rcSource,       &common->rcTarget,
            common->AvgTimePerFrame, static_cast<DWORD>(header->biWidth),
            BitmapRows(*header),     header};
    if (layout->HeaderOffset == kHeaderOffset2) {
        const auto* format = FormatAs<VIDEOINFOHEADER2>(type);
        info.Width = format->dwPictAspectRatioX;
        info.Height = format->dwPictAspectRatioY;
    }
    return TRUE;
}

BOOL IsEquivalentVideoFormat(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    VideoFormatInfo first;
    VideoFormatInfo second;
    if (!GetVideoFormatInfo(a, first) || !GetVideoFormatInfo(b, second)) return FALSE;
    const BITMAPINFOHEADER& header = *first.Header;
    return std::uint64_t{first.Width} * second.Height ==
               std::uint64_t{second.Width} * first.Height &&
           SameBitmap(header, *second.Header) && SameGrayExtension(a, b, header) &&
           SameFrameTime(first.FrameTime, second.FrameTime) &&
           IsEquivalentRect(*first.Source, *second.Source, header) &&
           IsEquivalentRect(*first.Target, *second.Target, header);
}

BOOL IsEquivalentRect(const RECT& first, const RECT& second, const BITMAPINFOHEADER& header) {
    return std::memcmp(&first, &second, sizeof(RECT)) == 0 ||
           (IsWholeImage(first, header) && IsWholeImage(second, header));
}

BOOL FormatBlocksEqual(ULONG firstLength, const BYTE* first, ULONG secondLength,
                       const BYTE* second) {
    if (firstLength != secondLength) return FALSE;
    return firstLength == 0 || (first && second && std::memcmp(first, second, firstLength) == 0);
}

BOOL HasImageAspectRatio(const VIDEOINFOHEADER2& format) {
    const RECT& target = format.rcTarget;
    std::uint64_t width = std::int64_t{target.right} - target.left;
    std::uint64_t height = std::int64_t{target.bottom} - target.top;
    if (width == 0) width = format.bmiHeader.biWidth;
    if (height == 0) height = BitmapRows(format.bmiHeader);
    return format.dwPictAspectRatioY * width == format.dwPictAspectRatioX * height;
}

BOOL HasImageAspectRatio(const AM_MEDIA_TYPE& type) {
    if (type.formattype != FORMAT_VideoInfo2 && type.formattype != FORMAT_MPEG2Video) return FALSE;
    const auto* format = FormatAs<VIDEOINFOHEADER2>(type);
    return format && HasImageAspectRatio(*format);
}

BOOL HasImageAspectRatioOrIsVideoInfo(const AM_MEDIA_TYPE& type) {
    return type.formattype == FORMAT_VideoInfo || HasImageAspectRatio(type);
}

BOOL ConvertToVideoInfo(const AM_MEDIA_TYPE& source, CMediaType& target) {
    AM_MEDIA_TYPE fields = source;
    fields.pUnk = nullptr;
    if (source.formattype == FORMAT_VideoInfo) return SUCCEEDED(target.Set(fields));

    const std::span<const BYTE> block = FormatBlock(source);
    fields.cbFormat = 0;
    CMediaType converted(fields);
    bool done = block.empty();
    const bool mpeg = source.formattype == FORMAT_MPEG2Video;
    const std::size_t fixedLength = mpeg ? sizeof(MPEG2VIDEOINFO) : sizeof(VIDEOINFOHEADER2);
    if ((mpeg || source.formattype == FORMAT_VideoInfo2) && block.size() >= fixedLength) {
        const auto length =
            static_cast<ULONG>(block.size() - fixedLength + sizeof(VIDEOINFOHEADER));
        done = converted.AllocFormatBuffer(length) &&
               VideoInfo2ToVideoInfo(FormatBlock(converted), block, !mpeg);
    }
    target = std::move(converted);
    return done;
}

BOOL VideoInfo2ToVideoInfo(std::span<BYTE> target, std::span<const BYTE> source, bool withPalette) {
    if (source.size() < sizeof(VIDEOINFOHEADER2)) return FALSE;
    const BITMAPINFOHEADER& header =
        reinterpret_cast<const VIDEOINFOHEADER2*>(source.data())->bmiHeader;
    const std::uint64_t length = header.biSize + (withPalette ? PaletteBytes(header) : 0);
    if (kHeaderOffset2 + length > source.size() || kHeaderOffset + length > target.size()) {
        return FALSE;
    }
    std::memcpy(target.data(), source.data(), kHeaderOffset);
    std::memcpy(target.data() + kHeaderOffset, &header, static_cast<std::size_t>(length));
    return TRUE;
}
