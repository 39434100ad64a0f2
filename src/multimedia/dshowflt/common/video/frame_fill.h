// Fills and copies the pixels of a frame, in buffers that stay the caller's. Any thread may call.
#pragma once

#include <dshow.h>

// YUY2 and the 4:2:0 formats get their own black; every other format gets zeros.
void FillBlackBuffer(const AM_MEDIA_TYPE& type, BYTE* buffer, LONG length);
// Fills as much of the sample as its data length says.
HRESULT FillBlackSample(const AM_MEDIA_TYPE& type, IMediaSample* sample);

void CopyRowsReversed(BYTE* target, const BYTE* source, int rowBytes, int rows);
// Each pointer is to the first row, and a stride may be negative. -1 for a null pointer, else 0.
int CopyPlane(const BYTE* source, int sourceStride, BYTE* target, int targetStride, int rows,
              int rowBytes);
