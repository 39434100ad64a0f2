/*
 * Rewrites format blocks from one header kind to the other, in caller buffers or as whole media
 * types. Blocks are built in two steps: CopyFixedPart writes the fixed fields, then CopyBitmapTail
 * or CopyColourTable adds what follows the bitmap header, relying on the sizes checked in the
 * first step. Conversions that need a new block go through Rebuild, which fills a separate type
 * and assigns it at the end, so source and target may be one object. SetPictureAspect converts
 * first if the block has no aspect fields, while ApplyVideoInfo2Geometry edits the target's
 * existing block.
 */
#include "src/multimedia/dshowflt/common/video/format_conversion.h"

#include <algorithm>
#include <cstring>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/common/video/colour_table.h"
#include "src/multimedia/dshowflt/common/video/format_block.h"
#include "src/multimedia/dshowflt/common/video/pixel_format.h"

namespace {

// Both headers start with the same 48 bytes; VIDEOINFOHEADER2 then puts 24 more in front of its
// bitmap header, which is the difference in length.
constexpr std::size_t kCommonLength = offsetof(VIDEOINFOHEADER, bmiHeader);
constexpr std::size_t kExtraLength = sizeof(VIDEOINFOHEADER2) - sizeof(VIDEOINFOHEADER);
constexpr std::size_t kSequenceHeaderOffset = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);

// Starts `target` as a To with the common fields and the plain bitmap header of a From.
template <class To, class From>
To* CopyFixedPart(std::span<BYTE> target, std::span<const BYTE> source) {
    if (target.size() < sizeof(To) || source.size() < sizeof(From)) return nullptr;
    // Copied out before the target is written, so the two may overlap in this part.
    const From from = *reinterpret_cast<const From*>(source.data());
    To* to = reinterpret_cast<To*>(target.data());
    if constexpr (std::is_same_v<To, From>) {
        *to = from;
    } else {
        *to = {};
        // The bitmap header lies at different offsets in the two structures, so it is assigned on
        // its own, and the fields that only a To has stay zero.
        std::memcpy(to, &from, kCommonLength);
        to->bmiHeader = from.bmiHeader;
    }
    return to;
}

template <class Block, class Byte>
std::span<Byte> BitmapOf(std::span<Byte> block) {
    return block.subspan(offsetof(Block, bmiHeader));
}

// Copies what the source holds of its header's extension and, if wanted, of its masks or table.
bool CopyBitmapTail(std::span<BYTE> target, std::span<const BYTE> source, bool withColours) {
    // Both spans must hold a plain bitmap header, which is skipped here because CopyFixedPart
    // wrote it and the caller may have changed it since.
    const auto& header = *reinterpret_cast<const BITMAPINFOHEADER*>(source.data());
    std::uint64_t end = std::max<std::uint64_t>(header.biSize, sizeof header);
    if (withColours && header.biCompression == BI_BITFIELDS) {
        // Masks follow the plain 40 bytes, so a longer header may already contain them; hence the
        // larger end, not the sum.
        end = std::max<std::uint64_t>(end, sizeof header + sizeof(ColourMasks));
    } else if (withColours && header.biBitCount <= kMaxPaletteBits) {
        // With a biSize of 40, 8 bits and a biClrUsed of 0 this gives 40 + 256 * 4 = 1064.
        end += ColourCount(header) * sizeof(RGBQUAD);
    }
    // A source that ends early is copied as far as it goes; a target without room is the one
    // failure.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(end, source.size()));
    if (length > target.size()) return false;
    std::ranges::copy(source.first(length).subspan(sizeof header), target.begin() + sizeof header);
    return true;
}

template <class Block>
HRESULT CopyBlock(const AM_MEDIA_TYPE& type, std::span<BYTE> out, bool copyColours) {
    if (!GetVideoBitmapHeader(type) || !CopyFixedPart<Block, Block>(out, FormatBlock(type))) {
        return E_INVALIDARG;
    }
    const std::span<const BYTE> bitmap = BitmapBytes(type);
    // A type without a table still succeeds. FormatHasColourTable accepts two format types, so
    // gray and MPEG-2 blocks are copied without colours.
    if (!copyColours || !FormatHasColourTable(type) || ColourTableOf(bitmap).empty()) return S_OK;
    // The fixed part must be in place by now: CopyColourTable finds the table's position from the
    // target's own biSize.
    return CopyColourTable(BitmapOf<Block>(out), bitmap) ? S_OK : E_INVALIDARG;
}

AspectRatio AspectOf(const VIDEOINFOHEADER2& format) {
    return {static_cast<LONG>(format.dwPictAspectRatioX),
            static_cast<LONG>(format.dwPictAspectRatioY)};
}

void AdjustToAspect(VIDEOINFOHEADER& format, AspectRatio aspect) {
    if (aspect.X == 0 || aspect.Y == 0) return;
    BITMAPINFOHEADER& header = format.bmiHeader;
    // A 720x576 picture of 16:9 becomes 1024x576. The image size depends on the new width and is
    // worked out after.
    FitToAspect(header.biWidth, header.biHeight, aspect);
    const LONG stride =
        ComputeStride(VideoPixelFormat::None, header.biWidth, header.biBitCount, false);
    header.biSizeImage = stride * BitmapRows(header);
    // The old rectangles no longer match the bitmap; empty ones stand for all of it.
    format.rcSource = format.rcTarget = {};
}

// Gives `target` the fields of `source` with a new block, which `fill` writes.
template <typename Fill>
HRESULT Rebuild(const AM_MEDIA_TYPE& source, CMediaType& target, const GUID& formatType,
                std::size_t length, Fill fill) {
    CMediaType result(source);
    if (!result.AllocFormatBuffer(length)) return E_OUTOFMEMORY;
    if (!fill(FormatBlock(result))) return E_INVALIDARG;
    result.formattype = formatType;
    // Assigned last, because `fill` may read the block that `target` still owns, and so that a
    // failure leaves `target` as it was.
    target = std::move(result);
    return S_OK;
}

HRESULT Mpeg2ToVideoInfo(const AM_MEDIA_TYPE& source, CMediaType& target, bool adjust) {
    const std::span<const BYTE> sequence = FormatBlock(source).subspan(kSequenceHeaderOffset);
    const auto fill = [&](std::span<BYTE> block) {
        // The sequence header goes where a colour table would, which is why no colours are copied.
        std::ranges::copy(sequence, block.begin() + sizeof(VIDEOINFOHEADER));
        const bool done = VideoInfo2ToVideoInfo(block, FormatBlock(source), adjust, false);
        // Must follow the conversion, which overwrites the bitmap header. A biSize of 40 with 100
        // sequence bytes becomes 140 in a block of 188.
        reinterpret_cast<VIDEOINFOHEADER*>(block.data())->bmiHeader.biSize += sequence.size();
        return done;
    };
    return Rebuild(source, target, FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER) + sequence.size(),
                   fill);
}

// Whether the type claims a block too short for its bitmap header. It need not have the block.
bool ClaimsShortBlock(const AM_MEDIA_TYPE& type) {
    if (type.formattype == FORMAT_VideoInfo) return type.cbFormat < sizeof(VIDEOINFOHEADER);
    if (type.formattype == FORMAT_ZGRYVideoInfo) return type.cbFormat < kGrayFormatLength;
    if (type.formattype == FORMAT_VideoInfo2) return type.cbFormat < sizeof(VIDEOINFOHEADER2);
    return type.cbFormat < kSequenceHeaderOffset;
}

bool IsVideoInfoOrGray(const AM_MEDIA_TYPE& type) {
    return type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_ZGRYVideoInfo;
}

void TakePictureAspect(VIDEOINFOHEADER2& target, const VIDEOINFOHEADER2& source) {
    target.dwInterlaceFlags = source.dwInterlaceFlags;
    target.dwCopyProtectFlags = source.dwCopyProtectFlags;
    if (!HasImageAspectRatio(source)) {
        // One more than the target's size is that size before it was cut to an even number.
        const auto snap = [](DWORD aspect, DWORD size) {
            // A source aspect of 353 becomes 352 for a width of 352, while 16 for a width of 720
            // stays 16.
            return aspect == size + 1 ? size : aspect;
        };
        target.dwPictAspectRatioX = snap(source.dwPictAspectRatioX, target.bmiHeader.biWidth);
        target.dwPictAspectRatioY = snap(source.dwPictAspectRatioY, BitmapRows(target.bmiHeader));
    }
    target.dwControlFlags = source.dwControlFlags;
    target.dwReserved2 = source.dwReserved2;
}

HRESULT TakeDisplaySize(CMediaType& target, const VIDEOINFOHEADER2& source) {
    const BITMAPINFOHEADER& stored = source.bmiHeader;
    // The displayed size starts from the target rectangle, if one is set, and then grows to the
    // stated aspect.
    SIZE display =
        ClipSizeToRect(source.rcTarget, {stored.biWidth, static_cast<LONG>(BitmapRows(stored))});
    FitToAspect(display.cx, display.cy, AspectOf(source));
    if (display.cx == stored.biWidth && display.cy == stored.biHeight) return S_OK;

    PixelFormatGeometry geometry;
    // Done before the target is touched, so a failure leaves it unchanged.
    RETURN_IF_FAILED(GetPixelFormatGeometry(PixelFormatFromMediaType(target), display.cx,
                                            display.cy, HasImageAspectRatio(source), geometry));
    BITMAPINFOHEADER& header = *GetVideoBitmapHeader(target);
    header.biWidth = geometry.Width;
    header.biHeight = header.biHeight < 0 ? -geometry.Height : geometry.Height;
    header.biSizeImage = geometry.ImageSize;
    // The bitmap may have been cut down to whole chroma blocks, and no rectangle may leave it.
    auto* format = FormatAs<VIDEOINFOHEADER>(target);
    format->rcSource.right = format->rcTarget.right = std::min(display.cx, geometry.Width);
    format->rcSource.bottom = format->rcTarget.bottom = std::min(display.cy, geometry.Height);
    target.SetSampleSize(geometry.ImageSize);
    return S_OK;
}

}  // namespace

BOOL VideoInfoToVideoInfo2(std::span<BYTE> target, std::span<const BYTE> source, bool copyColours) {
    auto* format = CopyFixedPart<VIDEOINFOHEADER2, VIDEOINFOHEADER>(target, source);
    if (!format) return FALSE;
    // Square pixels: the aspect is the size itself. Rows are used because the field is unsigned
    // and biHeight may be negative.
    format->dwPictAspectRatioX = format->bmiHeader.biWidth;
    format->dwPictAspectRatioY = BitmapRows(format->bmiHeader);
    const std::span<const BYTE> bitmap = BitmapOf<VIDEOINFOHEADER>(source);
    if (const auto table = ColourTableOf(bitmap); copyColours && !table.empty()) {
        format->bmiHeader.biClrUsed = table.size();
    }
    return CopyBitmapTail(BitmapOf<VIDEOINFOHEADER2>(target), bitmap, copyColours);
}

BOOL VideoInfo2ToVideoInfo(std::span<BYTE> target, std::span<const BYTE> source, bool adjust,
                           bool copyColours) {
    auto* format = CopyFixedPart<VIDEOINFOHEADER, VIDEOINFOHEADER2>(target, source);
    if (!format) return FALSE;
    if (adjust) {
        AdjustToAspect(*format,
                       AspectOf(*reinterpret_cast<const VIDEOINFOHEADER2*>(source.data())));
    }
    // The tail starts past the 40 header bytes, so the adjusted size survives.
    return !copyColours || CopyBitmapTail(BitmapOf<VIDEOINFOHEADER>(target),
                                          BitmapOf<VIDEOINFOHEADER2>(source), true);
}

HRESULT GetVideoInfoHeader(const AM_MEDIA_TYPE& type, std::span<BYTE> out, bool copyColours) {
    if (IsVideoInfoOrGray(type)) return CopyBlock<VIDEOINFOHEADER>(type, out, copyColours);
    if (!StatesPictureAspect(type)) return VFW_E_INVALID_MEDIA_TYPE;
    const bool mpeg2 = type.formattype == FORMAT_MPEG2Video;
    if (mpeg2 && !FormatAs<MPEG2VIDEOINFO>(type)) return E_INVALIDARG;
    // MPEG-2 fields, not colours, follow that kind's bitmap header, so no table is copied from it.
    return VideoInfo2ToVideoInfo(out, FormatBlock(type), false, copyColours && !mpeg2)
               ? S_OK
               : E_INVALIDARG;
}

HRESULT GetVideoInfoHeader2(const AM_MEDIA_TYPE& type, std::span<BYTE> out, bool copyColours) {
    if (StatesPictureAspect(type)) return CopyBlock<VIDEOINFOHEADER2>(type, out, copyColours);
    if (type.formattype != FORMAT_VideoInfo) return E_INVALIDARG;
    return VideoInfoToVideoInfo2(out, FormatBlock(type), copyColours) ? S_OK : E_INVALIDARG;
}

HRESULT ConvertMediaTypeToVideoInfo(const AM_MEDIA_TYPE& source, CMediaType& target, bool adjust) {
    const std::span<const BYTE> block = FormatBlock(source);
    // The block already has the right form, so changing its label is enough; with no aspect stated
    // there is nothing to adjust.
    if (IsVideoInfoOrGray(source)) {
        if (&source != &target) RETURN_IF_FAILED(target.Set(source));
        target.formattype = FORMAT_VideoInfo;
        return S_OK;
    }
    if (!StatesPictureAspect(source)) return E_INVALIDARG;
    if (block.empty()) return E_POINTER;
    if (ClaimsShortBlock(source)) return E_INVALIDARG;
    if (source.formattype == FORMAT_MPEG2Video) return Mpeg2ToVideoInfo(source, target, adjust);
    // Both forms end with the bitmap header and its tail, so the lengths differ by 24: 1136 bytes
    // with 256 colours become 1112. The checks above keep the subtraction from wrapping.
    return Rebuild(
        source, target, FORMAT_VideoInfo, block.size() - kExtraLength,
        [&](std::span<BYTE> out) { return VideoInfo2ToVideoInfo(out, block, adjust, true); });
}

HRESULT ConvertToVideoInfoInPlace(CMediaType& type, bool adjust) {
    if (StatesPictureAspect(type) && ClaimsShortBlock(type)) return VFW_E_INVALID_MEDIA_TYPE;
    return ConvertMediaTypeToVideoInfo(type, type, adjust);
}

HRESULT ConvertToVideoInfo2InPlace(CMediaType& type) {
    if (StatesPictureAspect(type)) return S_OK;
    if (!IsVideoInfoOrGray(type) || ClaimsShortBlock(type)) return VFW_E_INVALID_MEDIA_TYPE;
    const std::span<const BYTE> block = FormatBlock(type);
    if (block.empty()) return E_POINTER;
    return Rebuild(type, type, FORMAT_VideoInfo2, block.size() + kExtraLength,
                   [&](std::span<BYTE> out) { return VideoInfoToVideoInfo2(out, block, true); });
}

HRESULT ApplyVideoInfo2Geometry(CMediaType& target, const AM_MEDIA_TYPE& source) {
    if (source.formattype != FORMAT_VideoInfo2 || ClaimsShortBlock(source)) return E_UNEXPECTED;
    const auto* format = FormatAs<VIDEOINFOHEADER2>(source);
    // cbFormat was long enough, so null here points to an absent block.
    if (!format) return E_POINTER;
    if (!GetVideoBitmapHeader(target)) return E_UNEXPECTED;
    if (target.formattype != FORMAT_VideoInfo2) return TakeDisplaySize(target, *format);
    TakePictureAspect(*FormatAs<VIDEOINFOHEADER2>(target), *format);
    return S_OK;
}

HRESULT SetPictureAspect(CMediaType& type, AspectRatio aspect) {
    if (!StatesPictureAspect(type)) {
        const BITMAPINFOHEADER* header = GetVideoBitmapHeader(type);
        if (!header) return VFW_E_INVALIDMEDIATYPE;
        // Cross-multiplied in 64 bits to avoid rounding and overflow: 720x576 is 5:4, since 576 *
        // 5 = 720 * 4 = 2880.
        if (std::int64_t{header->biHeight} * aspect.X == std::int64_t{header->biWidth} * aspect.Y) {
            return S_OK;
        }
        RETURN_IF_FAILED(ConvertToVideoInfo2InPlace(type));
    }
    auto* format = FormatAs<VIDEOINFOHEADER2>(type);
    if (!format) return type.pbFormat ? VFW_E_INVALIDMEDIATYPE : E_POINTER;
    format->dwPictAspectRatioX = aspect.X;
    format->dwPictAspectRatioY = aspect.Y;
    return S_OK;
}
