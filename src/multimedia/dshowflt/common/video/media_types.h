// Builds the media type of an uncompressed video stream, and checks the types that a filter is
// offered. Any thread may call.
#pragma once

#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"
#include "src/multimedia/dshowflt/common/video/pixel_format.h"

// Completes a type whose format type is FORMAT_VideoInfo or FORMAT_VideoInfo2. The size is cut down
// to whole chroma blocks, and the format gets its default colour table or masks.
HRESULT InitVideoMediaType(CMediaType& type, const GUID& subtype, LONG width, LONG height,
                           REFERENCE_TIME frameTime, VideoPixelFormat format);

// Whether a video type's bitmap header agrees with the rest of the type: the compression that the
// subtype stands for, one plane, a header of at least its 40 bytes that the block holds, and
// rectangles that lie within the picture the right way round. An empty rectangle stands for the
// whole picture, and a zero image or sample size for one that follows from the header.
bool IsConsistentVideoType(const AM_MEDIA_TYPE& type);

enum AcceptedFormat : DWORD {
    kAcceptGray8 = 0x0001,
    kAcceptRgb8 = 0x0002,
    kAcceptRgb555 = 0x0004,
    kAcceptRgb565 = 0x0008,
    kAcceptRgb24 = 0x0010,
    kAcceptRgb32 = 0x0020,
    kAcceptYuy2 = 0x0040,
    kAcceptUyvy = 0x0080,
    kAcceptYv12 = 0x0100,
    kAcceptGray12 = 0x0200,
    kAcceptGray16 = 0x0400,
    kAcceptYuyv = 0x0800,
    kAcceptIyu2 = 0x1000,
    kAcceptAllVideo = 0x1FFF,
    kAcceptAnyAudio = 0x10000,
    kAcceptPcm = 0x20000,
};

enum class FormatMode { VideoInfoOnly, VideoInfo2Only, Both };

// These refuse with VFW_E_TYPE_NOT_ACCEPTED, except that a video type without a bitmap header gets
// VFW_E_INVALID_MEDIA_TYPE.
HRESULT CheckVideoInputType(const AM_MEDIA_TYPE& type, DWORD accepted, FormatMode mode);
HRESULT CheckAudioType(const AM_MEDIA_TYPE& type, DWORD accepted);
