// Copies chosen properties of one media sample onto another.
#pragma once

#include <dshow.h>

enum SampleProperty : DWORD {
    kSampleTimes = 0x01,
    kSampleMediaTimes = 0x02,
    kSampleMediaType = 0x04,
    kSamplePreroll = 0x08,
    kSampleDiscontinuity = 0x10,
    kSampleSyncPoint = 0x20,
    kSampleData = 0x40,
};

// E_UNEXPECTED when the source gives no clear answer, or its data does not fit the target. Unlike
// in the base classes' function of this name, the source comes first.
HRESULT CopySampleProperties(IMediaSample* source, IMediaSample* target, DWORD properties);
