// Reads timing, size and layout from any of the five kinds of video format block. A block that is
// too short counts as one of an unknown kind. Any thread may call.
#pragma once

#include <dshow.h>

#include "src/multimedia/dshowflt/common/video/aspect.h"

inline constexpr int kTicksPerSecond = 10'000'000;  // Of REFERENCE_TIME.

struct ImageLayout {
    SIZE Visible = {};
    LONG Stride = 0;
    LONG Lines = 0;
};

// Points into the type's block; null when it has no frame time.
REFERENCE_TIME* GetAvgTimePerFramePtr(const AM_MEDIA_TYPE& type);
// kDefaultFrameTime when the type has none.
REFERENCE_TIME GetAvgTimePerFrame(const AM_MEDIA_TYPE& type);
HRESULT SetAvgTimePerFrame(AM_MEDIA_TYPE& type, REFERENCE_TIME frameTime);
// Frames a second; 0 for a frame time of 0.
double GetFrameRate(const AM_MEDIA_TYPE& type);
// Gives the two roundings of the NTSC frame time one value. TRUE if that changed the type.
BOOL NormalizeNtscFrameTime(AM_MEDIA_TYPE& type);

// The height keeps its sign. A block that states no aspect has that of its size.
HRESULT GetPictureSize(const AM_MEDIA_TYPE& type, SIZE& size, AspectRatio& aspect);
HRESULT GetPixelAspectRatio(const AM_MEDIA_TYPE& type, AspectRatio& pixelAspect);
HRESULT GetImageLayout(const AM_MEDIA_TYPE& type, ImageLayout& layout);

// Whether the source or the target rectangle is set to other than the whole image.
BOOL HasPartialRects(const AM_MEDIA_TYPE& type, RECT& source, RECT& target);
// The rectangle's size within the limit, or the limit for an empty rectangle.
SIZE ClipSizeToRect(const RECT& rect, SIZE limit);

// Whether the type's block begins with a VIDEOINFOHEADER2, and so states a picture aspect.
bool StatesPictureAspect(const AM_MEDIA_TYPE& type);
