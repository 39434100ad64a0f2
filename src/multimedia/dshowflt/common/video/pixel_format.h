// The uncompressed video formats, and what follows from each: subtype, bitmap header fields, chroma
// block, stride and image size. Any thread may call.
#pragma once

#include <dshow.h>

#include <cstdint>

enum class VideoPixelFormat : std::int32_t {
    Rgb32,
    Argb32,
    Rgb24,
    Rgb555,
    Rgb565,
    Gray8,
    Palette8,
    Gray4,
    Palette4,
    BlackAndWhite,
    Palette1,
    Gray12,
    Gray16,
    Yuy2,
    Uyvy,
    Yv12,
    Yvyu,
    Iyu2,
    Iyu1,
    Y41p,
    Yvu9,
    Iy41,
    Iuyv,
    I420,
    Iyuv,
    V210,
    Nv12,
    Y800,
    P010,
    None,
};

constexpr DWORD FourCC(const char (&code)[5]) {
    return MAKEFOURCC(code[0], code[1], code[2], code[3]);
}

struct PixelLayout {
    WORD Bits = 0;
    DWORD Compression = 0;
    bool Planar = false;
};

struct PixelFormatGeometry {
    LONG Width = 0;
    LONG Height = 0;
    LONG Stride = 0;
    LONG ImageSize = 0;
    PixelLayout Layout;
};

VideoPixelFormat PixelFormatFromMediaType(const AM_MEDIA_TYPE& type);
// VFW_E_INVALID_MEDIA_TYPE for None and for numbers that are no format.
HRESULT PixelFormatInfo(VideoPixelFormat format, PixelLayout& layout);
const GUID* SubtypeOfPixelFormat(VideoPixelFormat format);
// What width and height must be multiples of.
SIZE GetChromaBlock(VideoPixelFormat format);

// Whether a bitmap header's biCompression is what the subtype stands for. A subtype made from a
// four-character code stands for that code in either case, or for another code of the same coding;
// 32-bit RGB may spell out its masks, and 16-bit BI_RGB is 5-5-5. An ISO media subtype also takes
// no compression, and its code read big-endian. Any other subtype leaves the compression open.
bool IsCompressionOfSubtype(const GUID& subtype, DWORD compression);

BOOL IsRgbSubtype(const AM_MEDIA_TYPE& type);
BOOL IsBottomUpRgb(const AM_MEDIA_TYPE& type);

// A stride or size that does not fit a LONG is given as 0. `imageSize` may be null.
LONG ComputeStride(VideoPixelFormat format, LONG width, WORD bits, bool planar);
void ComputeStrideAndSize(VideoPixelFormat format, LONG width, LONG height, WORD bits, bool planar,
                          LONG& stride, LONG* imageSize);
HRESULT GetStrideAndSize(VideoPixelFormat format, LONG width, LONG height, LONG* stride,
                         LONG* imageSize);
// The stride that a bitmap header's own compression and bit count imply.
LONG StrideOfBitmap(const BITMAPINFOHEADER& header);

// Cuts the size down, or grows it, to whole chroma blocks. The height keeps its sign.
HRESULT GetPixelFormatGeometry(VideoPixelFormat format, LONG width, LONG height, bool grow,
                               PixelFormatGeometry& geometry);
HRESULT GetSampleSizeForType(const AM_MEDIA_TYPE& type, LONG& size);
