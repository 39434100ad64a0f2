// The sizes of a device-independent bitmap, whose rows are padded to 32 bits.
#pragma once

#include <cstdint>
#include <limits>

#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/common/video/media_types.h"

// Meaningful only for a header that HasValidSize.
inline LONG DibStride(const BITMAPINFOHEADER& header) {
    return static_cast<LONG>((std::int64_t{header.biWidth} * header.biBitCount + 31) / 32 * 4);
}

// Whether the bitmap has pixels, and few enough that its size in bytes is a LONG.
inline bool HasValidSize(const BITMAPINFOHEADER& header) {
    constexpr std::int64_t kLimit = std::numeric_limits<LONG>::max();
    return header.biWidth > 0 && header.biHeight != 0 &&
           std::int64_t{header.biWidth} * header.biBitCount < kLimit &&
           std::int64_t{DibStride(header)} * BitmapRows(header) <= kLimit;
}

// Zero for a header without a valid size.
inline LONG DibSize(const BITMAPINFOHEADER& header) {
    return HasValidSize(header) ? static_cast<LONG>(DibStride(header) * BitmapRows(header)) : 0;
}

// The block of a FORMAT_VideoInfo video type with a valid size; null for any other type.
inline const VIDEOINFOHEADER* ValidVideoInfo(const AM_MEDIA_TYPE& type) {
    if (type.majortype != MEDIATYPE_Video || type.formattype != FORMAT_VideoInfo) return nullptr;
    const auto* format = FormatAs<VIDEOINFOHEADER>(type);
    return format && HasValidSize(format->bmiHeader) ? format : nullptr;
}

// As ValidVideoInfo, for a type offered to either filter's input: a header that contradicts the
// rest of the type describes no frames that a source could send.
inline const VIDEOINFOHEADER* ValidInputVideoInfo(const AM_MEDIA_TYPE& type) {
    return IsConsistentVideoType(type) ? ValidVideoInfo(type) : nullptr;
}

// The whole palette entries that follow the VIDEOINFOHEADER of a type that has one.
inline std::span<RGBQUAD> PaletteEntries(const AM_MEDIA_TYPE& type) {
    const std::span<BYTE> rest = FormatBlock(type).subspan(sizeof(VIDEOINFOHEADER));
    return {reinterpret_cast<RGBQUAD*>(rest.data()), rest.size() / sizeof(RGBQUAD)};
}

// Makes `type`, whose block is a finished VIDEOINFOHEADER, a video type of independent frames.
inline void DescribeAsVideo(CMediaType& type, REFGUID subtype) {
    type.majortype = MEDIATYPE_Video;
    type.subtype = subtype;
    type.formattype = FORMAT_VideoInfo;
    type.bTemporalCompression = FALSE;
    type.SetSampleSize(FormatAs<VIDEOINFOHEADER>(type)->bmiHeader.biSizeImage);
}
