/*
 * Keeps a row of facts for each pixel format and derives strides, image sizes and compression
 * checks from it. The enum value is the row's index, and None is one past the last row, so a
 * search that fails ends at None by itself. A media type is mapped by its subtype, then by palette
 * or bit count where formats share one. Sizes are computed in 64 bits and become 0 when they do
 * not fit a LONG, which GetPixelFormatGeometry turns into an error. The tables are constant, and
 * nothing else is shared.
 */
#include "src/multimedia/dshowflt/common/video/pixel_format.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/common/video/colour_table.h"
#include "src/multimedia/dshowflt/common/video/format_block.h"
#include "src/multimedia/dshowflt/common/video/type_names.h"

namespace {

using enum VideoPixelFormat;

struct FormatRow {
    GUID Subtype;
    PixelLayout Layout;
    SIZE ChromaBlock;
};

constexpr bool kPacked = false;
constexpr bool kPlanar = true;

FormatRow Rgb(const GUID& subtype, WORD bits, DWORD compression = BI_RGB) {
    return {subtype, {bits, compression, kPacked}, {1, 1}};
}

// The code serves twice, as the start of the subtype and as biCompression. The array type admits
// only literals of four characters and their terminator.
constexpr FormatRow Coded(const char (&code)[5], WORD bits, bool planar, SIZE chromaBlock) {
    return {FourCCSubtype(FourCC(code)), {bits, FourCC(code), planar}, chromaBlock};
}

// In the order of VideoPixelFormat.
const FormatRow kFormats[] = {
    Rgb(MEDIASUBTYPE_RGB32, 32),
    Rgb(MEDIASUBTYPE_ARGB32, 32),
    Rgb(MEDIASUBTYPE_RGB24, 24),
    Rgb(MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS),
    Rgb(MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS),
    Rgb(MEDIASUBTYPE_RGB8, 8),
    Rgb(MEDIASUBTYPE_RGB8, 8),
    Rgb(MEDIASUBTYPE_RGB4, 4),
    Rgb(MEDIASUBTYPE_RGB4, 4),
    Rgb(MEDIASUBTYPE_RGB1, 1),
    Rgb(MEDIASUBTYPE_RGB1, 1),
    Coded("ZGRY", 12, kPacked, {1, 1}),
    Coded("ZGRY", 16, kPacked, {1, 1}),
    Coded("YUY2", 16, kPacked, {2, 1}),
    Coded("UYVY", 16, kPacked, {2, 1}),
    Coded("YV12", 12, kPlanar, {2, 2}),
    Coded("YVYU", 16, kPacked, {2, 1}),
    Coded("IYU2", 24, kPacked, {1, 1}),
    Coded("IYU1", 12, kPacked, {4, 1}),
    Coded("Y41P", 12, kPacked, {8, 1}),
    Coded("YVU9", 9, kPlanar, {4, 4}),
    Coded("IY41", 12, kPacked, {8, 1}),
    Coded("IUYV", 16, kPacked, {2, 1}),
    Coded("I420", 12, kPlanar, {2, 2}),
    Coded("IYUV", 12, kPlanar, {2, 2}),
    Coded("V210", 22, kPacked, {6, 1}),
    Coded("NV12", 12, kPlanar, {2, 2}),
    Rgb(FourCCSubtype(FourCC("Y800")), 8),
    Coded("P010", 24, kPlanar, {2, 2}),
};
// This catches a missing or surplus row, but not two that are swapped; their order must be kept by
// hand.
static_assert(std::size(kFormats) == static_cast<std::size_t>(None));

// V210 packs six pixels into sixteen bytes, in rows of whole 128-byte units.
constexpr int kV210GroupPixels = 6;
constexpr int kV210GroupBytes = 16;
constexpr int kV210RowUnit = 128;

// Null for None and for numbers that are no format. A negative number turns into a huge index in
// the cast, so the one comparison catches it too.
const FormatRow* FindRow(VideoPixelFormat format) {
    const auto index = static_cast<std::size_t>(format);
    return index < std::size(kFormats) ? &kFormats[index] : nullptr;
}

// The first match wins, so formats that share a subtype come back as the earliest of them: RGB8 as
// Gray8, RGB4 as Gray4, RGB1 as BlackAndWhite and ZGRY as Gray12. PixelFormatFromMediaType tells
// them apart.
VideoPixelFormat FirstFormatOfSubtype(const GUID& subtype) {
    // GUIDs compare exactly and the table spells this code in capitals, so the lower-case spelling
    // needs its own test.
    if (subtype == FourCCSubtype(FourCC("v210"))) return V210;
    std::size_t index = 0;
    while (index < std::size(kFormats) && kFormats[index].Subtype != subtype) ++index;
    return static_cast<VideoPixelFormat>(index);
}

VideoPixelFormat DeepGrayFormat(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* header = GetVideoBitmapHeader(type);
    if (!header) return None;
    // The sum is made in 64 bits because biClrUsed may hold anything: 0x40000000 entries of four
    // bytes would come to 0 in 32 bits and pass as an empty table.
    const std::uint64_t claimed =
        header->biSize + std::uint64_t{header->biClrUsed} * sizeof(RGBQUAD);
    if (claimed > BitmapBytes(type).size()) return None;
    if (header->biBitCount == 12) return Gray12;
    return header->biBitCount == 16 ? Gray16 : None;
}

// RoundUp(10, 6) is 12. Division truncates towards zero, so a negative value never rises above 0,
// and ZeroUnlessItFits then makes it 0.
std::int64_t RoundUp(std::int64_t value, int unit) {
    return (value + unit - 1) / unit * unit;
}

LONG ZeroUnlessItFits(std::int64_t value) {
    return value > 0 && value <= INT32_MAX ? static_cast<LONG>(value) : 0;
}

// With a block of 4, a length of 10 becomes 8, or 12 when it grows. Cutting 3 gives 0, which makes
// the whole geometry fail.
LONG ToWholeBlocks(std::int64_t length, LONG block, bool grow) {
    return ZeroUnlessItFits(grow ? RoundUp(length, block) : length / block * block);
}

// Sources differ in the case in which they spell a code, as the file that they read it from does.
bool IsSameFourCC(DWORD a, DWORD b) {
    // This bit tells the two cases of an ASCII letter apart, but it also separates other
    // characters, such as '@' and '`'. A difference in it therefore counts as case only where the
    // byte is a letter.
    constexpr DWORD kCaseBits = 0x20202020;
    const auto isLetter = [](DWORD code, int shift) {
        const char c = static_cast<char>(code >> shift | 0x20);
        return 'a' <= c && c <= 'z';
    };
    if ((a ^ b) & ~kCaseBits) return false;
    for (int shift = 0; shift < 32; shift += 8) {
        // The codes can differ in nothing but the case bits here, so testing the byte of one
        // settles it for both.
        if ((a ^ b) >> shift & 0x20 && !isLetter(a, shift)) return false;
    }
    return true;
}

// What sources call JPEG 2000 frames, after the file that they read them from: 'mjp2' in an ISO
// media file, 'MJ2C' in an AVI file, and 'ZJ2K' from our own encoder. Any of them agrees with a
// subtype made from another, since the subtype alone decides how a sample holds its frame.
constexpr DWORD kJpeg2000Codes[] = {FourCC("ZJ2K"), FourCC("MJ2C"), FourCC("mjp2")};

bool IsJpeg2000Code(DWORD code) {
    return std::ranges::any_of(kJpeg2000Codes, [=](DWORD own) { return IsSameFourCC(own, code); });
}

// Whether `compression` is `code`, or another code of the same coding.
bool IsCodeOfFamily(DWORD code, DWORD compression) {
    return IsSameFourCC(compression, code) || (IsJpeg2000Code(code) && IsJpeg2000Code(compression));
}

// An ISO media subtype is made from a box code, not from a compression, so it needs none. A source
// that gives one may give the code as the file holds it, where box codes are big-endian.
bool IsIsoMediaCompression(DWORD code, DWORD compression) {
    // A code read in the wrong byte order arrives reversed, 'mjp2' as '2pjm', and the swap
    // restores it.
    return compression == BI_RGB || IsCodeOfFamily(code, compression) ||
           IsSameFourCC(__builtin_bswap32(compression), code);
}

}  // namespace

VideoPixelFormat PixelFormatFromMediaType(const AM_MEDIA_TYPE& type) {
    // The cases name the first format of each shared subtype, since FirstFormatOfSubtype gives no
    // later one.
    switch (const VideoPixelFormat format = FirstFormatOfSubtype(type.subtype)) {
    case Gray8: return IsGrayPalette(type) ? Gray8 : Palette8;
    case Gray4: return IsGrayPalette(type) ? Gray4 : Palette4;
    case BlackAndWhite: return IsGrayPalette(type) ? BlackAndWhite : Palette1;
    // Gray16 arrives here as well. The bit count chooses between the two, and another depth gives
    // None.
    case Gray12: return DeepGrayFormat(type);
    default: return format;
    }
}

HRESULT PixelFormatInfo(VideoPixelFormat format, PixelLayout& layout) {
    const FormatRow* row = FindRow(format);
    if (!row) return VFW_E_INVALID_MEDIA_TYPE;
    layout = row->Layout;
    return S_OK;
}

// The result is never null and needs no release: it points into the table or to GUID_NULL.
const GUID* SubtypeOfPixelFormat(VideoPixelFormat format) {
    const FormatRow* row = FindRow(format);
    return row ? &row->Subtype : &GUID_NULL;
}

SIZE GetChromaBlock(VideoPixelFormat format) {
    const FormatRow* row = FindRow(format);
    return row ? row->ChromaBlock : SIZE{1, 1};
}

bool IsCompressionOfSubtype(const GUID& subtype, DWORD compression) {
    const SubtypeForm form = ClassifySubtypeGuid(subtype);
    if (form == SubtypeForm::IsoMedia) return IsIsoMediaCompression(subtype.Data1, compression);
    const bool coded = form == SubtypeForm::FourCC;
    if (coded && IsCodeOfFamily(subtype.Data1, compression)) return true;
    const VideoPixelFormat format = FirstFormatOfSubtype(subtype);
    const FormatRow* row = FindRow(format);
    // An unknown subtype that is no code leaves the compression open. A coded one has already
    // failed to match its own code, so it is refused.
    if (!row) return !coded;
    // This also lets in Y800, whose subtype is a code although its row has BI_RGB.
    if (compression == row->Layout.Compression) return true;
    switch (format) {
    case Rgb32:
    case Argb32: return compression == BI_BITFIELDS;
    case Rgb555: return compression == BI_RGB;
    default: return false;
    }
}

BOOL IsRgbSubtype(const AM_MEDIA_TYPE& type) {
    // This relies on the enum listing the RGB and palette formats first, with Palette1 as the last
    // of them. Y800 comes later and does not count, nor does None.
    return FirstFormatOfSubtype(type.subtype) <= Palette1;
}

BOOL IsBottomUpRgb(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* header = GetVideoBitmapHeader(type);
    return IsRgbSubtype(type) && header && header->biHeight > 0;
}

LONG ComputeStride(VideoPixelFormat format, LONG width, WORD bits, bool planar) {
    const std::int64_t pixels = width;
    // P010 takes two bytes for a sample. It is planar too, so it must be handled before the next
    // line.
    if (format == P010) return ZeroUnlessItFits(2 * pixels);
    // The stride of a planar format is that of its first plane, at one byte a pixel; the bit count
    // covers all planes and would be too much.
    if (planar) return ZeroUnlessItFits(pixels);
    if (format == V210) {
        // A width of 1280 needs 214 groups, or 3424 bytes, which round up to a stride of 3456.
        const std::int64_t groups = RoundUp(pixels, kV210GroupPixels) / kV210GroupPixels;
        return ZeroUnlessItFits(RoundUp(groups * kV210GroupBytes, kV210RowUnit));
    }
    // Rows fill whole 32-bit words: five pixels of 24 bits are 120 bits, rounded up to 128, so 16
    // bytes.
    return ZeroUnlessItFits(RoundUp(pixels * bits, 32) / 8);
}

void ComputeStrideAndSize(VideoPixelFormat format, LONG width, LONG height, WORD bits, bool planar,
                          LONG& stride, LONG* imageSize) {
    stride = ComputeStride(format, width, bits, planar);
    if (!imageSize) return;
    // The height is widened before its sign is dropped, so even the lowest LONG has a magnitude.
    const std::int64_t rows = std::llabs(height);
    std::int64_t size = stride * rows;
    // Every planar format gets room for two planes of half the width and half the height.
    if (const FormatRow* row = FindRow(format); row && row->Layout.Planar) {
        // Two half-width rows take the stride rounded up to even, so a stride of 5 gets two rows
        // of 3 bytes. P010 at 640 x 480 has a stride of 1280 and needs 614400 + 307200 = 921600
        // bytes.
        size += RoundUp(stride, 2) * (rows / 2);
    }
    *imageSize = ZeroUnlessItFits(size);
}

HRESULT GetStrideAndSize(VideoPixelFormat format, LONG width, LONG height, LONG* stride,
                         LONG* imageSize) {
    if (!stride) return E_POINTER;
    PixelLayout layout;
    RETURN_IF_FAILED(PixelFormatInfo(format, layout));
    // A result that does not fit still returns S_OK, with 0 in its place, so callers must look at
    // the values.
    ComputeStrideAndSize(format, width, height, layout.Bits, layout.Planar, *stride, imageSize);
    return S_OK;
}

LONG StrideOfBitmap(const BITMAPINFOHEADER& header) {
    // BI_RGB and BI_BITFIELDS match no row and give None, which leaves the stride to the bit count
    // alone.
    const VideoPixelFormat format = FirstFormatOfSubtype(FourCCSubtype(header.biCompression));
    const FormatRow* row = FindRow(format);
    return ComputeStride(format, header.biWidth, header.biBitCount, row && row->Layout.Planar);
}

HRESULT GetPixelFormatGeometry(VideoPixelFormat format, LONG width, LONG height, bool grow,
                               PixelFormatGeometry& geometry) {
    const FormatRow* row = FindRow(format);
    if (!row) return E_INVALIDARG;
    PixelFormatGeometry result{.Layout = row->Layout};
    result.Width = ToWholeBlocks(width, row->ChromaBlock.cx, grow);
    const LONG rows = ToWholeBlocks(std::llabs(height), row->ChromaBlock.cy, grow);
    result.Height = height < 0 ? -rows : rows;
    ComputeStrideAndSize(format, result.Width, rows, row->Layout.Bits, row->Layout.Planar,
                         result.Stride, &result.ImageSize);
    // One test covers every bad size: a zero or negative width, a zero height, a side cut down to
    // nothing and an overflow all end in an image size of 0. The caller's geometry is written only
    // after it.
    if (result.ImageSize == 0) return E_INVALIDARG;
    geometry = result;
    return S_OK;
}

HRESULT GetSampleSizeForType(const AM_MEDIA_TYPE& type, LONG& size) {
    const VideoPixelFormat format = PixelFormatFromMediaType(type);
    if (format == None) return VFW_E_INVALID_MEDIA_TYPE;
    SIZE picture;
    AspectRatio aspect;
    PixelFormatGeometry geometry;
    RETURN_IF_FAILED(GetPictureSize(type, picture, aspect));
    // The size grows here, whereas InitVideoMediaType cuts it, so that the last partial chroma
    // block has room. YV12 at 5 x 5 counts as 6 x 6 and needs 36 + 18 = 54 bytes.
    RETURN_IF_FAILED(GetPixelFormatGeometry(format, picture.cx, picture.cy, true, geometry));
    size = geometry.ImageSize;
    return S_OK;
}
