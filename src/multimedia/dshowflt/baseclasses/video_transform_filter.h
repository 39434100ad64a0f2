// A transform filter that keeps the figures by which a video decoder decides to skip late frames.
#pragma once

#include <cstdint>

#include "src/multimedia/dshowflt/baseclasses/transform_filter.h"

// Times are in units of 100 ns unless their name says otherwise.
struct QualityState {
    std::int32_t KeyFramePeriod = 0;
    std::int32_t FramesSinceKeyFrame = 0;
    bool Skipping = false;
    std::int32_t Lateness = 0;
    DWORD LastDecodeMilliseconds = 0;
    std::int64_t AverageDecodeTime = 300000;
};

class CVideoTransformFilter : public CTransformFilter {
public:
    using CTransformFilter::CTransformFilter;

    // What was late before a flush says nothing of what follows it.
    HRESULT EndFlush() override {
        CAutoLock receiveLock(ReceiveLock());
        {
            CAutoLock qualityLock(QualityLock());
            quality_ = {};
        }
        m_bQualityChanged = m_bSampleSkipped = false;
        return CTransformFilter::EndFlush();
    }

protected:
    // Guards quality_. It is taken last, and never held while a frame is transformed.
    virtual CCritSec& QualityLock() = 0;

    QualityState quality_;
    int m_nWaitForKey = 0;  // How many more frames to drop for want of a key frame.
};
