/*
 * Builds uncompressed video types and tests the types that a filter is offered. Building goes from
 * the geometry of the pixel format to a format block, then to the masks or colour table behind its
 * bitmap header, and last to the fields outside the block. Testing runs an offered type through a
 * constant table of rules, of which a single match is enough. No state is kept between calls.
 */
#include "src/multimedia/dshowflt/common/video/media_types.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/common/video/colour_table.h"
#include "src/multimedia/dshowflt/common/video/format_block.h"

namespace {

using enum VideoPixelFormat;

constexpr int kBitsPerByte = 8;

// What else than its bit count a bitmap must show.
enum Demand : unsigned {
    kUncompressed = 1,  // BI_RGB will do.
    kMasked = 2,        // BI_BITFIELDS with the rule's masks will do.
    // The palette test decides alone, so a rule with this bit does not look at biCompression.
    kGrayTable = 4,
    kEvenWidth = 8,
    kEvenHeight = 16,
};

struct AcceptRule {
    DWORD Flag;
    GUID Subtype;
    WORD Bits;
    unsigned Demands = 0;
    ColourMasks Masks = {};
};

// A flag or a subtype may stand in several rows. RGB8 passes under kAcceptRgb8 with whatever
// palette it has, but under kAcceptGray8 only with a gray one.
const AcceptRule kAcceptRules[] = {
    {kAcceptRgb32, MEDIASUBTYPE_RGB32, 32, kUncompressed | kMasked, kRgb32Masks},
    {kAcceptRgb32, MEDIASUBTYPE_ARGB32, 32, kUncompressed | kMasked, kRgb32Masks},
    {kAcceptRgb24, MEDIASUBTYPE_RGB24, 24, kUncompressed},
    {kAcceptRgb8, MEDIASUBTYPE_RGB8, 8},
    {kAcceptGray8, MEDIASUBTYPE_RGB8, 8, kGrayTable},
    {kAcceptRgb565, MEDIASUBTYPE_RGB565, 16, kMasked, kRgb565Masks},
    {kAcceptRgb555, MEDIASUBTYPE_RGB555, 16, kUncompressed | kMasked, kRgb555Masks},
    {kAcceptRgb555, MEDIASUBTYPE_ARGB1555, 16, kUncompressed | kMasked, kRgb555Masks},
    {kAcceptYuy2, MEDIASUBTYPE_YUY2, 16, kEvenWidth},
    {kAcceptUyvy, MEDIASUBTYPE_UYVY, 16, kEvenWidth},
    {kAcceptYuyv, MEDIASUBTYPE_YUYV, 16, kEvenWidth},
    {kAcceptYv12, MEDIASUBTYPE_YV12, 12, kEvenWidth | kEvenHeight},
    {kAcceptIyu2, FourCCSubtype(FourCC("IYU2")), 24},
    {kAcceptGray12, MEDIASUBTYPE_ZGRY, 12},
    {kAcceptGray16, MEDIASUBTYPE_ZGRY, 16},
};

bool Satisfies(const AM_MEDIA_TYPE& type, const BITMAPINFOHEADER& header, const AcceptRule& rule) {
    const unsigned demands = rule.Demands;
    if (type.subtype != rule.Subtype || header.biBitCount != rule.Bits) return false;
    if ((demands & kEvenWidth) && header.biWidth % 2 != 0) return false;
    if ((demands & kEvenHeight) && header.biHeight % 2 != 0) return false;
    if (demands & kGrayTable) return IsGrayPalette(type);
    // A rule with both kMasked and kUncompressed falls through to the next test when the header is
    // not BI_BITFIELDS, so RGB32 passes either as BI_RGB or with the right masks.
    if ((demands & kMasked) && header.biCompression == BI_BITFIELDS) {
        return HasColourMasks(BitmapBytes(type), rule.Masks);
    }
    if (demands & kUncompressed) return header.biCompression == BI_RGB;
    // Without kMasked the compression is left open, as for YUY2. With it the header has failed to
    // be BI_BITFIELDS: RGB565 as BI_RGB ends here and is refused, since 16-bit BI_RGB means 5-5-5.
    return !(demands & kMasked);
}

// An empty rectangle passes, as it lies at the corner.
bool LiesWithin(const RECT& rect, const BITMAPINFOHEADER& header) {
    // The right and bottom edges are exclusive, so {0, 0, 640, 480} fits a 640 x 480 picture. A
    // negative biWidth refuses even an empty rectangle.
    return 0 <= rect.left && rect.left <= rect.right && rect.right <= header.biWidth &&
           0 <= rect.top && rect.top <= rect.bottom &&
           std::cmp_less_equal(rect.bottom, BitmapRows(header));
}

// Gives the bytes needed behind the bitmap header, and must agree with what FillColourPart writes
// there. Eight bits need 4 << 8 = 1024 bytes, for 256 colours.
std::size_t ColourPartSize(const PixelLayout& layout) {
    if (layout.Compression == BI_BITFIELDS) return sizeof(ColourMasks);
    return layout.Bits <= kMaxPaletteBits ? sizeof(RGBQUAD) << layout.Bits : 0;
}

void FillColourPart(BITMAPINFOHEADER& header, VideoPixelFormat format) {
    // The header must lie in a block from MakeBlock, which adds ColourPartSize bytes directly
    // behind it.
    void* part = &header + 1;
    if (header.biCompression == BI_BITFIELDS) {
        // Only Rgb555 and Rgb565 have BI_BITFIELDS in the format table, so whatever is not the
        // first is the second. A new masked format needs its own case here.
        std::memcpy(part, format == Rgb555 ? &kRgb555Masks : &kRgb565Masks, sizeof(ColourMasks));
    }
    if (header.biBitCount > kMaxPaletteBits) return;
    header.biClrUsed = 1 << header.biBitCount;
    const std::span table(static_cast<RGBQUAD*>(part), header.biClrUsed);
    // Both one-bit formats get the gray table, Palette1 included.
    if (format == Gray8 || format == Gray4 || header.biBitCount == 1) {
        FillGrayTable(table);
    } else {
        FillStandardColours(table);
    }
}

// Replaces the type's format block, and returns null if there is no memory. Both header structs
// use the same field names, so one body serves them; only the aspect ratio belongs to
// VIDEOINFOHEADER2 alone.
template <class Block>
Block* MakeBlock(CMediaType& type, const PixelFormatGeometry& geometry, REFERENCE_TIME frameTime) {
    if (!type.AllocFormatBuffer(sizeof(Block) + ColourPartSize(geometry.Layout))) return nullptr;
    Block* block = FormatAs<Block>(type);
    // A negative height marks a top-down picture. The rectangles and the aspect ratio take its
    // magnitude, while biHeight keeps the sign.
    const LONG rows = std::abs(geometry.Height);
    block->rcSource = block->rcTarget = {0, 0, geometry.Width, rows};
    block->AvgTimePerFrame = frameTime;
    // MulDiv returns -1 for a zero divisor, so a frame time of 0 skips the bit rate. At 640 x 480
    // in RGB24 and 400000 ticks a frame, 921600 bytes give 184320000 bits a second; MulDiv holds
    // the product in 64 bits.
    if (const auto ticks = static_cast<int>(frameTime); ticks != 0) {
        block->dwBitRate = MulDiv(geometry.ImageSize, kBitsPerByte * kTicksPerSecond, ticks);
    }
    if constexpr (std::is_same_v<Block, VIDEOINFOHEADER2>) {
        block->dwPictAspectRatioX = geometry.Width;
        block->dwPictAspectRatioY = rows;
    }
    BITMAPINFOHEADER& header = block->bmiHeader;
    header.biSize = sizeof header;
    header.biWidth = geometry.Width;
    header.biHeight = geometry.Height;
    header.biPlanes = 1;
    header.biBitCount = geometry.Layout.Bits;
    header.biCompression = geometry.Layout.Compression;
    header.biSizeImage = geometry.ImageSize;
    return block;
}

}  // namespace

HRESULT InitVideoMediaType(CMediaType& type, const GUID& subtype, LONG width, LONG height,
                           REFERENCE_TIME frameTime, VideoPixelFormat format) {
    PixelFormatGeometry geometry;
    // Comes before any change, so a size that yields no picture leaves the type as it was. YV12 at
    // 641 x 481 becomes 640 x 480, with an image of 460800 bytes.
    RETURN_IF_FAILED(GetPixelFormatGeometry(format, width, height, false, geometry));
    if (type.formattype == FORMAT_VideoInfo) {
        if (!MakeBlock<VIDEOINFOHEADER>(type, geometry, frameTime)) return E_OUTOFMEMORY;
    } else if (type.formattype == FORMAT_VideoInfo2) {
        if (!MakeBlock<VIDEOINFOHEADER2>(type, geometry, frameTime)) return E_OUTOFMEMORY;
    } else {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The header is looked up anew because it lies at a different offset in each of the two
    // blocks.
    FillColourPart(*GetVideoBitmapHeader(type), format);
    type.majortype = MEDIATYPE_Video;
    // The subtype is stored as given and not compared with the format. The caller must pass a
    // matching pair, or PixelFormatFromMediaType will read back another format.
    type.subtype = subtype;
    type.bTemporalCompression = FALSE;
    type.SetSampleSize(geometry.ImageSize);
    return S_OK;
}

bool IsConsistentVideoType(const AM_MEDIA_TYPE& type) {
    VideoFormatInfo info;
    if (!GetVideoFormatInfo(type, info)) return false;
    const BITMAPINFOHEADER& header = *info.Header;
    // biSize is a claim of whoever made the type, so it is held against the bytes that the block
    // really has.
    return header.biSize >= sizeof header && header.biSize <= BitmapBytes(type).size() &&
           header.biPlanes == 1 && IsCompressionOfSubtype(type.subtype, header.biCompression) &&
           LiesWithin(*info.Source, header) && LiesWithin(*info.Target, header);
}

HRESULT CheckVideoInputType(const AM_MEDIA_TYPE& type, DWORD accepted, FormatMode mode) {
    const bool formatAllowed =
        (type.formattype == FORMAT_VideoInfo && mode != FormatMode::VideoInfo2Only) ||
        (type.formattype == FORMAT_VideoInfo2 && mode != FormatMode::VideoInfoOnly);
    // This comes before the search for a bitmap header and so decides the error: a mask with audio
    // bits only gets VFW_E_TYPE_NOT_ACCEPTED even when the header is absent.
    if (!formatAllowed || !(accepted & kAcceptAllVideo) || type.majortype != MEDIATYPE_Video) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    const BITMAPINFOHEADER* header = GetVideoBitmapHeader(type);
    if (!header) return VFW_E_INVALID_MEDIA_TYPE;
    const auto accepts = [&](const AcceptRule& rule) {
        return (accepted & rule.Flag) && Satisfies(type, *header, rule);
    };
    return std::ranges::any_of(kAcceptRules, accepts) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CheckAudioType(const AM_MEDIA_TYPE& type, DWORD accepted) {
    const auto* wave = FormatAs<WAVEFORMATEX>(type);
    // The wave pointer is fetched before the format type is known, but it is read only after this
    // test.
    if (type.majortype != MEDIATYPE_Audio || type.formattype != FORMAT_WaveFormatEx || !wave) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    const bool pcm = (type.subtype == MEDIASUBTYPE_PCM || type.subtype == MEDIASUBTYPE_WAVE) &&
                     wave->wFormatTag == WAVE_FORMAT_PCM;
    // PCM passes under either bit, other audio only under kAcceptAnyAudio. With kAcceptPcm alone,
    // a PCM subtype whose format tag names another coding is refused.
    const DWORD needed = pcm ? kAcceptAnyAudio | kAcceptPcm : kAcceptAnyAudio;
    return accepted & needed ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}
