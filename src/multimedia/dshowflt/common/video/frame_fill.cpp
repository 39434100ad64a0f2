/*
 * Blackens video buffers and copies planes of rows between strides. FillBlackSample passes a
 * sample's buffer to FillBlackBuffer, which picks the byte pattern from the pixel format.
 * CopyRowsReversed is CopyPlane with a source stride that walks backwards. Strides may be
 * negative, and the pointers then name the first row copied, not the lowest address.
 */
#include "src/multimedia/dshowflt/common/video/frame_fill.h"

#include <algorithm>
#include <cstring>

#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"
#include "src/multimedia/dshowflt/common/video/pixel_format.h"

namespace {

constexpr BYTE kBlackLuma = 16;
constexpr BYTE kNeutralChroma = 128;

void FillPlanes(BYTE* buffer, std::int64_t lumaBytes, std::int64_t chromaBytes) {
    // Both chroma planes get one value, so their order or interleaving does not matter.
    std::fill_n(std::fill_n(buffer, lumaBytes, kBlackLuma), chromaBytes, kNeutralChroma);
}

void FillBlack420(const BITMAPINFOHEADER* header, BYTE* buffer, LONG length) {
    if (header && header->biWidth >= 0) {
        const std::int64_t width = header->biWidth;
        const std::int64_t rows = BitmapRows(*header);
        const std::int64_t luma = width * rows;
        // Odd sizes round up: 5x3 has 15 luma bytes and two chroma planes of 3 * 2.
        const std::int64_t chroma = (width + 1) / 2 * ((rows + 1) / 2);
        if (luma + 2 * chroma <= length) return FillPlanes(buffer, luma, 2 * chroma);
        Trace("\nVSync: warning! ActualLength=%ld < (ySize=%lld) + (uvSize=%lld) * 2)", length,
              luma, chroma);
    }
    // Without usable sizes the length is split 2 to 1. Chroma is cut to an even count, so 9 bytes
    // get 6 and 2, and the last stays.
    const std::int64_t luma = std::int64_t{2} * length / 3;
    FillPlanes(buffer, luma, (length - luma) / 2 * 2);
}

}  // namespace

void FillBlackBuffer(const AM_MEDIA_TYPE& type, BYTE* buffer, LONG length) {
    if (!buffer || length <= 0) return;
    switch (PixelFormatFromMediaType(type)) {
        using enum VideoPixelFormat;
    case Yuy2:
        for (LONG i = 0; i < length - 1; i += 2) FillPlanes(buffer + i, 1, 1);
        break;
    case Yv12:
    case I420:
    case Iyuv:
    case Nv12: FillBlack420(GetVideoBitmapHeader(type), buffer, length); break;
    default: std::memset(buffer, 0, length);
    }
}

HRESULT FillBlackSample(const AM_MEDIA_TYPE& type, IMediaSample* sample) {
    if (!sample) return E_POINTER;
    BYTE* buffer = nullptr;
    const HRESULT hr = sample->GetPointer(&buffer);
    if (FAILED(hr)) return hr;
    FillBlackBuffer(type, buffer, std::min(sample->GetActualDataLength(), sample->GetSize()));
    return S_OK;
}

void CopyRowsReversed(BYTE* target, const BYTE* source, int rowBytes, int rows) {
    if (!source || rows <= 0 || rowBytes <= 0) return;
    // Starts at the last row: 3 rows of 4 bytes are read at 8, 4, 0.
    const BYTE* lastRow = source + std::ptrdiff_t{rows - 1} * rowBytes;
    CopyPlane(lastRow, -rowBytes, target, rowBytes, rows, rowBytes);
}

int CopyPlane(const BYTE* source, int sourceStride, BYTE* target, int targetStride, int rows,
              int rowBytes) {
    if (!source || !target) return -1;
    if (rows <= 0 || rowBytes <= 0) return 0;
    if (sourceStride == targetStride && std::abs(sourceStride) == rowBytes) {
        // Rows without gaps go in one copy from the lowest address: 3 rows at stride -4 start at
        // -8 and cover 12 bytes. Source and target must not overlap.
        const std::ptrdiff_t lowest =
            sourceStride < 0 ? std::ptrdiff_t{rows - 1} * sourceStride : 0;
        std::memcpy(target + lowest, source + lowest, static_cast<std::size_t>(rows) * rowBytes);
        return 0;
    }
    for (std::ptrdiff_t row = 0; row < rows; ++row) {
        std::memcpy(target + row * targetStride, source + row * sourceStride, rowBytes);
    }
    return 0;
}
