// The media types that the encoder reads and writes, and the codec parameters that follow from
// them.
#pragma once

#include <cstddef>

#include "j2k/codec.h"
#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"
#include "src/multimedia/dshowflt/qvmj2k/settings/encoder_settings.h"

// The format block of the encoder's output. The parameters count towards the header's biSize.
struct EncoderOutputFormat {
    VIDEOINFOHEADER VideoInfo;
    j2k::J2kFrameParams FrameParams;
    DWORD Reserved;
};
static_assert(offsetof(EncoderOutputFormat, FrameParams) == 88);
static_assert(sizeof(EncoderOutputFormat) == 152);

enum class GrayRamp { Ascending = 1, NoPalette = -1, NotGray = -2, Descending = -3, Uneven = -4 };

// The first entry is looked at even when `count` is zero.
GrayRamp IsGrayRampPalette(const RGBQUAD* palette, DWORD count);

// RGB24, RGB8 or deep gray, with a bit count and a compression to match, a header that agrees with
// the rest of the type, and a size that can be coded.
bool IsEncoderInputType(const CMediaType& type);

// The functions below take as `input` a type for which IsEncoderInputType holds.

// True for a type without a palette, and for one whose indices are gray levels.
bool HasAcceptablePalette(const CMediaType& input);
// ByteCount is the budget for one frame.
j2k::J2kFrameParams EncoderFrameParams(const CMediaType& input, const EncoderSettings& settings);
// Room for any frame at any ratio: noise and tiny frames come out larger than they went in.
LONG EncoderBufferSize(const CMediaType& input);
HRESULT BuildEncoderOutputType(const CMediaType& input, const EncoderSettings& settings,
                               CMediaType& output);
// Whether `output` is a type of the encoder's that describes the frames of `input`.
bool CanEncodeTo(const CMediaType& input, const CMediaType& output);
