/*
 * Reads and sets fields that the video format blocks share, and derives frame rate, aspect and
 * memory layout from them. The queries look up a typed view of the block, and a null view becomes
 * an error code, FALSE or a default. The frame time calls go through GetAvgTimePerFramePtr, so
 * they agree on which types have the field. GetImageLayout and HasPartialRects share LayoutHeader
 * for the same reason.
 */
#include "src/multimedia/dshowflt/common/video/format_block.h"

#include <algorithm>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/common/video/pixel_format.h"

namespace {

// A frame of 1001/30000 s is 333666.67 ticks, which gets either cut or rounded.
constexpr REFERENCE_TIME kNtscFrameTime = 333666;
constexpr REFERENCE_TIME kNtscFrameTimeRoundedUp = 333667;

// All five blocks begin with the same rectangles, bit rates and frame time.
VIDEOINFOHEADER* CommonFields(const AM_MEDIA_TYPE& type) {
    return IsVideoInfoFormat(type.formattype) ? FormatAs<VIDEOINFOHEADER>(type) : nullptr;
}

const BITMAPINFOHEADER* LayoutHeader(const AM_MEDIA_TYPE& type) {
    // An MPEG-2 block must hold its whole fixed structure here; the bitmap header alone is not
    // enough.
    if (type.formattype == FORMAT_MPEG2Video && !FormatAs<MPEG2VIDEOINFO>(type)) return nullptr;
    return GetVideoBitmapHeader(type);
}

SIZE BitmapSize(const BITMAPINFOHEADER& header) {
    return {header.biWidth, static_cast<LONG>(BitmapRows(header))};
}

}  // namespace

bool StatesPictureAspect(const AM_MEDIA_TYPE& type) {
    return type.formattype == FORMAT_VideoInfo2 || type.formattype == FORMAT_MPEG2Video;
}

REFERENCE_TIME* GetAvgTimePerFramePtr(const AM_MEDIA_TYPE& type) {
    VIDEOINFOHEADER* fields = CommonFields(type);
    return fields ? &fields->AvgTimePerFrame : nullptr;
}

REFERENCE_TIME GetAvgTimePerFrame(const AM_MEDIA_TYPE& type) {
    const REFERENCE_TIME* frameTime = GetAvgTimePerFramePtr(type);
    return frameTime ? *frameTime : kDefaultFrameTime;
}

HRESULT SetAvgTimePerFrame(AM_MEDIA_TYPE& type, REFERENCE_TIME frameTime) {
    REFERENCE_TIME* field = GetAvgTimePerFramePtr(type);
    if (!field) return VFW_E_INVALID_MEDIA_TYPE;
    *field = frameTime;
    return S_OK;
}

double GetFrameRate(const AM_MEDIA_TYPE& type) {
    const REFERENCE_TIME frameTime = GetAvgTimePerFrame(type);
    return frameTime == 0 ? 0 : kTicksPerSecond / static_cast<double>(frameTime);
}

BOOL NormalizeNtscFrameTime(AM_MEDIA_TYPE& type) {
    // A type without the field gives FALSE whatever the default is, because the set then fails.
    return GetAvgTimePerFrame(type) == kNtscFrameTimeRoundedUp &&
           SUCCEEDED(SetAvgTimePerFrame(type, kNtscFrameTime));
}

HRESULT GetPictureSize(const AM_MEDIA_TYPE& type, SIZE& size, AspectRatio& aspect) {
    if (FormatBlock(type).empty()) return E_UNEXPECTED;
    const BITMAPINFOHEADER* header = GetVideoBitmapHeader(type);
    if (!header) return E_INVALIDARG;
    size = {header->biWidth, header->biHeight};
    aspect = {size.cx, size.cy};
    if (StatesPictureAspect(type)) {
        const auto* format = FormatAs<VIDEOINFOHEADER2>(type);
        aspect.X = format->dwPictAspectRatioX;
        aspect.Y = format->dwPictAspectRatioY;
    }
    return S_OK;
}

HRESULT GetPixelAspectRatio(const AM_MEDIA_TYPE& type, AspectRatio& pixelAspect) {
    SIZE size;
    AspectRatio aspect;
    RETURN_IF_FAILED(GetPictureSize(type, size, aspect));
    pixelAspect = PixelAspectFromPicture(size, aspect);
    return S_OK;
}

HRESULT GetImageLayout(const AM_MEDIA_TYPE& type, ImageLayout& layout) {
    const BITMAPINFOHEADER* header = LayoutHeader(type);
    if (!header) return E_INVALIDARG;
    const SIZE size = BitmapSize(*header);
    // Lines counts stored rows, Visible what the target rectangle shows: 1920x1088 with a target
    // of 1920x1080 gives 1088 lines and 1080 visible rows.
    layout = {ClipSizeToRect(CommonFields(type)->rcTarget, size), StrideOfBitmap(*header), size.cy};
    return S_OK;
}

BOOL HasPartialRects(const AM_MEDIA_TYPE& type, RECT& source, RECT& target) {
    source = target = {};
    const BITMAPINFOHEADER* header = LayoutHeader(type);
    if (!header) return FALSE;
    source = CommonFields(type)->rcSource;
    target = CommonFields(type)->rcTarget;
    const SIZE size = BitmapSize(*header);
    const RECT whole = {0, 0, size.cx, size.cy};
    const auto isPartial = [&](const RECT& rect) {
        // An empty rectangle stands for the whole image. One larger than the image counts as
        // partial, since equality is the test.
        return !IsRectEmpty(&rect) && !EqualRect(&rect, &whole);
    };
    return isPartial(source) || isPartial(target);
}

SIZE ClipSizeToRect(const RECT& rect, SIZE limit) {
    if (IsRectEmpty(&rect)) return limit;
    const auto clip = [](std::int64_t from, std::int64_t to, std::int64_t most) {
        // 64 bits hold a difference that would overflow LONG. The position is dropped: 100 to 740
        // within 720 gives 640.
        return static_cast<LONG>(std::min(to - from, most));
    };
    return {clip(rect.left, rect.right, limit.cx), clip(rect.top, rect.bottom, limit.cy)};
}
