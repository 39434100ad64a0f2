// The media types that the decoder reads and writes.
#pragma once

#include <span>

#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"

// A video type of JPEG 2000 frames, with a whole VIDEOINFOHEADER, a valid size and a header that
// agrees with the rest of the type.
bool IsDecoderInputType(const CMediaType& type);
bool IsDecoderOutputSubtype(REFGUID subtype);

// The functions below take as `input` a type for which IsDecoderInputType holds.

// The header boxes that follow the bitmap header; empty if something else does, or nothing.
std::span<const BYTE> HeaderBoxesOf(const CMediaType& input);

// The output type at `position`, or VFW_S_NO_MORE_ITEMS.
HRESULT BuildDecoderOutputType(const CMediaType& input, int position, CMediaType& output);

// Whether the decoded frames come out right as `output`. The codec converts no pixel format and
// neither scales nor crops, but it can write RGB either way up, and into wider rows.
bool CanDecodeTo(const CMediaType& input, const CMediaType& output);
