/*
 * Defines which bitmaps the encoder takes, the parameters and buffer size it uses for them, and
 * the output type it announces. EncoderFrameParams is the centre: the output type embeds its
 * result, and the largest encoded size is worked out from it. IsEncoderInputType must hold before
 * the other functions that take an input are called, because they read its header unchecked. It
 * also makes sure that the buffer size fits a LONG.
 */
#include "src/multimedia/dshowflt/qvmj2k/formats/encoder_formats.h"

#include <cpuid.h>

#include <algorithm>
#include <limits>

#include "src/multimedia/dshowflt/qvmj2k/formats/bitmap_size.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"

namespace {

// A floor in bytes for both the target size and the buffer, so that tiny bitmaps still leave room
// for a codestream.
constexpr LONG kMinimumBudget = 200;
constexpr int kWhite = 255;

// The shorter side decides, and the limits belong to the lower step: 480 gives 5, 128 gives 4, 64
// gives 3 and 32 gives 1.
std::uint32_t DecompositionLevels(const BITMAPINFOHEADER& header) {
    const DWORD shorter = std::min<DWORD>(header.biWidth, BitmapRows(header));
    if (shorter > 128) return 5;
    if (shorter > 64) return 4;
    return shorter > 32 ? 3 : 1;
}

// Asked once: under a hypervisor the instruction is slow.
std::int32_t ProcessorLevel() {
    static const std::int32_t level = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        // A processor that lacks this leaf counts as level 0. Otherwise SSE gives 2, and MMX alone
        // gives 1.
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
        return edx & bit_SSE ? 2 : edx & bit_MMX ? 1 : 0;
    }();
    return level;
}

bool SubtypeHasBitCount(REFGUID subtype, WORD bits) {
    if (subtype == MEDIASUBTYPE_ZGRY) return bits == 12 || bits == 16;
    return (subtype == MEDIASUBTYPE_RGB24 && bits == 24) ||
           (subtype == MEDIASUBTYPE_RGB8 && bits == 8);
}

std::size_t MaxEncodedSize(const CMediaType& input) {
    // Uses default settings, so whether an input is accepted does not hang on what the user has
    // currently chosen.
    return j2k::MaxEncodedSize(EncoderFrameParams(input, {}));
}

}  // namespace

// Classifies a palette by its first entry and an even step from there. A palette that is not null
// must have at least one entry, as the first is read outright.
GrayRamp IsGrayRampPalette(const RGBQUAD* palette, DWORD count) {
    if (!palette) return GrayRamp::NoPalette;
    const std::span entries(palette, count);
    const auto isGray = [](RGBQUAD c) { return c.rgbRed == c.rgbGreen && c.rgbRed == c.rgbBlue; };
    if (!std::ranges::all_of(entries, isGray)) return GrayRamp::NotGray;

    const bool ascending = palette->rgbRed == 0;
    if (!ascending && palette->rgbRed != kWhite) return GrayRamp::Uneven;
    // Integer division: 256 entries give a step of 1, and 16 entries a step of 17. A single entry
    // has no step, and the test avoids dividing by zero.
    const int step = count > 1 ? static_cast<int>(kWhite / (count - 1)) : 0;
    int level = palette->rgbRed;
    for (const RGBQUAD& entry : entries) {
        if (entry.rgbRed != level) return GrayRamp::Uneven;
        level += ascending ? step : -step;
    }
    return ascending ? GrayRamp::Ascending : GrayRamp::Descending;
}

bool IsEncoderInputType(const CMediaType& type) {
    const VIDEOINFOHEADER* format = ValidInputVideoInfo(type);
    // Must precede the size calculation, which dereferences the header.
    if (!format || !SubtypeHasBitCount(type.subtype, format->bmiHeader.biBitCount)) return false;
    const std::size_t size = MaxEncodedSize(type);
    return size != 0 && size <= std::numeric_limits<LONG>::max();
}

bool HasAcceptablePalette(const CMediaType& input) {
    const DWORD count = ValidVideoInfo(input)->bmiHeader.biClrUsed;
    // A count of zero is accepted without looking at any entries that may follow.
    if (input.subtype != MEDIASUBTYPE_RGB8 || count == 0) return true;
    const std::span<const RGBQUAD> entries = PaletteEntries(input);
    // The count comes from the header, so it is checked against the entries really present before
    // they are read. A descending ramp is refused too, since its indices run opposite to
    // brightness.
    return count <= entries.size() &&
           IsGrayRampPalette(entries.data(), count) == GrayRamp::Ascending;
}

j2k::J2kFrameParams EncoderFrameParams(const CMediaType& input, const EncoderSettings& settings) {
    const BITMAPINFOHEADER& header = ValidVideoInfo(input)->bmiHeader;
    // At a ratio of 10, a bitmap of 921,600 bytes gets a target of 92,160; one of 256 bytes would
    // get 25 and is raised to 200. Height keeps its sign, so users of it must take the absolute
    // value to count rows.
    return {
        .Reserved1 = 1,
        .Lossless = settings.Lossless(),
        .ColourTransform = 1,
        .ByteCount = std::max(kMinimumBudget, DibSize(header) / settings.CompressionRatio),
        .Stride = DibStride(header),
        .BitsPerPixel = header.biBitCount,
        .Tag = EncoderSettings::kTag,
        .QualityLevel = settings.QualityLevel,
        .Width = header.biWidth,
        .Height = header.biHeight,
        .OutputFourCC = DecompositionLevels(header),
        .W = settings.W,
        .CpuLevel = ProcessorLevel(),
    };
}

LONG EncoderBufferSize(const CMediaType& input) {
    // Covers the raw bitmap as well as the codec's own upper bound. The cast holds because
    // IsEncoderInputType has refused larger bounds.
    return std::max({kMinimumBudget, DibSize(ValidVideoInfo(input)->bmiHeader),
                     static_cast<LONG>(MaxEncodedSize(input))});
}

HRESULT BuildEncoderOutputType(const CMediaType& input, const EncoderSettings& settings,
                               CMediaType& output) {
    EncoderOutputFormat format{*ValidVideoInfo(input), EncoderFrameParams(input, settings), 0};
    BITMAPINFOHEADER& header = format.VideoInfo.bmiHeader;
    // Counts the parameter block as part of the header. The decoder's HeaderBoxesOf recognises
    // such a block and does not take it for header boxes.
    header.biSize = sizeof header + sizeof format.FrameParams;
    header.biPlanes = 1;
    header.biCompression = MEDIASUBTYPE_ZJ2K.Data1;
    header.biSizeImage = DibSize(header);
    // The output block has no room for a palette, so the input's count must not be carried over.
    header.biClrUsed = 0;
    // The block has to be in place before DescribeAsVideo reads the image size from it.
    if (!output.SetFormat(&format, sizeof format)) return E_OUTOFMEMORY;
    DescribeAsVideo(output, MEDIASUBTYPE_ZJ2K);
    return S_OK;
}

bool CanEncodeTo(const CMediaType& input, const CMediaType& output) {
    const VIDEOINFOHEADER* format = ValidVideoInfo(output);
    if (!format || output.subtype != MEDIASUBTYPE_ZJ2K ||
        output.cbFormat != sizeof(EncoderOutputFormat)) {
        return false;
    }
    const BITMAPINFOHEADER& from = ValidVideoInfo(input)->bmiHeader;
    const BITMAPINFOHEADER& to = format->bmiHeader;
    // The embedded frame parameters are not compared, so an output type built under other settings
    // still matches.
    return from.biWidth == to.biWidth && from.biHeight == to.biHeight &&
           from.biBitCount == to.biBitCount;
}
