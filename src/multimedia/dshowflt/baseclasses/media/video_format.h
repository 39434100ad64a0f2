// Reads the five kinds of video format block, and decides whether two describe the same picture.
//
// Pointers that come back point into the type's own block. Nothing is read beyond its length.
#pragma once

#include <dshow.h>
#include <dvdmedia.h>

#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"

inline constexpr DWORD kFourCCZgry = MAKEFOURCC('Z', 'G', 'R', 'Y');
inline constexpr GUID MEDIASUBTYPE_ZGRY = FourCCSubtype(kFourCCZgry);
inline constexpr GUID FORMAT_ZGRYVideoInfo = {
    0x5C1E03B9, 0x8F6A, 0x4D27, {0xB3, 0xE1, 0x7A, 0x90, 0xF4, 0xC2, 0xD8, 0x65}};

// Follows the bitmap header of a 12- or 16-bit gray format, and counts towards its biSize.
struct GrayFormatExtension {
    DWORD Reserved1 = 0;
    DWORD HighBit = 0;
    DWORD Reserved2 = 0;
    DWORD MaxValue = 0;
    DWORD Window = 0;
    DWORD Centre = 0;
    double Scaling[2] = {0.0, 1.0};
    DWORD Reserved3[4] = {};
};
static_assert(sizeof(GrayFormatExtension) == 56);

inline constexpr ULONG kGrayFormatLength = sizeof(VIDEOINFOHEADER) + sizeof(GrayFormatExtension);

// Thirty frames a second, in units of 100 ns: what a frame time of zero is taken to mean.
inline constexpr REFERENCE_TIME kDefaultFrameTime = 333333;

struct VideoFormatInfo {
    RECT* Source = nullptr;
    RECT* Target = nullptr;
    REFERENCE_TIME FrameTime = 0;
    DWORD Width = 0;  // With Height, the picture's aspect: its size, or the ratio that is stated.
    DWORD Height = 0;
    BITMAPINFOHEADER* Header = nullptr;
};

// The number of rows, whichever way up they are stored.
inline DWORD BitmapRows(const BITMAPINFOHEADER& header) {
    const auto height = static_cast<DWORD>(header.biHeight);
    return header.biHeight < 0 ? 0 - height : height;
}

BOOL IsVideoInfoFormat(REFGUID formatType);
BOOL GetVideoFormatInfo(const AM_MEDIA_TYPE& type, VideoFormatInfo& info);
// Null for another format type or a short block.
BITMAPINFOHEADER* GetVideoBitmapHeader(const AM_MEDIA_TYPE& type);

BOOL IsEquivalentVideoFormat(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);
// Equal rectangles are equivalent, and so are all the ways of saying "the whole image".
BOOL IsEquivalentRect(const RECT& first, const RECT& second, const BITMAPINFOHEADER& header);
BOOL FormatBlocksEqual(ULONG firstLength, const BYTE* first, ULONG secondLength,
                       const BYTE* second);

// Whether the stated picture aspect is that of the image, which is to say that pixels are square.
BOOL HasImageAspectRatio(const VIDEOINFOHEADER2& format);
BOOL HasImageAspectRatio(const AM_MEDIA_TYPE& type);
// The same, and TRUE for FORMAT_VideoInfo, which can state no other aspect.
BOOL HasImageAspectRatioOrIsVideoInfo(const AM_MEDIA_TYPE& type);

// Copies `source` with its block in VIDEOINFOHEADER form; the format type stays the source's.
BOOL ConvertToVideoInfo(const AM_MEDIA_TYPE& source, CMediaType& target);
// Fails when the source does not hold all that it claims, or the target has no room for it.
BOOL VideoInfo2ToVideoInfo(std::span<BYTE> target, std::span<const BYTE> source, bool withPalette);
