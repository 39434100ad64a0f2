// Reads and copies the data and the properties of media samples, never beyond their buffers.
#pragma once

#include <dshow.h>

#include <span>

#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"

// The whole buffer; empty when the sample has none.
std::span<BYTE> SampleBuffer(IMediaSample* sample);
// The bytes in use; empty when the sample claims more than its buffer holds.
std::span<BYTE> SampleData(IMediaSample* sample);
// The type that the sample announces for itself and those after it, if it has a format block.
UniqueMediaType AttachedMediaType(IMediaSample* sample);
// False for a sample of a control stream, which holds no frame.
bool IsMediaStreamSample(IMediaSample* sample);

// Copies the time stamps and the sync point, preroll and discontinuity flags.
HRESULT CopySampleProperties(IMediaSample* destination, IMediaSample* source);
// Copies the flags that only IMediaSample2 carries, or the media times if there is none.
void CopyExtendedProperties(IMediaSample* destination, IMediaSample* source);
// Copies data, media times and properties. VFW_E_BUFFER_OVERFLOW when the data does not fit.
HRESULT CopySample(IMediaSample* destination, IMediaSample* source);
