// Converts between VIDEOINFOHEADER and VIDEOINFOHEADER2, which can state a picture aspect. Any
// thread may call.
//
// Blocks are passed with their lengths. Nothing is read beyond the source, and a target without
// room for the result is an error. "Adjusting" keeps the picture aspect in a block that cannot
// state it, by growing the bitmap.
#pragma once

#include <span>

#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"
#include "src/multimedia/dshowflt/common/video/aspect.h"

BOOL VideoInfoToVideoInfo2(std::span<BYTE> target, std::span<const BYTE> source, bool copyColours);
BOOL VideoInfo2ToVideoInfo(std::span<BYTE> target, std::span<const BYTE> source, bool adjust,
                           bool copyColours);

// The type's block, in the one form or the other.
HRESULT GetVideoInfoHeader(const AM_MEDIA_TYPE& type, std::span<BYTE> out, bool copyColours);
HRESULT GetVideoInfoHeader2(const AM_MEDIA_TYPE& type, std::span<BYTE> out, bool copyColours);

// An MPEG-2 sequence header becomes part of the bitmap header. On failure no type changes.
HRESULT ConvertMediaTypeToVideoInfo(const AM_MEDIA_TYPE& source, CMediaType& target, bool adjust);
HRESULT ConvertToVideoInfoInPlace(CMediaType& type, bool adjust);
HRESULT ConvertToVideoInfo2InPlace(CMediaType& type);

// Makes `target` show pictures as the FORMAT_VideoInfo2 type `source` does: by stating the same
// aspect if it can, and otherwise by taking the size at which they are displayed.
HRESULT ApplyVideoInfo2Geometry(CMediaType& target, const AM_MEDIA_TYPE& source);
// Converts the type to FORMAT_VideoInfo2 if its size does not say as much already.
HRESULT SetPictureAspect(CMediaType& type, AspectRatio aspect);
